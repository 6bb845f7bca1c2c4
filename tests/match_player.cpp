// Plays a match on a court's config.ini as the operator's keys would, for the score sheet test:
//   match_player CONFIG_INI START_MS COMMAND…
// Each command is a name of the phone's (A+1, next, warning:A2, retired:B, note:shuttle, …) or
// "reset", optionally repeated: "A+1*21". The session's clock moves 9 s a command from START_MS.
#include "core/matchsession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    MatchSession session(QString::fromLocal8Bit(argv[1]));
    qint64 now = QByteArray(argv[2]).toLongLong();
    session.setClock([&now] { return now; });
    for (int i = 3; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(u'*');
        const int n = parts.size() > 1 ? parts[1].toInt() : 1;
        const std::optional<Command> c = parts[0] == QLatin1String("reset")
                                             ? std::optional<Command>(Command::Reset)
                                             : commandFromWire(parts[0]);
        if (!c) {
            std::fprintf(stderr, "unknown command %s\n", argv[i]);
            return 2;
        }
        for (int k = 0; k < n; ++k) {
            now += 9000;
            session.run(*c);
        }
    }
    return 0;
}
