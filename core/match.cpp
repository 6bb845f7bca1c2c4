/*
 * Applies the rules of a match to plain fields: points in play, recorded games, serve, court
 * positions, cards and rallies. A point goes through addPoint(), which logs the rally before it
 * changes score and serve; a won game stays in play until recordGame() stores it, and only
 * recorded games count towards the match. The game counts are derived from the score table, so
 * CountGames() follows each change to it. Times are stamped by separate calls, timePoint() and
 * timeGameEnd(), and not by the scoring itself.
 */
#include "core/match.h"

#include <algorithm>
#include <climits>

namespace {

// Both tables are indexed by the enum's value, so their order must follow the declarations of
// Ending and Card::Kind.
constexpr const char *kEndings[] = {"", "retired", "walkover", "disqualified", "noMatch"};
constexpr const char *kCardKinds[] = {"warning", "fault", "disqualified"};

} // namespace

const char *Match::endingName(Ending ending)
{
    return kEndings[int(ending)];
}

const char *Match::cardName(Card::Kind kind)
{
    return kCardKinds[int(kind)];
}

const char *Match::noteName(Note::Kind kind)
{
    static const char *const names[] = {"injury", "suspension", "referee", "shuttle", "positions"};
    return names[int(kind)];
}

std::vector<Match::Rally> Match::gameRallies(int game) const
{
    std::vector<Rally> out;
    for (const Rally &r : rallies.all())
        if (r.game == game)
            out.push_back(r);
    return out;
}

bool Match::addNote(Note::Kind kind, long long now)
{
    if (matchDecided() || int(notes.size()) >= kMaxNotes)
        return false;
    // The note's place is the number of rallies logged for the game in play, so it falls after the
    // latest of them.
    int played = 0;
    for (const Rally &r : rallies.all())
        played += r.game == cur_Game ? 1 : 0;
    const int seconds =
        times.gameStarted > 0 ? int(std::clamp((now - times.gameStarted) / 1000, 0LL, 86400LL)) : 0;
    notes.push_back({kind, cur_Game, played, seconds, now});
    return true;
}

// In the 21-point format 21 : 20 is not won, 22 : 20 is won by the lead, and 30 : 29 is won by the
// cap.
bool Match::gameWon(int a, int b, const Format &f)
{
    // 64-bit difference: recorded points may come from a file holding anything. Points in play
    // never pass the cap (load() sees to it), so "at the cap" is "equal to the cap" there.
    return ((a >= f.Game_Points || b >= f.Game_Points) && std::llabs(qint64(a) - b) >= kLead) ||
           a == f.cap || b == f.cap;
}

bool Match::gameComplete() const
{
    return gameWon(S_A, S_B, format);
}

bool Match::matchDecided() const
{
    if (ending != Ending::None)
        return true;
    // With max_Game 3 two games are needed. A deciding game just won on points is not in BJ_A or
    // BJ_B yet, so the match stays undecided until recordGame().
    return (BJ_A >= winsNeeded() && BJ_A - BJ_B >= 1) || (BJ_B >= winsNeeded() && BJ_B - BJ_A >= 1);
}

bool Match::PlayStopped() const
{
    return gameComplete() || matchDecided();
}

Match::Phase Match::phase() const
{
    if (matchDecided())
        return Phase::MatchOver;
    return gameComplete() ? Phase::GameOver : Phase::Playing;
}

std::optional<Match::Side> Match::winner() const
{
    if (!matchDecided() || ending == Ending::NoMatch)
        return std::nullopt;
    if (ending != Ending::None)
        return other(endedBy);
    return BJ_A > BJ_B ? Side::A : Side::B;
}

bool Match::gamePoint(Side side) const
{
    if (phase() != Phase::Playing)
        return false;
    // Tries the next point on the one rule of a won game: 20 : 19 is game point for A, 20 : 20 for
    // nobody.
    return side == Side::A ? gameWon(S_A + 1, S_B, format) : gameWon(S_A, S_B + 1, format);
}

bool Match::matchPoint(Side side) const
{
    const int won = side == Side::A ? BJ_A : BJ_B;
    return gamePoint(side) && won == winsNeeded() - 1;
}

int Match::elapsedSeconds(long long now) const
{
    if (times.started <= 0)
        return 0;
    const long long end = matchDecided() && times.ended > 0 ? times.ended : now;
    // A hand-edited file may hold any times: never a negative or overflowing length.
    return int(std::clamp((end - times.started) / 1000, 0LL, (long long)INT_MAX));
}

void Match::CountGames()
{
    BJ_A = 0;
    BJ_B = 0;
    // Counts afresh from all slots. A game cut short, say 15 : 12 at a retirement, sits in its
    // slot but is won by nobody here.
    for (int g = 1; g <= kSlots; ++g) {
        const int a = scores[1][g];
        const int b = scores[2][g];
        if (!gameWon(a, b, format))
            continue;
        if (a > b)
            ++BJ_A;
        else
            ++BJ_B;
    }
}

Match::AddResult Match::addPoint(Side side, long long now)
{
    if (PlayStopped() || rallies.size() >= kMaxRallies)
        return AddResult::Refused;
    const int seconds =
        times.gameStarted > 0 ? int(std::clamp((now - times.gameStarted) / 1000, 0LL, 86400LL)) : 0;
    // Logged before anything moves: court, server and receiver are all worked out from the score
    // and serve as they stood when the rally began.
    rallies.append({cur_Game, side, serveA ? Side::A : Side::B, serveFromRight(), seconds,
                    serverPlayer(), receiverPlayer()});
    // The serving pair wins it: its server crosses to serve from the other court.
    if ((side == Side::A) == serveA)
        rightCourt[serveA ? 0 : 1] = 3 - rightCourt[serveA ? 0 : 1];
    // With A serving at 4, player 1 stands right. Winning makes rightCourt[0] 2 and the score 5,
    // so serverPlayer() gives 3 - 2 = 1: the same player serves on, now from the left.
    int &mine = pointsRef(side);
    ++mine;
    serveA = side == Side::A;
    const int other = side == Side::A ? S_B : S_A;
    // Only the first side to reach the interval brings the pause: 11 : 8 does, but the other
    // side's later point to 11 : 11 does not.
    return mine == format.interval && other < format.interval ? AddResult::TechPause
                                                              : AddResult::Added;
}

int Match::serverPlayer() const
{
    if (!doubles)
        return 1;
    const int s = serveA ? 0 : 1;
    return serveFromRight() ? rightCourt[size_t(s)] : 3 - rightCourt[size_t(s)];
}

// The receiver stands diagonally opposite, in the court of the same name. The server's score picks
// it, not the receiving side's own.
int Match::receiverPlayer() const
{
    if (!doubles)
        return 1;
    const int r = serveA ? 1 : 0;
    return serveFromRight() ? rightCourt[size_t(r)] : 3 - rightCourt[size_t(r)];
}

bool Match::canPlaceServer(Side side, int player) const
{
    if (PlayStopped() || player < 1 || player > 2 || (!doubles && player != 1))
        return false;
    const bool a = side == Side::A;
    if (a != serveA)
        return true;
    // In singles the side's one player serves from the court its score names.
    const bool right = (a ? S_A : S_B) % 2 == 0;
    return doubles && rightCourt[a ? 0 : 1] != (right ? player : 3 - player);
}

bool Match::placeServer(Side side, int player)
{
    if (!canPlaceServer(side, player))
        return false;
    // The side must be set first, because serveFromRight() below reads the score of whichever side
    // serveA names.
    serveA = side == Side::A;
    if (doubles)
        rightCourt[serveA ? 0 : 1] = serveFromRight() ? player : 3 - player;
    return true;
}

bool Match::canPlaceReceiver(Side side, int player) const
{
    if (PlayStopped() || !doubles || player < 1 || player > 2 || (side == Side::A) == serveA)
        return false;
    return rightCourt[serveA ? 1 : 0] != (serveFromRight() ? player : 3 - player);
}

bool Match::placeReceiver(Side side, int player)
{
    if (!canPlaceReceiver(side, player))
        return false;
    rightCourt[serveA ? 1 : 0] = serveFromRight() ? player : 3 - player;
    return true;
}

bool Match::toggleServe()
{
    if (PlayStopped())
        return false;
    serveA = !serveA;
    return true;
}

void Match::placeServe(bool firstServerA)
{
    // With A as first server, A opens games 1 and 3 and B opens game 2; otherwise the sides swap.
    serveA = firstServerA == (cur_Game % 2 != 0);
}

bool Match::takeFormat(int points)
{
    if (!hasRecordedGame() && S_A == 0 && S_B == 0)
        format = formatFor(points);
    // Also true for a match under way that already plays this format; false for one at 3 : 1 in
    // the other.
    return format == formatFor(points);
}

bool Match::removePoint(Side side)
{
    int &mine = pointsRef(side);
    if (mine <= 0)
        return false;
    --mine;
    const int game = cur_Game;
    // A miscount taken back at once: the serve and the pairs stand again where they stood for
    // that rally, or the next rally is written in the wrong server's row. An older rally taken
    // back moves nobody.
    if (const Rally *last = rallies.last(); last && last->game == game && last->winner == side) {
        // The logged court tells who stood on the right: a server 2 who served from the left means
        // player 1 was there.
        serveA = last->server == Side::A;
        const size_t s = last->server == Side::A ? 0 : 1;
        if (doubles) {
            rightCourt[s] = last->fromRight ? last->serverPlayer : 3 - last->serverPlayer;
            rightCourt[1 - s] = last->fromRight ? last->receiverPlayer : 3 - last->receiverPlayer;
        }
    }
    // The point taken back takes its rally with it: the game's last won by that side.
    rallies = rallies.without(
        [game, side](const Rally &r) { return r.game == game && r.winner == side; });
    return true;
}

// The caller must make sure cur_Game is a slot from 1 to kSlots, as it indexes the table
// unchecked. The points are stored before they are cleared.
void Match::keepGameInPlay()
{
    scores[1][cur_Game] = S_A;
    scores[2][cur_Game] = S_B;
    S_A = 0;
    S_B = 0;
    ++cur_Game;
    CountGames();
}

bool Match::recordGame(long long now)
{
    // Never past the last slot, whatever game number a file brought.
    if (!gameComplete() || cur_Game < 1 || cur_Game > kSlots)
        return false;
    // The next game must be open before the pending faults score, or addPoint() would refuse them
    // as play is stopped. After the deciding game it still refuses them, and their pending mark is
    // cleared without a point.
    keepGameInPlay();
    rightCourt = {1, 1}; // the first-listed players, until the pairs say otherwise
    for (Card &c : cards) {
        if (!c.pending)
            continue;
        c.pending = false;
        addPoint(other(c.side), now);
    }
    return true;
}

bool Match::end(Ending how, Side side)
{
    if (how == Ending::None || matchDecided())
        return false;
    if ((how == Ending::Walkover || how == Ending::NoMatch) && started())
        return false;
    // Done before the ending is set; a game already won but not recorded, such as 21 : 15, thereby
    // still counts for its winner.
    if ((S_A > 0 || S_B > 0) && cur_Game >= 1 && cur_Game <= kSlots)
        keepGameInPlay();
    ending = how;
    endedBy = side;
    return true;
}

Match::AddResult Match::giveCard(Card::Kind kind, Side side, int player, long long now)
{
    if (matchDecided() || int(cards.size()) >= kMaxCards)
        return AddResult::Refused;
    // The card takes the score before its own point: a fault against A at 5 : 3 is kept as 5 : 3,
    // though the score becomes 5 : 4.
    Card card{side, player, kind, cur_Game, S_A, S_B, now, false};
    AddResult result = AddResult::Added;
    if (kind == Card::Fault) {
        if (phase() == Phase::GameOver)
            card.pending = true;
        else
            result = addPoint(other(side), now);
    }
    cards.push_back(card);
    if (kind == Card::Disqualified)
        end(Ending::Disqualified, side);
    return result;
}

// Leaves format, doubles, serveA and max_Game alone; a caller that wants other values for the next
// match sets them itself.
void Match::reset()
{
    cur_Game = 1;
    S_A = 0;
    S_B = 0;
    for (auto &row : scores)
        row.fill(0);
    times = {};
    ending = Ending::None;
    endedBy = Side::A;
    cards.clear();
    rallies = {};
    notes.clear();
    rightCourt = {1, 1};
    CountGames();
}

void Match::setCurrentGame(int game)
{
    // One past the last game is valid: recording the third game leaves cur_Game at 4.
    cur_Game = std::clamp(game, 1, max_Game + 1);
}

void Match::timePoint(long long now)
{
    if (times.started == 0)
        times.started = now;
    if (times.gameStarted == 0)
        times.gameStarted = now;
}

// Call it after recordGame() or end(), since the end is stamped only if the match is already
// decided. The game number is passed in because cur_Game has moved on by then.
void Match::timeGameEnd(int game, long long now)
{
    if (times.gameStarted > 0 && game >= 1 && game <= kSlots)
        times.seconds[size_t(game)] = int(std::max<long long>(0, now - times.gameStarted) / 1000);
    // Zero lets the next timePoint() stamp the start of the following game.
    times.gameStarted = 0;
    if (matchDecided())
        times.ended = now;
}
