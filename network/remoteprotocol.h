#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a client of the local-network remote may send, one JSON object a WebSocket message:
//   {"type":"auth","pin":"123456"}                      prove the PIN, once per connection
//   {"type":"auth","token":"<32 hex>"}                   or show the token a proven PIN earned
//   {"type":"cmd","cmd":"A+1","version":17,"at":5120}   a command made against snapshot 17, sent
//                                                       at 5120 ms of the server's clock as the
//                                                       page reckons it ("at" may be left out)
//   {"type":"ping"}                                     the page's heartbeat; answered by a pong
// Anything else is invalid, and the server closes the connection that sent it.
struct RemoteMessage
{
    enum class Type { Invalid, Auth, Command, Ping };
    Type type = Type::Invalid;
    QString pin;
    QString token;
    QString command;
    qint64 version = -1;
    qint64 at = -1; // -1: not given

    static RemoteMessage parse(const QByteArray &bytes);
};

// The commands a phone may give, by their wire names in the board's command table.
const QStringList &remoteCommands();
