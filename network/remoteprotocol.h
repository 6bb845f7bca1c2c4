#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a client of the local-network remote may send, one JSON object a WebSocket message:
//   {"type":"auth","pin":"123456"}                      prove the PIN, once per connection
//   {"type":"cmd","cmd":"A+1","version":17}             a command made against snapshot 17
// Anything else is invalid, and the server closes the connection that sent it.
struct RemoteMessage
{
    enum class Type { Invalid, Auth, Command };
    Type type = Type::Invalid;
    QString pin;
    QString command;
    qint64 version = -1;

    static RemoteMessage parse(const QByteArray &bytes);
};

// The commands, in the order the remote page shows them; each runs one of the board's actions.
const QStringList &remoteCommands();
