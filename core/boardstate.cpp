#include "core/boardstate.h"

#include "core/match.h"

#include <QJsonArray>

void BoardState::setMatch(const Match &match)
{
    pointsA = match.S_A;
    pointsB = match.S_B;
    gamesA = match.BJ_A;
    gamesB = match.BJ_B;
    game = match.cur_Game;
    format = match.format.Game_Points;
    serveA = match.serveA;
    finished.clear();
    for (int g = 1; g < match.cur_Game && g <= Match::kSlots; ++g)
        finished.append({match.scores[1][g], match.scores[2][g]});
}

QJsonObject BoardState::toJson() const
{
    auto pair = [](const QJsonValue &a, const QJsonValue &b) {
        return QJsonObject{{QStringLiteral("A"), a}, {QStringLiteral("B"), b}};
    };
    QJsonArray games;
    for (const auto &[a, b] : finished)
        games.append(pair(a, b));
    QJsonObject clock{{QStringLiteral("showing"), countdown.showing}};
    if (countdown.showing) {
        clock.insert(QStringLiteral("kind"), countdown.kind);
        clock.insert(QStringLiteral("seconds"), countdown.seconds);
    }
    return {{QStringLiteral("matchName"), matchName},
            {QStringLiteral("teams"), pair(teamA, teamB)},
            {QStringLiteral("names"), pair(nameA, nameB)},
            {QStringLiteral("points"), pair(pointsA, pointsB)},
            {QStringLiteral("games"), pair(gamesA, gamesB)},
            {QStringLiteral("finished"), games},
            {QStringLiteral("serve"), serveA ? QStringLiteral("A") : QStringLiteral("B")},
            {QStringLiteral("left"), swapped ? QStringLiteral("B") : QStringLiteral("A")},
            {QStringLiteral("game"), game},
            {QStringLiteral("format"), format},
            {QStringLiteral("countdown"), clock}};
}
