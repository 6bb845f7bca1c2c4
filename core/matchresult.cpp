/*
 * Builds the record of a match from the live match, its identity and the board's settings, then
 * turns that record into JSON and display text and back. decided() copies the state out through
 * cardsOf(), ralliesOf() and notesOf(), which replace enums and millisecond times with the short
 * strings the JSON carries. fromJson() bounds or filters much of what it reads, and the text
 * helpers work on a record from either source. The words used for endings, cards and notes must
 * therefore agree between the writing and the reading half.
 */
#include "core/matchresult.h"

#include "core/boardsettings.h"
#include "core/commands.h"
#include "core/match.h"
#include "core/matchidentity.h"
#include "core/sheetlayout.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

QJsonObject sideJson(const MatchResult::Side &s)
{
    return {{QStringLiteral("team"), s.team},
            {QStringLiteral("players"), QJsonArray::fromStringList(s.players)}};
}

// A value that is no object yields an empty team and no players. A player entry that is no string
// becomes an empty name but keeps its place in the list.
MatchResult::Side sideOf(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    MatchResult::Side s{o.value(QLatin1String("team")).toString(), {}};
    for (const QJsonValue &p : o.value(QLatin1String("players")).toArray())
        s.players << p.toString();
    return s;
}

} // namespace

// Takes a snapshot: later changes to the names or the match do not reach the record. It does not
// check that the match is over; MatchSession asks matchDecided() before it records a result.
MatchResult MatchResult::decided(const Match &match, const MatchIdentity &identity,
                                 const BoardSettings &names)
{
    auto side = [](const QString &team, const QString &players) {
        // Empty parts are dropped, so "X/" is one player and an empty name is none, the same way
        // MatchSession counts a pair.
        return Side{team, players.split(u'/', Qt::SkipEmptyParts)};
    };
    const Match::Times &t = match.times;
    MatchResult r;
    // A match decided without a first point's time (a file from before the times were kept) is
    // named by its end.
    r.id = identity.id.isEmpty() ? names.Court.trimmed() + u'-' +
                                       QDateTime::fromMSecsSinceEpoch(t.ended).toString(
                                           QStringLiteral("yyyyMMdd-HHmmss"))
                                 : identity.id;
    r.num = identity.num;
    r.event = identity.event;
    r.round = identity.round;
    r.court = names.Court.trimmed();
    r.umpire = identity.umpire;
    r.serviceJudge = identity.serviceJudge;
    r.A = side(names.Term1, names.name1);
    r.B = side(names.Term2, names.name2);
    r.tournament = names.MatchName.trimmed();
    // Games count from 1 and cur_Game itself is left out: with cur_Game at 3, games 1 and 2 are
    // copied. Scores and lengths are appended together, so one index means the same game in both
    // lists.
    for (int g = 1; g < match.cur_Game && g <= Match::kSlots; ++g) {
        r.games.append({match.scores[1][g], match.scores[2][g]});
        r.gameSeconds.append(t.seconds[size_t(g)]);
    }
    // No winner has to stay an empty string, because statusText() and winnerNames() tell that case
    // apart from A and B.
    const std::optional<Match::Side> winner = match.winner();
    r.winner = !winner                     ? QString()
               : *winner == Match::Side::B ? QStringLiteral("B")
                                           : QStringLiteral("A");
    r.status = match.ending == Match::Ending::None ? QStringLiteral("played")
                                                   : QLatin1String(Match::endingName(match.ending));
    r.cards = cardsOf(match);
    r.rallies = ralliesOf(match);
    r.notes = notesOf(match);
    r.format = match.format.Game_Points;
    // Zero stands for a time not known. Formatting it would put a date in 1970 into the record, so
    // it stays empty.
    r.started = t.started ? isoTime(t.started) : QString();
    r.ended = t.ended ? isoTime(t.ended) : QString();
    // Measured up to the recorded end, not to the present, so building the same record later gives
    // the same length.
    r.durationSeconds = match.elapsedSeconds(t.ended);
    return r;
}

// The id has to be that of the result being taken back, since apart from the court and the time
// nothing else in the record says which match is meant.
MatchResult MatchResult::withdrawal(const QString &id, const QString &court, qint64 msSinceEpoch)
{
    MatchResult r;
    r.id = id;
    r.court = court;
    r.withdrawn = true;
    r.at = isoTime(msSinceEpoch);
    return r;
}

QJsonObject MatchResult::toJson() const
{
    // A withdrawal is written with these four keys alone. Read back, its other fields take their
    // defaults, among them status "played" and format 21, so a reader must look at withdrawn
    // before trusting the rest.
    if (withdrawn)
        return {{QStringLiteral("id"), id},
                {QStringLiteral("court"), court},
                {QStringLiteral("withdrawn"), true},
                {QStringLiteral("at"), at}};
    QJsonArray played;
    for (const auto &g : games)
        played.append(QJsonArray{g[0], g[1]});
    QJsonArray cardsJson;
    for (const Card &c : cards)
        cardsJson.append(c.toJson());
    QJsonArray ralliesJson;
    // Each game with its grid as the score sheet lays it out: every sheet draws that one.
    for (const GameRallies &g : rallies)
        ralliesJson.append(
            QJsonObject{{QStringLiteral("game"), g.game},
                        {QStringLiteral("winners"), g.winners},
                        {QStringLiteral("server"), g.server},
                        {QStringLiteral("receiver"), g.receiver},
                        {QStringLiteral("servers"), g.servers},
                        {QStringLiteral("sheet"), SheetLayout::grid(*this, g).toJson()}});
    QJsonArray notesJson;
    for (const Note &n : notes)
        notesJson.append(QJsonObject{{QStringLiteral("note"), n.note},
                                     {QStringLiteral("game"), n.game},
                                     {QStringLiteral("rally"), n.rally},
                                     {QStringLiteral("seconds"), n.seconds},
                                     {QStringLiteral("at"), n.at}});
    QJsonArray seconds;
    for (const int g : gameSeconds)
        seconds.append(g);
    // There is no "withdrawn" key here; fromJson() takes its absence as false.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("num"), num},
            {QStringLiteral("event"), event},
            {QStringLiteral("round"), round},
            {QStringLiteral("court"), court},
            {QStringLiteral("A"), sideJson(A)},
            {QStringLiteral("B"), sideJson(B)},
            {QStringLiteral("games"), played},
            {QStringLiteral("winner"), winner},
            {QStringLiteral("format"), format},
            {QStringLiteral("tournament"), tournament},
            {QStringLiteral("gameSeconds"), seconds},
            {QStringLiteral("started"), started},
            {QStringLiteral("ended"), ended},
            {QStringLiteral("durationSeconds"), durationSeconds},
            {QStringLiteral("status"), status},
            {QStringLiteral("umpire"), umpire},
            {QStringLiteral("serviceJudge"), serviceJudge},
            {QStringLiteral("cards"), cardsJson},
            {QStringLiteral("rallies"), ralliesJson},
            {QStringLiteral("notes"), notesJson}};
}

// Never rejects the record as a whole. Unusable games, rallies and notes are dropped one by one,
// while single fields fall back to an empty or default value.
MatchResult MatchResult::fromJson(const QJsonObject &o)
{
    auto text = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    MatchResult r;
    r.id = text("id");
    r.num = text("num");
    r.event = text("event");
    r.round = text("round");
    r.court = text("court");
    r.umpire = text("umpire").left(64);
    r.serviceJudge = text("serviceJudge").left(64);
    r.A = sideOf(o.value(QLatin1String("A")));
    r.B = sideOf(o.value(QLatin1String("B")));
    for (const QJsonValue &g : o.value(QLatin1String("games")).toArray()) {
        const QJsonArray pair = g.toArray();
        // [21, 17] becomes a game. An array of another length, or a value that is no array and so
        // reads as an empty one, is passed over.
        if (pair.size() == 2)
            r.games.append({pair[0].toInt(), pair[1].toInt()});
    }
    r.winner = text("winner");
    // A missing format, or one that is not a whole number, counts as 21.
    r.format = o.value(QLatin1String("format")).toInt(21);
    r.tournament = text("tournament").left(64);
    // Lengths beyond kSlots are ignored, and each one kept is held between 0 and 86400 seconds, a
    // full day: -5 becomes 0.
    for (const QJsonValue &g : o.value(QLatin1String("gameSeconds")).toArray())
        if (r.gameSeconds.size() < Match::kSlots)
            r.gameSeconds.append(std::clamp(g.toInt(), 0, 86400));
    r.started = text("started");
    r.ended = text("ended");
    r.durationSeconds = o.value(QLatin1String("durationSeconds")).toInt();
    r.withdrawn = o.value(QLatin1String("withdrawn")).toBool();
    // A status outside this list leaves the default "played". A new ending needs its word added
    // here, or its results would read back as played out.
    static const QStringList statuses{QStringLiteral("played"), QStringLiteral("retired"),
                                      QStringLiteral("walkover"), QStringLiteral("disqualified"),
                                      QStringLiteral("noMatch")};
    if (statuses.contains(text("status")))
        r.status = text("status");
    for (const QJsonValue &c : o.value(QLatin1String("cards")).toArray())
        if (r.cards.size() < Match::kMaxCards)
            r.cards.append(Card::fromJson(c.toObject()));
    // Read with every bound: a game's winners are A and B only, at most a slot's rallies.
    static const QRegularExpression sides(QStringLiteral("^[AB]{0,64}$"));
    static const QRegularExpression player(QStringLiteral("^[AB][12]$"));
    for (const QJsonValue &v : o.value(QLatin1String("rallies")).toArray()) {
        const QJsonObject g = v.toObject();
        GameRallies game{g.value(QLatin1String("game")).toInt(),
                         g.value(QLatin1String("winners")).toString(),
                         g.value(QLatin1String("server")).toString(),
                         g.value(QLatin1String("receiver")).toString(),
                         g.value(QLatin1String("servers")).toString()};
        // Each rally takes two characters here against one in winners, so winners "ABA" needs six,
        // such as "A1A1B1". A list of any other length cannot be matched to the rallies.
        static const QRegularExpression players(QStringLiteral("^([AB][12]){0,64}$"));
        if (!players.match(game.servers).hasMatch() ||
            game.servers.size() != 2 * game.winners.size())
            game.servers.clear(); // the sheet follows the Laws from the first server instead
        // A bad servers list costs only that list, but a bad game number, winners string or first
        // server or receiver drops the whole game, since the rallies could not be placed without
        // them.
        if (r.rallies.size() < Match::kSlots && game.game >= 1 && game.game <= Match::kSlots &&
            sides.match(game.winners).hasMatch() && player.match(game.server).hasMatch() &&
            player.match(game.receiver).hasMatch())
            r.rallies.append(game);
    }
    for (const QJsonValue &v : o.value(QLatin1String("notes")).toArray()) {
        const QJsonObject n = v.toObject();
        Note note{n.value(QLatin1String("note")).toString(), n.value(QLatin1String("game")).toInt(),
                  n.value(QLatin1String("rally")).toInt(),
                  n.value(QLatin1String("seconds")).toInt(),
                  n.value(QLatin1String("at")).toString().left(40)};
        // A note of a kind not listed is dropped, so a new kind must be added here to survive
        // being written and read. "positions" is the one MatchSession adds when players are moved
        // after a game's first rally.
        static const QStringList kinds{QStringLiteral("injury"), QStringLiteral("suspension"),
                                       QStringLiteral("referee"), QStringLiteral("shuttle"),
                                       QStringLiteral("positions")};
        // Rally 0 is valid: the note came before the game's first rally. The upper bound of 64
        // matches the longest winners string accepted above.
        if (r.notes.size() < Match::kMaxNotes && kinds.contains(note.note) && note.game >= 1 &&
            note.game <= Match::kSlots && note.rally >= 0 && note.rally <= 64 && note.seconds >= 0)
            r.notes.append(note);
    }
    r.at = text("at");
    return r;
}

// The index counts from 0, unlike the game numbers in cards, rallies and notes: gameText(0) is
// game 1. An index outside the list gives an empty string.
QString MatchResult::gameText(qsizetype game) const
{
    if (game < 0 || game >= games.size())
        return {};
    return QStringLiteral("%1-%2").arg(games[game][0]).arg(games[game][1]);
}

QString MatchResult::statusText(const QString &status, const QString &winner, const QString &namesA,
                                const QString &namesB)
{
    // Handled first because a match not played has no side to name.
    if (status == QLatin1String("noMatch"))
        return QStringLiteral("未赛");
    const QString text = status == QLatin1String("retired")        ? QStringLiteral("退赛")
                         : status == QLatin1String("walkover")     ? QStringLiteral("弃权")
                         : status == QLatin1String("disqualified") ? QStringLiteral("取消资格")
                                                                   : QString();
    // "played" and any unknown word both end here with nothing to show.
    if (text.isEmpty())
        return {};
    // It happened to the side that did not win.
    const QString side = winner == QLatin1String("A")   ? namesB
                         : winner == QLatin1String("B") ? namesA
                                                        : QString();
    // With status "retired" and winner "A" the text is side B's names followed by 退赛. Without a
    // winner the word stands alone.
    return side.isEmpty() ? text : side + u' ' + text;
}

QString MatchResult::statusText() const
{
    return statusText(status, winner, A.names(), B.names());
}

QString MatchResult::cardsText() const
{
    QStringList out;
    for (const Card &c : cards)
        out << QStringLiteral("%1（第%2局 %3:%4）")
                   .arg(c.text(A.names(), B.names()))
                   .arg(c.game)
                   .arg(c.a)
                   .arg(c.b);
    return out.join(QStringLiteral("；"));
}

// Side B and player 2 become "B2", the form that cardPlayer() later takes apart to find the name.
QList<MatchResult::Card> MatchResult::cardsOf(const Match &match)
{
    QList<Card> out;
    for (const Match::Card &c : match.cards)
        out.append({QStringLiteral("%1%2").arg(QLatin1Char(Match::sideName(c.side))).arg(c.player),
                    QLatin1String(Match::cardName(c.kind)), c.game, c.a, c.b,
                    c.at > 0 ? isoTime(c.at) : QString()});
    return out;
}

// Folds the flat list of rallies into one entry per run of the same game number. Rallies of one
// game must lie next to each other, because only the last entry is compared. A game without
// rallies gets no entry.
QList<MatchResult::GameRallies> MatchResult::ralliesOf(const Match &match)
{
    QList<GameRallies> out;
    for (const Match::Rally &r : match.rallies.all()) {
        const QChar serving = QLatin1Char(Match::sideName(r.server));
        const QChar receiving = QLatin1Char(r.server == Match::Side::A ? 'B' : 'A');
        const QString server = serving + QString::number(r.serverPlayer);
        // The first rally of a game fixes who served and received first; later ones only extend
        // the strings. Two rallies of game 1 served by A1 and won by A, then B, give winners "AB",
        // server "A1" and servers "A1A1".
        if (out.isEmpty() || out.last().game != r.game)
            out.append(
                {r.game, QString(), server, receiving + QString::number(r.receiverPlayer), {}});
        out.last().winners += QLatin1Char(Match::sideName(r.winner));
        out.last().servers += server;
    }
    return out;
}

QList<MatchResult::Note> MatchResult::notesOf(const Match &match)
{
    QList<Note> out;
    for (const Match::Note &n : match.notes)
        out.append({QLatin1String(Match::noteName(n.kind)), n.game, n.rally, n.seconds,
                    n.at > 0 ? isoTime(n.at) : QString()});
    return out;
}

QJsonObject MatchResult::Card::toJson() const
{
    return {{QStringLiteral("to"), to},
            {QStringLiteral("card"), card},
            {QStringLiteral("game"), game},
            {QStringLiteral("score"), QJsonArray{a, b}},
            {QStringLiteral("at"), at}};
}

// An absent or short score array reads as 0, since at() past the end gives an undefined value. The
// cuts leave room for the longest valid words: "B2" fills its two characters and "disqualified"
// takes twelve of sixteen.
MatchResult::Card MatchResult::Card::fromJson(const QJsonObject &o)
{
    Card c;
    c.to = o.value(QLatin1String("to")).toString().left(2);
    c.card = o.value(QLatin1String("card")).toString().left(16);
    c.game = o.value(QLatin1String("game")).toInt();
    const QJsonArray score = o.value(QLatin1String("score")).toArray();
    c.a = score.at(0).toInt();
    c.b = score.at(1).toInt();
    c.at = o.value(QLatin1String("at")).toString().left(40);
    return c;
}

namespace {

// Anything but "warning" and "fault" counts as a disqualification. boardText() picks its colour by
// the same rule, so colour and words agree; change both together.
QString cardKindText(const QString &card)
{
    return card == QLatin1String("warning") ? QStringLiteral("警告")
           : card == QLatin1String("fault") ? QStringLiteral("违例")
                                            : QStringLiteral("取消比赛资格");
}

// The player named from the side's names ("梁伟铿/王昶"), or "B2" where the names say nothing.
QString cardPlayer(const QString &to, const QString &namesA, const QString &namesB)
{
    // "B2" asks for player 2 among side B's names. Any text not starting with B is looked up on
    // side A.
    const QString player = playerName(to.startsWith(u'B') ? namesB : namesA, to.mid(1).toInt());
    return player.isEmpty() ? to : player;
}

} // namespace

QString MatchResult::Card::text(const QString &namesA, const QString &namesB) const
{
    return cardPlayer(to, namesA, namesB) + u' ' + cardKindText(card);
}

QString MatchResult::Card::boardText(const QString &namesA, const QString &namesB) const
{
    const QString colour = card == QLatin1String("warning") ? QStringLiteral("黄牌")
                           : card == QLatin1String("fault") ? QStringLiteral("红牌")
                                                            : QStringLiteral("黑牌");
    return colour + u' ' + cardKindText(card) + QStringLiteral(" · ") +
           cardPlayer(to, namesA, namesB);
}

QString MatchResult::winnerNames() const
{
    return winner == QLatin1String("A")   ? A.names()
           : winner == QLatin1String("B") ? B.names()
                                          : QString();
}

int MatchResult::gamesWon(const QString &side) const
{
    // Each game holds side A at index 0 and side B at 1, so 1 - mine is the opponent. Any side
    // other than "B" is counted as A.
    const size_t mine = side == QLatin1String("B") ? 1 : 0;
    int won = 0;
    for (const auto &g : games)
        won += g[mine] > g[1 - mine] ? 1 : 0;
    return won;
}

QString MatchResult::startedText(const QString &format) const
{
    // The stored offset fixes the moment, so 10:30 at +08:00 shows as 02:30 on a machine at UTC.
    // An empty start parses to an invalid time, which formats as an empty string.
    return QDateTime::fromString(started, Qt::ISODate).toLocalTime().toString(format);
}

QString MatchResult::endedText(const QString &format) const
{
    return QDateTime::fromString(ended, Qt::ISODate).toLocalTime().toString(format);
}

QString MatchResult::isoTime(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    // A plain local time would print without its offset. Converting to the offset in force at that
    // moment keeps the clock reading the same and adds it, following summer time where there is
    // any. Milliseconds are dropped.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}
