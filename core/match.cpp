#include "core/match.h"

#include "core/configini.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

const QString SYS = QStringLiteral("SYS");
const QString kMatchPoints = QStringLiteral("Match_Points");
const QString kMatchStart = QStringLiteral("Match_Start");
const QString kGameStart = QStringLiteral("Game_Start");
const QString kMatchEnd = QStringLiteral("Match_End");

QString secondsKey(int game)
{
    return QStringLiteral("Seconds_Game%1").arg(game);
}

QString gameKey(int game, char side)
{
    return QStringLiteral("Score_Game%1%2").arg(game).arg(QLatin1Char(side));
}

} // namespace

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
    if (!matchDecided())
        return std::nullopt;
    return BJ_A > BJ_B ? Side::A : Side::B;
}

bool Match::gamePoint(Side side) const
{
    if (phase() != Phase::Playing)
        return false;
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

Match::AddResult Match::addPoint(Side side)
{
    if (PlayStopped())
        return AddResult::Refused;
    int &mine = pointsRef(side);
    ++mine;
    serveA = side == Side::A;
    const int other = side == Side::A ? S_B : S_A;
    return mine == format.interval && other < format.interval ? AddResult::TechPause
                                                              : AddResult::Added;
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
    serveA = firstServerA == (cur_Game % 2 != 0);
}

bool Match::takeFormat(int points)
{
    if (!hasRecordedGame() && S_A == 0 && S_B == 0)
        format = formatFor(points);
    return format == formatFor(points);
}

bool Match::removePoint(Side side)
{
    int &mine = pointsRef(side);
    if (mine <= 0)
        return false;
    --mine;
    return true;
}

bool Match::recordGame()
{
    // Never past the last slot, whatever game number a file brought.
    if (!gameComplete() || cur_Game < 1 || cur_Game > kSlots)
        return false;
    scores[1][cur_Game] = S_A;
    scores[2][cur_Game] = S_B;
    S_A = 0;
    S_B = 0;
    ++cur_Game;
    CountGames();
    return true;
}

void Match::reset()
{
    cur_Game = 1;
    S_A = 0;
    S_B = 0;
    for (auto &row : scores)
        row.fill(0);
    times = {};
    CountGames();
}

void Match::setCurrentGame(int game)
{
    cur_Game = std::clamp(game, 1, max_Game + 1);
}

void Match::loadCurrentGame(const ConfigIni &ini)
{
    setCurrentGame(ini.readInteger(SYS, QStringLiteral("cur_Game"), 1));
}

void Match::clearPauseFlags(ConfigIni &ini)
{
    ini.writeBool(SYS, QStringLiteral("Pause1"), false);
    ini.writeBool(SYS, QStringLiteral("Pause2"), false);
}

void Match::save(ConfigIni &ini) const
{
    // Only finished games are kept: the game in play restarts at 0 : 0, whatever undo put back,
    // so a restart never shows points that later play took away again.
    ini.writeInteger(SYS, QStringLiteral("cur_Game"), cur_Game);
    ini.writeInteger(SYS, QStringLiteral("Score1"), 0);
    ini.writeInteger(SYS, QStringLiteral("Score2"), 0);
    for (int g = 1; g <= kSlots; ++g) {
        ini.writeInteger(SYS, gameKey(g, 'A'), scores[1][g]);
        ini.writeInteger(SYS, gameKey(g, 'B'), scores[2][g]);
    }
    if (format == kFormat15 || ini.keys(SYS).contains(kMatchPoints, Qt::CaseInsensitive))
        ini.writeInteger(SYS, kMatchPoints, format.Game_Points);
    // The times after every older key, and only once a match has been timed, so a file that
    // never saw a timed point is written as it always was.
    const QStringList keys = ini.keys(SYS);
    auto stamp = [&](const QString &key, long long value) {
        if (value != 0 || keys.contains(key, Qt::CaseInsensitive))
            ini.writeString(SYS, key, QString::number(value));
    };
    stamp(kMatchStart, times.started);
    stamp(kGameStart, times.gameStarted);
    stamp(kMatchEnd, times.ended);
    for (int g = 1; g <= kSlots; ++g)
        stamp(secondsKey(g), times.seconds[size_t(g)]);
}

void Match::load(const ConfigIni &ini)
{
    // A hand-edited 31 : 30 or 31 : 31 could be neither played on (past the cap) nor recorded
    // (no winner). Each side is capped at the cap, and a tie there becomes the tie one point
    // below it, from which the next rally decides, as it would have in play.
    format = formatFor(ini.readInteger(SYS, kMatchPoints, 21));
    const int cap = format.cap;
    S_A = std::clamp(ini.readInteger(SYS, QStringLiteral("Score1"), 0), 0, cap);
    S_B = std::clamp(ini.readInteger(SYS, QStringLiteral("Score2"), 0), 0, cap);
    if (S_A == cap && S_B == cap) {
        S_A = cap - 1;
        S_B = cap - 1;
    }
    for (int g = 1; g <= kSlots; ++g) {
        scores[1][g] = std::max(0, ini.readInteger(SYS, gameKey(g, 'A'), 0));
        scores[2][g] = std::max(0, ini.readInteger(SYS, gameKey(g, 'B'), 0));
    }
    // A time that is not a number, or before the epoch, is no time.
    auto stamp = [&](const QString &key) {
        return std::max(0LL, ini.readString(SYS, key, QString()).trimmed().toLongLong());
    };
    times.started = stamp(kMatchStart);
    times.gameStarted = stamp(kGameStart);
    times.ended = stamp(kMatchEnd);
    for (int g = 1; g <= kSlots; ++g)
        times.seconds[size_t(g)] = int(std::min<long long>(stamp(secondsKey(g)), 1 << 30));
    CountGames();
}

void Match::timePoint(long long now)
{
    if (times.started == 0)
        times.started = now;
    if (times.gameStarted == 0)
        times.gameStarted = now;
}

void Match::timeGameEnd(int game, long long now)
{
    if (times.gameStarted > 0 && game >= 1 && game <= kSlots)
        times.seconds[size_t(game)] = int(std::max<long long>(0, now - times.gameStarted) / 1000);
    times.gameStarted = 0;
    if (matchDecided())
        times.ended = now;
}
