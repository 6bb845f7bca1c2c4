/*
 * Gathers what the board shows into one plain value and turns it into JSON for the feeds.
 * setMatch() copies the score and the rules' answers out of a Match, setNames() the texts out of
 * the settings; the two fill separate members and may run in either order. The caller fills the
 * remaining members, such as the countdown, the time on court and the permitted commands. toJson()
 * and the text methods work from the stored members at the moment of the call, so the state should
 * be complete before they are used.
 */
#include "core/boardstate.h"

#include "core/boardsettings.h"
#include "core/match.h"

#include <QJsonArray>

#include <algorithm>

// Leaves swapped, begun, elapsedSeconds, can, refusals, countdown and the match identity as they
// were; those do not come from the Match here.
void BoardState::setMatch(const Match &match)
{
    pointsA = match.S_A;
    pointsB = match.S_B;
    gamesA = match.BJ_A;
    gamesB = match.BJ_B;
    game = match.cur_Game;
    format = match.format.Game_Points;
    serveA = match.serveA;
    notes = int(match.notes.size());
    // Indexed by the numeric value of Match::phase(), so the strings must stay in the order of
    // that enum, and a new phase there needs a string here.
    static const char *const phases[] = {"playing", "gameOver", "matchOver"};
    phase = QLatin1String(phases[int(match.phase())]);
    const std::optional<Match::Side> side = match.winner();
    winner = !side                     ? QString()
             : *side == Match::Side::A ? QStringLiteral("A")
                                       : QStringLiteral("B");
    // The order of the tests matters: an undecided match gives an empty ending, and Ending::None
    // means "points" only once the match is decided.
    ending = !match.matchDecided()                 ? QString()
             : match.ending == Match::Ending::None ? QStringLiteral("points")
                                                   : QLatin1String(Match::endingName(match.ending));
    cards = MatchResult::cardsOf(match);
    // Server and receiver are always on opposite sides: with serveA true, serving player 2 and
    // receiving player 1 give "A2" and "B1".
    const QString serving = QLatin1String(match.serveA ? "A" : "B");
    const QString receiving = QLatin1String(match.serveA ? "B" : "A");
    server = serving + QString::number(match.serverPlayer());
    receiver = receiving + QString::number(match.receiverPlayer());
    // Left empty in singles; toJson() tests rightA for that and sends null instead of a pair.
    rightA = match.doubles ? QStringLiteral("A%1").arg(match.rightCourt[0]) : QString();
    rightB = match.doubles ? QStringLiteral("B%1").arg(match.rightCourt[1]) : QString();
    // The lists and strings that grow by appending are cleared first, so that a state can be
    // filled again without keeping the last match's entries.
    rallies.clear();
    for (const Match::Rally &r : match.gameRallies(match.cur_Game))
        rallies += QLatin1Char(Match::sideName(r.winner));
    // Asks one Match test for both sides and joins the letters of those that pass: "A", "B", "AB"
    // or empty.
    auto sides = [&match](bool (Match::*test)(Match::Side) const) {
        return QString((match.*test)(Match::Side::A) ? QStringLiteral("A") : QString()) +
               ((match.*test)(Match::Side::B) ? QStringLiteral("B") : QString());
    };
    gamePoint = sides(&Match::gamePoint);
    matchPoint = sides(&Match::matchPoint);
    serviceCourt = match.serveFromRight() ? QStringLiteral("right") : QStringLiteral("left");
    timed = match.started();
    timeRuns = timed && !match.matchDecided();
    canTake = match.canTakeNext();
    finished.clear();
    finishedSeconds.clear();
    // Games count from 1, and the first index of scores is 1 for side A and 2 for side B. Only
    // games before the current one are listed: with cur_Game 3 these are games 1 and 2. Both lists
    // grow in the same step, so one index serves for a game's score and its duration.
    for (int g = 1; g < match.cur_Game && g <= Match::kSlots; ++g) {
        finished.append({match.scores[1][g], match.scores[2][g]});
        finishedSeconds.append(match.times.seconds[size_t(g)]);
    }
}

// The settings' 1 and 2 are sides A and B here, whichever side is drawn on the left.
void BoardState::setNames(const BoardSettings &values)
{
    matchName = values.MatchName;
    teamA = values.Term1;
    teamB = values.Term2;
    nameA = values.name1;
    nameB = values.name2;
}

QJsonObject BoardState::toJson() const
{
    // Values that exist once per side go out as an object with the keys A and B. Which of them is
    // drawn on the left is told by "left" alone, so swapping ends moves no other value.
    auto pair = [](const QJsonValue &a, const QJsonValue &b) {
        return QJsonObject{{QStringLiteral("A"), a}, {QStringLiteral("B"), b}};
    };
    QJsonArray games;
    for (qsizetype g = 0; g < finished.size(); ++g) {
        QJsonObject game = pair(finished[g].first, finished[g].second);
        // value() gives 0 where no duration is stored for the game, instead of reading past the
        // end of the list.
        game.insert(QStringLiteral("seconds"), finishedSeconds.value(g));
        games.append(game);
    }
    QJsonArray cardsJson;
    for (const MatchResult::Card &c : cards)
        cardsJson.append(c.toJson());
    QJsonObject refusalsJson;
    for (const auto &[wire, reason] : refusals)
        refusalsJson.insert(wire, reason);
    // A hidden countdown sends only "showing": false. A reader must test that before it looks for
    // the other keys.
    QJsonObject clock{{QStringLiteral("showing"), countdown.showing}};
    if (countdown.showing) {
        clock.insert(QStringLiteral("kind"), countdown.kind);
        clock.insert(QStringLiteral("seconds"), countdown.seconds);
        clock.insert(QStringLiteral("changeEnds"), countdown.changeEnds);
        clock.insert(QStringLiteral("text"), clockText());
        clock.insert(QStringLiteral("longText"), clockLongText());
    }
    // The booleans serveA and swapped go out as side letters, and the texts are worked out here so
    // that each reader of the object gets the same wording.
    return {{QStringLiteral("matchName"), matchName},
            {QStringLiteral("match"), QJsonObject{{QStringLiteral("id"), match.id},
                                                  {QStringLiteral("num"), match.num},
                                                  {QStringLiteral("event"), match.event},
                                                  {QStringLiteral("round"), match.round}}},
            {QStringLiteral("teams"), pair(teamA, teamB)},
            {QStringLiteral("names"), pair(nameA, nameB)},
            {QStringLiteral("points"), pair(pointsA, pointsB)},
            {QStringLiteral("games"), pair(gamesA, gamesB)},
            {QStringLiteral("finished"), games},
            {QStringLiteral("serve"), serveA ? QStringLiteral("A") : QStringLiteral("B")},
            {QStringLiteral("left"), swapped ? QStringLiteral("B") : QStringLiteral("A")},
            {QStringLiteral("game"), game},
            {QStringLiteral("format"), format},
            {QStringLiteral("phase"), phase},
            {QStringLiteral("winner"), winner},
            {QStringLiteral("ending"), ending},
            {QStringLiteral("endingText"), endingText()},
            {QStringLiteral("verdict"), verdictText()},
            {QStringLiteral("cards"), cardsJson},
            {QStringLiteral("notes"), notes},
            {QStringLiteral("rallies"), rallies},
            {QStringLiteral("server"), server},
            {QStringLiteral("receiver"), receiver},
            {QStringLiteral("rightCourt"),
             rightA.isEmpty() ? QJsonValue() : QJsonValue(pair(rightA, rightB))},
            {QStringLiteral("gamePoint"), gamePoint},
            {QStringLiteral("matchPoint"), matchPoint},
            {QStringLiteral("serviceCourt"), serviceCourt},
            {QStringLiteral("elapsedSeconds"), elapsedSeconds},
            {QStringLiteral("timed"), timed},
            {QStringLiteral("timeRuns"), timeRuns},
            {QStringLiteral("begun"), begun},
            {QStringLiteral("canTake"), canTake},
            {QStringLiteral("can"), QJsonArray::fromStringList(can)},
            {QStringLiteral("refusals"), refusalsJson},
            {QStringLiteral("countdown"), clock}};
}

// Needs the ending and winner from setMatch() and the names from setNames().
QString BoardState::endingText() const
{
    return MatchResult::statusText(ending, winner, nameA, nameB);
}

QString BoardState::verdictText() const
{
    const QString how = endingText();
    const QString won = winner == QLatin1String("A")   ? nameA
                        : winner == QLatin1String("B") ? nameB
                                                       : QString();
    // A match without a winner, or a winner whose name is empty, gets the bare ending; otherwise
    // the result reads like "石宇奇 退赛 · 林丹 胜".
    if (how.isEmpty() || won.isEmpty())
        return how;
    return how + QStringLiteral(" · ") + won + QStringLiteral(" 胜");
}

QString BoardState::clockText() const
{
    if (!countdown.showing)
        return {};
    // The kind is shown as its own letter: "T" with 42 seconds gives "T 0:42". An empty kind is a
    // time-out.
    return (countdown.kind.isEmpty() ? QStringLiteral("暂停") : countdown.kind) + u' ' +
           clockTime();
}

QString BoardState::clockLongText() const
{
    if (!countdown.showing)
        return {};
    // A kind other than "R" or "T" reads as 暂停 here, whereas clockText() prints an unknown kind as
    // it stands.
    const QString name = countdown.kind == QLatin1String("R")   ? QStringLiteral("局间休息")
                         : countdown.kind == QLatin1String("T") ? QStringLiteral("技术暂停")
                                                                : QStringLiteral("暂停");
    return name + u' ' + clockTime();
}

// 1421 seconds give "23:41" and 3725 give "1:02:05". The leading number is not padded, the later
// ones always have two digits, and a negative length counts as 0.
QString BoardState::duration(int seconds)
{
    const int s = std::max(0, seconds);
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Unlike duration(), this never splits off hours: 3725 seconds give "62:05". A negative count
// shows "0:00".
QString BoardState::clockTime() const
{
    const int s = std::max(0, countdown.seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
