#include "core/serviceorder.h"

std::vector<ServiceOrder::Rally> ServiceOrder::of(const QString &firstServer,
                                                  const QString &firstReceiver,
                                                  const QString &winners, bool doubles)
{
    // right[0], right[1]: the player (1 or 2) of side A, of side B in the right service court.
    auto sideIndex = [](QChar s) { return s == u'B' ? 1 : 0; };
    auto playerOf = [](const QString &p) { return p.size() == 2 && p[1] == u'2' ? 2 : 1; };
    int right[2] = {1, 1};
    const int serving0 = sideIndex(firstServer.isEmpty() ? QChar(u'A') : firstServer[0]);
    right[serving0] = doubles ? playerOf(firstServer) : 1;
    right[1 - serving0] = doubles ? playerOf(firstReceiver) : 1;
    int score[2] = {0, 0};
    int serving = serving0;
    int server = right[serving0];
    auto name = [](int side, int player) {
        return QStringLiteral("%1%2").arg(QLatin1Char(side ? 'B' : 'A')).arg(player);
    };
    std::vector<Rally> out;
    for (const QChar w : winners) {
        Rally r;
        r.fromRight = score[serving] % 2 == 0;
        r.server = name(serving, server);
        const int receiving = 1 - serving;
        // Diagonally opposite: the receiver stands in the court of the same name.
        const int receiver = r.fromRight ? right[receiving] : 3 - right[receiving];
        r.receiver = name(receiving, doubles ? receiver : 1);
        const int won = sideIndex(w);
        ++score[won];
        if (won == serving) {
            if (doubles)
                right[serving] = 3 - right[serving]; // the server crosses to the other court
        } else {
            serving = won;
            // The new serving side's player in the court its score says serves.
            server = score[won] % 2 == 0 ? right[won] : 3 - right[won];
        }
        if (!doubles)
            server = 1;
        r.a = score[0];
        r.b = score[1];
        r.nextServer = name(serving, server);
        out.push_back(r);
    }
    return out;
}
