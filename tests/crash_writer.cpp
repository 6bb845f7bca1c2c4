// Helper of tst_crashsafe: flushes config.ini over and over, each time as one new version, until
// it is killed; with --results, appends results to a court's log, one after another; with
// --decide, plays match after match on a court to its deciding 下一局.
#include "core/configini.h"
#include "core/matchsession.h"
#include "core/resultslog.h"

#include <QCoreApplication>
#include <QHash>

#include <cstdio>
#include <cstring>

namespace {

// Results "M1", "M2", … each with a long pad, so a kill may fall inside one.
int appendResults(const QString &path)
{
    ResultsLog log(path);
    for (qsizetype n = log.latest().size() + 1;; ++n) {
        const QJsonObject entry{{QStringLiteral("id"), QStringLiteral("M%1").arg(n)},
                                {QStringLiteral("winner"), QStringLiteral("A")},
                                {QStringLiteral("pad"), QString(48 * 1024, u'x')}};
        if (!log.append(entry))
            return 1;
    }
}

// Each match 21 : 0, 21 : 0 and a reset, an hour apart on the session's clock so that each has
// an id of its own.
int decideMatches(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MatchSession session(QString::fromLocal8Bit(argv[2]));
    qint64 now = 1'781'600'000'000 + qint64(session.results().latest().size()) * 3'600'000;
    session.setClock([&now] { return now; });
    for (;;) {
        now += 3'600'000;
        session.run(Command::Reset);
        for (int game = 0; game < 2; ++game) {
            for (int p = 0; p < 21; ++p)
                session.run(Command::APoint);
            session.run(Command::NextGame);
        }
        std::fputs("decided\n", stdout);
        std::fflush(stdout);
    }
}

// One letter a command, as tst_crashsafe names them.
Command commandOf(char c)
{
    static const QHash<char, Command> commands{
        {'a', Command::APoint},   {'b', Command::BPoint},  {'x', Command::ATakeBack},
        {'j', Command::NextGame}, {'r', Command::Reset},   {'u', Command::Undo},
        {'q', Command::RetiredB}, {'v', Command::FaultA1},
    };
    return commands.value(c, Command::WarningB1);
}

bool readLine(const char *expected)
{
    char line[64];
    return std::fgets(line, sizeof line, stdin) && std::strncmp(line, expected, 2) == 0;
}

// Plays `setup` on the court's files and says "ready"; at "go" runs `command` and says "done"
// once it has returned and "settled" once the rally file holds it; at "stop" leaves without the
// confirmed 退出, as a crash would (the test kills it before, at a moment of its choosing).
int seam(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    MatchSession session(QString::fromLocal8Bit(argv[2]));
    session.setClock([] { return 1'781'600'000'000LL; });
    for (const char *c = argv[3]; *c; ++c)
        session.run(commandOf(*c));
    QCoreApplication::processEvents();
    session.waitForRallies();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    if (!readLine("go"))
        return 1;
    session.run(commandOf(argv[4][0]));
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    QCoreApplication::processEvents(); // the board's paint, then the rallies handed over
    session.waitForRallies();
    std::fputs("settled\n", stdout);
    std::fflush(stdout);
    return readLine("st") ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--seam") == 0)
        return seam(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--results") == 0)
        return appendResults(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--decide") == 0)
        return decideMatches(argc, argv);
    if (argc < 2)
        return 2;
    ConfigIni ini(QString::fromLocal8Bit(argv[1]));
    const QString sys = QStringLiteral("SYS");
    for (int version = ini.readInteger(sys, QStringLiteral("version"), 0) + 1;; ++version) {
        ini.writeInteger(sys, QStringLiteral("version"), version);
        for (int k = 0; k < 200; ++k)
            ini.writeString(sys, QStringLiteral("key%1").arg(k),
                            QStringLiteral("%1 选手%2").arg(version).arg(k));
        if (!ini.UpdateFile())
            return 1;
    }
}
