#pragma once

#include "core/rallies.h"

#include <array>
#include <optional>
#include <vector>

enum class Command;

// One best-of-three match: the points of the game in play, the recorded games and the rules that
// decide them. No widgets here; the main window draws what these operations change.
class Match
{
public:
    enum class Side { A = 1, B = 2 };
    enum class AddResult { Refused, Added, TechPause };
    // Where the match stands: a game in play, a game won and waiting for 下一局, or decided.
    enum class Phase { Playing, GameOver, MatchOver };
    // How a match ended other than on points; None while it is undecided or decided on points.
    enum class Ending { None, Retired, Walkover, Disqualified, NoMatch };

    // A card from the umpire to one player: player 1 or 2 of a side (singles: 1).
    struct Card
    {
        enum Kind { Warning, Fault, Disqualified };
        Side side = Side::A;
        int player = 1;
        Kind kind = Warning;
        int game = 1;     // the game and the score when it was given
        int a = 0, b = 0; // side A's and B's points then
        long long at = 0; // ms since the epoch
        // A fault given between games: its point goes to the other side as the next game starts.
        bool pending = false;
        bool operator==(const Card &o) const
        {
            return side == o.side && player == o.player && kind == o.kind && game == o.game &&
                   a == o.a && b == o.b && at == o.at && pending == o.pending;
        }
    };
    static constexpr int kMaxCards = 64; // kept and read back; an umpire gives a handful

    // One rally: who won it, who served it and from which service court, and when, in seconds
    // since its game's first rally.
    struct Rally
    {
        int game = 1;
        Side winner = Side::A;
        Side server = Side::A;
        bool fromRight = true;
        int seconds = 0;
        int serverPlayer = 1; // 1 or 2 of the serving side; always 1 in singles
        int receiverPlayer = 1;
    };
    // Beyond any match: 64 rallies in each of the seven game slots.
    static constexpr int kMaxRallies = 7 * 64;
    // The umpire's marks beside the rallies: where they fall (after `rally` rallies of `game`).
    struct Note
    {
        // Positions: the umpire corrected who serves or receives in a game under way.
        enum Kind { Injury, Suspension, Referee, Shuttle, Positions };
        Kind kind = Injury;
        int game = 1;
        int rally = 0;
        int seconds = 0;  // since the game's first rally
        long long at = 0; // ms since the epoch
        bool operator==(const Note &o) const
        {
            return kind == o.kind && game == o.game && rally == o.rally && seconds == o.seconds &&
                   at == o.at;
        }
    };
    static constexpr int kMaxNotes = 64;
    // "injury", "suspension", "referee", "shuttle", "positions"
    static const char *noteName(Note::Kind kind);
    // The names the file, the state and the results use: "retired", "walkover", "disqualified",
    // "noMatch" ("" for None); "warning", "fault", "disqualified".
    static const char *endingName(Ending ending);
    static const char *cardName(Card::Kind kind);
    // "A1" … "B2"
    static char sideName(Side side) { return side == Side::A ? 'A' : 'B'; }

    // The points that can win a game, the cap at which the next point wins whatever the lead,
    // and the point at which the technical pause (interval) comes and the ends change in the
    // deciding game.
    struct Format
    {
        int Game_Points;
        int cap;
        int interval;
        bool operator==(const Format &o) const
        {
            return Game_Points == o.Game_Points && cap == o.cap && interval == o.interval;
        }
        bool operator!=(const Format &o) const { return !(*this == o); }
    };
    // Today's games, the default.
    static constexpr Format kFormat21{21, 30, 11};
    // The Laws from 4 January 2027: 15 points, capped at 21, the interval at 8 as in the trials.
    static constexpr Format kFormat15{15, 21, 8};
    // The format a settings or file value names: 15 is the 15-point format, anything else 21.
    static Format formatFor(int points) { return points == 15 ? kFormat15 : kFormat21; }

    static constexpr int kLead = 2;
    static constexpr int kSlots = 7; // game slots in the file, although a match uses three

    Format format = kFormat21;

    int max_Game = 3;
    int cur_Game = 1;
    int S_A = 0;
    int S_B = 0;
    // scores[1][g] and scores[2][g]: final points of side A and B in game g = 1..7.
    std::array<std::array<int, kSlots + 1>, 3> scores{};
    int BJ_A = 0;
    int BJ_B = 0;
    // Side A serves: the side that won the last rally, or the alternation rule's.
    bool serveA = true;
    Ending ending = Ending::None;
    Side endedBy = Side::A; // the side that retired, did not appear or was disqualified
    std::vector<Card> cards;
    SharedList<Rally> rallies; // every rally of the match, oldest first
    std::vector<Note> notes;
    // Doubles: the player (1 or 2) of side A, of side B standing in the right service court. The
    // serving side's pair changes courts only when it wins a rally while serving; the receiving
    // side never moves. A new game starts with each side's first-listed player on the right.
    std::array<int, 2> rightCourt{1, 1};
    bool doubles = false; // both sides a pair: the players' positions count

    // Who serves now: the serving side's player in the court its score names (even: right).
    int serverPlayer() const;
    // Who receives: the receiving side's player diagonally opposite.
    int receiverPlayer() const;
    // The umpire's correction of the positions as they stand on court, never of the score: that
    // player serves now (the serve moves to that side) or receives now (of the receiving side
    // only). False when nothing would change or play has stopped.
    bool placeServer(Side side, int player);
    bool placeReceiver(Side side, int player);
    bool canPlaceServer(Side side, int player) const;
    bool canPlaceReceiver(Side side, int player) const;
    // Whether a command of the table would change the match now (see matchcommands.h); the undo
    // history's own and a card to a player a side does not have are the session's to refuse.
    bool allows(Command command) const;
    // Why a command is refused now, as the phone names it: "matchOver", "gameNotOver" (下一局
    // before the game is won), "started" (a walkover or no match once play began), "gameOver" (a
    // point or the serve between games), else "nothing".
    const char *refusal(Command command) const;
    // The time on court, in ms since the epoch (0: not yet): the match's first point, the first
    // point of the game in play, the deciding game recorded; and each recorded game's length in
    // seconds, from its first point to its 下一局. The session stamps them with its clock.
    struct Times
    {
        long long started = 0;
        long long gameStarted = 0;
        long long ended = 0;
        std::array<int, kSlots + 1> seconds{};
        bool operator==(const Times &o) const
        {
            return started == o.started && gameStarted == o.gameStarted && ended == o.ended &&
                   seconds == o.seconds;
        }
    } times;

    int winsNeeded() const { return (max_Game + 1) / 2; }
    // The one rule of a finished game, for the game in play and for recorded games alike.
    static bool gameWon(int a, int b, const Format &format = kFormat21);
    bool isDecidingGame() const { return BJ_A == winsNeeded() - 1 && BJ_B == winsNeeded() - 1; }
    bool hasRecordedGame() const { return cur_Game > 1; }
    // The first rally has been played (or a game recorded).
    bool started() const { return hasRecordedGame() || S_A > 0 || S_B > 0; }
    // The court can take its next match: no point played yet, or this one decided.
    bool canTakeNext() const { return matchDecided() || (cur_Game == 1 && S_A == 0 && S_B == 0); }
    static Side other(Side side) { return side == Side::A ? Side::B : Side::A; }
    bool gameComplete() const;
    bool matchDecided() const;
    bool PlayStopped() const;
    Phase phase() const;
    // The side that has won the match; nullopt while it is undecided, and for a match not
    // played.
    std::optional<Side> winner() const;
    // A side one point from winning the game in play (game point), or from winning the match
    // with it (match point); both sides at once where the next point wins either way (29 : 29).
    bool gamePoint(Side side) const;
    bool matchPoint(Side side) const;
    // Where the server serves from: the right court on an even score of its own, else the left.
    bool serveFromRight() const { return (serveA ? S_A : S_B) % 2 == 0; }
    // Seconds on court at now (ms since the epoch): from the first point, to the deciding game's
    // 下一局 once the match is decided; 0 before the first point.
    int elapsedSeconds(long long now) const;
    // A point played now: the time on court runs from the first point, the game's from its own.
    void timePoint(long long now);
    // Game `game` recorded now: its length kept, and the match's end once it is decided.
    void timeGameEnd(int game, long long now);
    // Games won, from the recorded games; every operation that changes them runs it itself.
    void CountGames();

    int points(Side side) const { return side == Side::A ? S_A : S_B; }
    // A rally won (at `now`, ms since the epoch): a point, and the winner serves; refused once
    // play has stopped.
    AddResult addPoint(Side side, long long now = 0);
    // The rallies of game `game`, in order.
    std::vector<Rally> gameRallies(int game) const;
    // A note of the umpire's now, after the rallies played; refused (false) once decided.
    bool addNote(Note::Kind kind, long long now);
    // The serve to the other side; false (nothing changes) once play has stopped.
    bool toggleServe();
    // The alternation rule: side 1 serves first in odd games when it is the first server (the
    // settings' 首局发球权), in even games otherwise.
    void placeServe(bool firstServerA);
    // A match with no recorded game, at 0 : 0, plays the format named; any other keeps its own
    // (a format never changes under play). True when the match plays it now.
    bool takeFormat(int points);
    // The interval of the deciding game: the ends change then.
    bool changeEndsAtInterval() const { return isDecidingGame(); }
    // After a recorded game the rest comes, but not after the deciding one.
    bool restAfterRecord() const { return !matchDecided(); }
    bool removePoint(Side side);
    // The match ends now other than on points (retired, walkover, disqualified: `side` is the one
    // it happens to; not played: nobody wins). The game in play is kept as it stood, as a game of
    // its own. False, nothing changed, once the match is decided, and for a walkover or a match
    // not played once the first rally has been played.
    bool end(Ending how, Side side);
    // A card to a player now. A fault is a rally won by the other side (between games, the next
    // game's first); a disqualification ends the match. Refused once the match is decided.
    AddResult giveCard(Card::Kind kind, Side side, int player, long long now);
    // Records the finished game in play and moves to the next, where a fault given between the
    // games scores; false when it is not finished.
    bool recordGame(long long now = 0);
    void reset();

    // A saved game number outside 1 .. max_Game + 1 is brought inside it.
    void setCurrentGame(int game);

private:
    // The game in play into its slot, as it stands, and the next one begun.
    void keepGameInPlay();
    int &pointsRef(Side side) { return side == Side::A ? S_A : S_B; }
};
