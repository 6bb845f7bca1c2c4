#pragma once

#include "network/remoteserver.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>

// The server process's half of the link to the board (see remotelink.h): the board's lines turned
// into the server's calls, and the server's news told back, the client counts at most every
// Link::kClientsEveryMs however fast clients come and go, so a churn never costs the board's GUI
// thread. How the lines travel is the caller's: a pipe in scoreboard-remote.
class RemoteChild : public QObject
{
    Q_OBJECT
public:
    using Tell = std::function<void(const QJsonObject &)>;

    explicit RemoteChild(Tell tell, QObject *parent = nullptr);

    // Opens the port (0: any free one) and tells the board which once its PIN is here, or why
    // not at once.
    bool start(int port);
    // One line from the board.
    void handle(const QJsonObject &message);
    RemoteServer &server() { return m_server; }

private:
    void tellClients();
    void tellListening();

    Tell m_tell;
    RemoteServer m_server;
    QTimer m_counts;
    bool m_toldListening = false;
};
