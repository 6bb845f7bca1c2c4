// scoreboard-remote PORT: the local-network server in a process of its own, so that no client can
// cost the board its match. It talks to the board over its standard input and output (see
// remotelink.h) and gets resource limits of its own before it opens the port.
#include "network/remotelink.h"
#include "network/remoteserver.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

void limitResources()
{
#ifdef Q_OS_UNIX
    // Descriptors: the server's own connection caps stay well below this.
    constexpr rlim_t kMaxFiles = 512;
    constexpr int kNiceness = 10;
    const rlimit files{kMaxFiles, kMaxFiles};
    setrlimit(RLIMIT_NOFILE, &files);
#ifndef SCOREBOARD_NO_MEMORY_LIMIT
    // Address space: Qt and its libraries map a few hundred MB; a client that found a way past
    // the server's own bounds meets this one, and only this process dies of it. Not under
    // AddressSanitizer, which reserves terabytes of address space for itself.
    const rlimit memory{rlim_t(RemoteLink::kMaxAddressSpace), rlim_t(RemoteLink::kMaxAddressSpace)};
    setrlimit(RLIMIT_AS, &memory);
#endif
    setpriority(PRIO_PROCESS, 0, kNiceness);
#endif
}

void tell(const QJsonObject &message)
{
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The board's lines, read on a thread of their own and handed to the event loop; the end of
// input is the end of the board, and of this process.
void readBoard(RemoteServer *server)
{
    std::thread([server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.size() > size_t(RemoteLink::kMaxLine))
                break;
            const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            QMetaObject::invokeMethod(server, [server, m] {
                if (m.contains(QLatin1String("pin")))
                    server->setPin(m.value(QLatin1String("pin")).toString());
                else if (m.contains(QLatin1String("pinTries")))
                    server->restorePinTries(m.value(QLatin1String("pinTries")).toObject());
                else if (m.contains(QLatin1String("state")))
                    server->publish(m.value(QLatin1String("state")).toObject());
                else if (m.contains(QLatin1String("done")))
                    server->commandDone();
                else if (m.contains(QLatin1String("ping"))) // answered from the event loop:
                    tell({{QStringLiteral("pong"), true}}); // a hung loop answers nothing
            });
        }
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); });
    }).detach();
}

} // namespace

int main(int argc, char *argv[])
{
    limitResources();
    QCoreApplication app(argc, argv);
    const int port = argc > 1 ? QByteArray(argv[1]).toInt() : -1;
    RemoteServer server;
    if (!server.start(port)) {
        tell({{QStringLiteral("error"), server.errorString()}});
        return RemoteLink::kExitPortError;
    }
    QObject::connect(&server, &RemoteServer::command, [](const QString &name) {
        tell({{QStringLiteral("cmd"), name}});
    });
    QObject::connect(&server, &RemoteServer::controllerJoined, [] {
        tell({{QStringLiteral("joined"), true}});
    });
    // The counts reach the board at most every 250 ms, however fast clients come and go: the
    // board's GUI thread is never a churn's to spend.
    QTimer counts;
    counts.setSingleShot(true);
    counts.setInterval(RemoteLink::kClientsEveryMs);
    QObject::connect(&counts, &QTimer::timeout, [&server] {
        tell({{QStringLiteral("clients"),
               QJsonObject{{QStringLiteral("viewers"), server.viewerCount()},
                           {QStringLiteral("controllers"), server.controllerCount()},
                           {QStringLiteral("wrongPins"), server.wrongPins()},
                           {QStringLiteral("locked"), server.pinLocked()},
                           {QStringLiteral("pinTries"), server.pinTries()}}}});
    });
    QObject::connect(&server, &RemoteServer::clientsChanged, &counts, [&counts] {
        if (!counts.isActive())
            counts.start();
    });
    tell({{QStringLiteral("listening"), server.port()}});
    readBoard(&server);
    return app.exec();
}
