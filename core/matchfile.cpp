#include "core/matchfile.h"

#include "core/configini.h"
#include "core/match.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString SYS = QStringLiteral("SYS");
const QString kMatchPoints = QStringLiteral("Match_Points");
const QString kMatchStart = QStringLiteral("Match_Start");
const QString kGameStart = QStringLiteral("Game_Start");
const QString kMatchEnd = QStringLiteral("Match_End");
const QString kEnding = QStringLiteral("Match_Ending");
const QString kEndingSide = QStringLiteral("Match_Ending_Side");
const QString kCards = QStringLiteral("Cards");

constexpr int kCardKinds = 3; // Match::Card::Kind
constexpr int kEndings = 5;   // Match::Ending

// "B1,fault,2,3,5,1765872000000,0;…": who, what, the game and score, when, still to score.
QString cardsText(const std::vector<Match::Card> &cards)
{
    QStringList out;
    for (const Match::Card &c : cards)
        out << QStringLiteral("%1%2,%3,%4,%5,%6,%7,%8")
                   .arg(QLatin1Char(Match::sideName(c.side)))
                   .arg(c.player)
                   .arg(QLatin1String(Match::cardName(c.kind)))
                   .arg(c.game)
                   .arg(c.a)
                   .arg(c.b)
                   .arg(c.at)
                   .arg(c.pending ? 1 : 0);
    return out.join(u';');
}

// What a hand may have written: every field checked, a card that does not read is left out.
std::vector<Match::Card> cardsFrom(const QString &text, int cap)
{
    std::vector<Match::Card> cards;
    const QStringList entries = text.split(u';', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (int(cards.size()) >= Match::kMaxCards)
            break;
        const QStringList f = entry.trimmed().split(u',');
        if (f.size() != 7 || f[0].size() != 2)
            continue;
        Match::Card c;
        const QChar side = f[0][0];
        c.player = f[0][1].digitValue();
        if ((side != u'A' && side != u'B') || (c.player != 1 && c.player != 2))
            continue;
        c.side = side == u'A' ? Match::Side::A : Match::Side::B;
        int kind = 0;
        while (kind < kCardKinds && f[1] != QLatin1String(Match::cardName(Match::Card::Kind(kind))))
            ++kind;
        if (kind == kCardKinds)
            continue;
        c.kind = Match::Card::Kind(kind);
        bool ok[5];
        c.game = f[2].toInt(&ok[0]);
        c.a = f[3].toInt(&ok[1]);
        c.b = f[4].toInt(&ok[2]);
        c.at = f[5].toLongLong(&ok[3]);
        const int pending = f[6].toInt(&ok[4]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]) || c.game < 1 || c.game > Match::kSlots ||
            c.a < 0 || c.a > cap || c.b < 0 || c.b > cap || c.at < 0 || pending < 0 || pending > 1)
            continue;
        c.pending = pending == 1;
        cards.push_back(c);
    }
    return cards;
}

QString secondsKey(int game)
{
    return QStringLiteral("Seconds_Game%1").arg(game);
}

QString gameKey(int game, char side)
{
    return QStringLiteral("Score_Game%1%2").arg(game).arg(QLatin1Char(side));
}

} // namespace

namespace MatchFile {

void loadCurrentGame(Match &match, const ConfigIni &ini)
{
    match.setCurrentGame(ini.readInteger(SYS, QStringLiteral("cur_Game"), 1));
}

void clearPauseFlags(ConfigIni &ini)
{
    ini.writeBool(SYS, QStringLiteral("Pause1"), false);
    ini.writeBool(SYS, QStringLiteral("Pause2"), false);
}

void save(const Match &match, ConfigIni &ini)
{
    // Only finished games are kept: the game in play restarts at 0 : 0, whatever undo put back,
    // so a restart never shows points that later play took away again.
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), match.cur_Game);
    ini.writeInteger(SYS, QStringLiteral("Score1"), 0);
    ini.writeInteger(SYS, QStringLiteral("Score2"), 0);
    for (int g = 1; g <= Match::kSlots; ++g) {
        ini.writeInteger(SYS, gameKey(g, 'A'), match.scores[1][g]);
        ini.writeInteger(SYS, gameKey(g, 'B'), match.scores[2][g]);
    }
    if (match.format == Match::kFormat15 ||
        ini.keys(SYS).contains(kMatchPoints, Qt::CaseInsensitive))
        ini.writeInteger(SYS, kMatchPoints, match.format.Game_Points);
    // The times after every older key, and only once a match has been timed, so a file that
    // never saw a timed point is written as it always was.
    const QStringList keys = ini.keys(SYS);
    auto stamp = [&](const QString &key, long long value) {
        if (value != 0 || keys.contains(key, Qt::CaseInsensitive))
            ini.writeString(SYS, key, QString::number(value));
    };
    stamp(kMatchStart, match.times.started);
    stamp(kGameStart, match.times.gameStarted);
    stamp(kMatchEnd, match.times.ended);
    for (int g = 1; g <= Match::kSlots; ++g)
        stamp(secondsKey(g), match.times.seconds[size_t(g)]);
    // Likewise the ending and the cards, once a match has had them.
    auto text = [&](const QString &key, const QString &value) {
        if (!value.isEmpty() || keys.contains(key, Qt::CaseInsensitive))
            ini.writeString(SYS, key, value);
    };
    text(kEnding, QLatin1String(Match::endingName(match.ending)));
    text(kEndingSide, match.ending == Match::Ending::None
                          ? QString()
                          : QString(QLatin1Char(Match::sideName(match.endedBy))));
    text(kCards, cardsText(match.cards));
}

void load(Match &match, const ConfigIni &ini)
{
    // A hand-edited 31 : 30 or 31 : 31 could be neither played on (past the cap) nor recorded
    // (no winner). Each side is capped at the cap, and a tie there becomes the tie one point
    // below it, from which the next rally decides, as it would have in play.
    match.format = Match::formatFor(ini.readInteger(SYS, kMatchPoints, 21));
    const int cap = match.format.cap;
    match.S_A = std::clamp(ini.readInteger(SYS, QStringLiteral("Score1"), 0), 0, cap);
    match.S_B = std::clamp(ini.readInteger(SYS, QStringLiteral("Score2"), 0), 0, cap);
    if (match.S_A == cap && match.S_B == cap) {
        match.S_A = cap - 1;
        match.S_B = cap - 1;
    }
    for (int g = 1; g <= Match::kSlots; ++g) {
        match.scores[1][g] = std::max(0, ini.readInteger(SYS, gameKey(g, 'A'), 0));
        match.scores[2][g] = std::max(0, ini.readInteger(SYS, gameKey(g, 'B'), 0));
    }
    // A time that is not a number, or before the epoch, is no time.
    auto stamp = [&](const QString &key) {
        return std::max(0LL, ini.readString(SYS, key, QString()).trimmed().toLongLong());
    };
    match.times.started = stamp(kMatchStart);
    match.times.gameStarted = stamp(kGameStart);
    match.times.ended = stamp(kMatchEnd);
    for (int g = 1; g <= Match::kSlots; ++g)
        match.times.seconds[size_t(g)] = int(std::min<long long>(stamp(secondsKey(g)), 1 << 30));
    const QString how = ini.readString(SYS, kEnding, QString()).trimmed();
    const QString by = ini.readString(SYS, kEndingSide, QString()).trimmed();
    match.ending = Match::Ending::None;
    for (int e = 1; e < kEndings; ++e)
        if (how == QLatin1String(Match::endingName(Match::Ending(e))))
            match.ending = Match::Ending(e);
    // A side's ending names its side; one that does not is no ending.
    if (match.ending != Match::Ending::NoMatch && by != QLatin1String("A") &&
        by != QLatin1String("B"))
        match.ending = Match::Ending::None;
    match.endedBy = by == QLatin1String("B") ? Match::Side::B : Match::Side::A;
    match.cards = cardsFrom(ini.readString(SYS, kCards, QString()), cap);
    match.CountGames();
    // A fault waits only while its game stands won; the points in play were not kept.
    if (!match.gameComplete())
        for (Match::Card &c : match.cards)
            c.pending = false;
}

} // namespace MatchFile
