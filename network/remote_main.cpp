// scoreboard-remote PORT: the local-network server in a process of its own, so that no client can
// cost the board its match. It talks to the board over its standard input and output (see
// remotelink.h and linkprotocol.h) and gets resource limits of its own before it opens the port.
#include "network/linkprotocol.h"
#include "network/remotechild.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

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
    const rlimit memory{rlim_t(Link::kRemoteAddressSpace), rlim_t(Link::kRemoteAddressSpace)};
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
void readBoard(RemoteChild *child)
{
    std::thread([child] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.size() > size_t(Link::kMaxLine))
                break;
            const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            QMetaObject::invokeMethod(child, [child, m] { child->handle(m); });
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
    RemoteChild child(tell);
#ifdef SCOREBOARD_SCALED_LIMITS
    // A test build only: every time limit scaled by SCOREBOARD_LIMITS_SCALE (0 < scale ≤ 1).
    bool scaled = false;
    const double scale = qEnvironmentVariable("SCOREBOARD_LIMITS_SCALE").toDouble(&scaled);
    if (scaled && scale > 0 && scale <= 1)
        child.server().setLimits(Limits{}.scaled(scale));
#endif
    if (!child.start(port))
        return Link::kExitPortError;
    readBoard(&child);
    return app.exec();
}
