#pragma once

#include <QString>

#include <vector>

// Who serves and who receives at each rally of a game, by the Laws, from its first server and
// receiver ("A1" … "B2") and the rally winners in order: the serving side's players change
// service courts only when it wins a rally while serving; the receiving side never moves; the
// service court follows the serving side's score (even: right, odd: left). In singles (no second
// player) the side's player serves and receives throughout.
struct ServiceOrder
{
    struct Rally
    {
        QString server;   // "A1" …
        QString receiver; // "B2" …
        bool fromRight = true;
        int a = 0, b = 0; // the score after it
        QString nextServer;
    };
    static std::vector<Rally> of(const QString &firstServer, const QString &firstReceiver,
                                 const QString &winners, bool doubles);
};
