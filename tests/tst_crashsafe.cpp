// Kills a process at random moments while it flushes config.ini: the file must always hold one
// whole version, old or new, never an empty or cut one.
#include "core/configini.h"
#include "core/match.h"
#include "core/matchfile.h"
#include "core/matchsession.h"
#include "core/resultslog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestCrashSafe : public QObject
{
    Q_OBJECT

private slots:
    void killedWriter_leavesWholeVersion();
    void killedLogWriter_neverAHalfResult();
    void killedAfterDecidingGame_resultNeverLost();
    void killedAroundASeam_theStateBeforeOrAfter_data();
    void killedAroundASeam_theStateBeforeOrAfter();
};

namespace {

// The file as a writer of `version` leaves it, byte for byte.
QByteArray expected(int version, const QString &path)
{
    ConfigIni ini(path, QByteArray());
    const QString sys = QStringLiteral("SYS");
    ini.writeInteger(sys, QStringLiteral("version"), version);
    for (int k = 0; k < 200; ++k)
        ini.writeString(sys, QStringLiteral("key%1").arg(k),
                        QStringLiteral("%1 选手%2").arg(version).arg(k));
    return ini.encodedText();
}

int versionIn(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return ConfigIni(path, f.readAll()).readInteger("SYS", "version", -1);
}

// What a start on the court's files finds: the points, the games, the serve, the ending, the
// cards and every game's rallies.
QString restarted(const QString &path)
{
    const MatchSession session(path);
    const Match &m = session.match();
    QStringList games;
    for (int g = 1; g < m.cur_Game && g <= Match::kSlots; ++g)
        games << QStringLiteral("%1-%2").arg(m.scores[1][g]).arg(m.scores[2][g]);
    QStringList rallies;
    for (int g = 1; g <= m.cur_Game && g <= Match::kSlots; ++g)
        rallies << QString::number(m.gameRallies(g).size());
    return QStringLiteral("%1:%2 game %3 [%4] serve %5 %6 cards %7 rallies %8")
        .arg(m.S_A)
        .arg(m.S_B)
        .arg(m.cur_Game)
        .arg(games.join(u' '), QLatin1String(m.serveA ? "A" : "B"),
             QLatin1String(Match::endingName(m.ending)))
        .arg(m.cards.size())
        .arg(rallies.join(u','));
}

struct Seam
{
    QProcess process;
    bool start(const QString &dir, const QString &setup, const QString &command)
    {
        QFile f(QDir(dir).filePath(QStringLiteral("config.ini")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("[SYS]\r\nRestSeconds=0\r\nPauseSeconds=0\r\n");
        f.close();
        process.start(QStringLiteral(CRASH_WRITER),
                      {QStringLiteral("--seam"), f.fileName(), setup, command});
        return said("ready");
    }
    bool said(const char *line)
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return false;
        return process.readLine().trimmed() == line;
    }
};

} // namespace

void TestCrashSafe::killedWriter_leavesWholeVersion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(expected(0, path));
    }
    QRandomGenerator rng(7);
    int killedWhileWriting = 0;
    int last = 0;
    for (int round = 0; round < 200; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {path});
        QVERIFY(writer.waitForStarted());
        // Once the writer is flushing (however slowly it starts), kill it at a random moment.
        QDeadlineTimer deadline(10000);
        while (versionIn(path) == last && !deadline.hasExpired())
            QThread::usleep(200);
        QThread::usleep(rng.bounded(5000));
        writer.kill();
        QVERIFY(writer.waitForFinished());
        if (writer.exitStatus() == QProcess::CrashExit)
            ++killedWhileWriting;

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const int version = ConfigIni(path, bytes).readInteger("SYS", "version", -1);
        QVERIFY2(version >= last, "the file went back to an older version");
        QCOMPARE(bytes, expected(version, path));
        last = version;
    }
    qDebug("%d flushes completed, %d writers killed", last, killedWhileWriting);
    QVERIFY(last >= 200);
    QCOMPARE(killedWhileWriting, 200);
}

void TestCrashSafe::killedLogWriter_neverAHalfResult()
{
    // Killed at random moments while it appends results: every result read back is whole, none
    // is lost once read, and the next writer's results are read too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.jsonl"));
    // A line of crash_writer's, its 48 KiB pad and the rest, and a newline ending a cut line
    // before it: once the file has grown by this much, the first line is whole.
    constexpr qint64 kOneResult = 48 * 1024 + 100;
    QRandomGenerator rng(11);
    qsizetype last = 0;
    for (int round = 0; round < 60; ++round) {
        const qint64 before = QFileInfo(path).size();
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {QStringLiteral("--results"), path});
        QVERIFY(writer.waitForStarted());
        // Once the writer has appended a whole result, kill it at a random moment: a writer
        // descheduled on a busy machine must not make a round that appends nothing.
        QDeadlineTimer deadline(10000);
        while (QFileInfo(path).size() < before + kOneResult && !deadline.hasExpired())
            QThread::usleep(200);
        QThread::usleep(rng.bounded(3000));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        const QList<QJsonObject> results = ResultsLog(path).latest();
        QVERIFY2(results.size() >= last, "a result read before is gone");
        for (qsizetype i = 0; i < results.size(); ++i) {
            QCOMPARE(results[i].value(QLatin1String("id")).toString(),
                     QStringLiteral("M%1").arg(i + 1));
            QCOMPARE(results[i].value(QLatin1String("pad")).toString().size(), 48 * 1024);
        }
        last = results.size();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    int cut = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        cut += !line.isEmpty() && QJsonDocument::fromJson(line).isNull() ? 1 : 0;
    qDebug("%lld results whole, %d lines cut short by a kill", qlonglong(last), cut);
    QVERIFY(last >= 60);
}

void TestCrashSafe::killedAfterDecidingGame_resultNeverLost()
{
    // A court killed at random moments around its deciding 下一局: whenever config.ini holds a
    // decided match, the log already holds its result; the next start leaves nothing unlogged.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SYS]\r\nCourt=3\r\nRestSeconds=0\r\nPauseSeconds=0\r\n");
    }
    const QString log = ResultsLog::beside(path);
    QRandomGenerator rng(5);
    int decidedOnDisk = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {QStringLiteral("--decide"), path});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000)); // a first match decided: the writes go on
        QThread::usleep(rng.bounded(8000));
        writer.kill();
        QVERIFY(writer.waitForFinished());

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const ConfigIni ini(path, f.readAll());
        Match match;
        MatchFile::loadCurrentGame(match, ini);
        MatchFile::load(match, ini);
        if (!match.matchDecided())
            continue;
        ++decidedOnDisk;
        const QString id =
            QStringLiteral("3-") + QDateTime::fromMSecsSinceEpoch(match.times.started)
                                       .toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QJsonObject result = ResultsLog(log).latest(id);
        QVERIFY2(!result.isEmpty() && !ResultsLog::isWithdrawal(result),
                 qPrintable(QStringLiteral("decided in config.ini, not in the log: ") + id));
    }
    qDebug("%d kills left a decided match in config.ini, each with its result logged",
           decidedOnDisk);
}

void TestCrashSafe::killedAroundASeam_theStateBeforeOrAfter_data()
{
    // Steps as the board's commands: a/b point, x A-1, j 下一局, u undo, r 重置, q B retires,
    // v a fault to A1.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("onDiskWhenReturned"); // else handed to the rally file's thread
    const QString a21(21, u'a');
    QTest::newRow("a point") << "aab"
                             << "a" << false;
    QTest::newRow("a point taken back (undo)") << "aaba"
                                               << "u" << true;
    QTest::newRow("A-1") << "aaba"
                         << "x" << false;
    QTest::newRow("下一局") << a21 << "j" << true;
    QTest::newRow("下一局 undone") << a21 + "j"
                                   << "u" << true;
    QTest::newRow("the deciding 下一局") << a21 + "j" + a21 << "j" << true;
    QTest::newRow("重置 in the first game") << "aaaaabbb"
                                            << "r" << true;
    QTest::newRow("重置") << a21 + "jaaaaabbb"
                          << "r" << true;
    QTest::newRow("重置 undone") << a21 + "jaaaaabbbr"
                                 << "u" << true;
    QTest::newRow("an ending") << a21 + "jaabb"
                               << "q" << true;
    QTest::newRow("an ending undone") << a21 + "jaabbq"
                                      << "u" << true;
    QTest::newRow("a card (a fault)") << "aab"
                                      << "v" << true;
}

void TestCrashSafe::killedAroundASeam_theStateBeforeOrAfter()
{
    // A court killed at any moment around a command finds, at its next start, the match exactly
    // as it stood before the command or after it: never a recorded game or its rallies lost,
    // never a game, point or match taken back brought back. Once the command has returned, only
    // after.
    QFETCH(QString, setup);
    QFETCH(QString, command);
    QFETCH(bool, onDiskWhenReturned);
    QString before, after;
    qint64 window = 0; // from "go" to the rally file holding the command, as measured
    for (bool run : {false, true}) {
        QTemporaryDir dir;
        Seam seam;
        QVERIFY(seam.start(dir.path(), setup, command));
        QElapsedTimer took;
        took.start();
        if (run) {
            seam.process.write("go\n");
            QVERIFY(seam.said("done"));
            QVERIFY(seam.said("settled"));
            window = took.nsecsElapsed() / 1000;
        }
        seam.process.write("stop\n");
        QVERIFY(seam.process.waitForFinished());
        (run ? after : before) = restarted(dir.filePath(QStringLiteral("config.ini")));
    }
    QVERIFY(before != after);
    QRandomGenerator rng(13);
    int atBefore = 0, atAfter = 0;
    for (int round = 0; round < 30; ++round) {
        QTemporaryDir dir;
        Seam seam;
        QVERIFY(seam.start(dir.path(), setup, command));
        seam.process.write("go\n");
        seam.process.waitForBytesWritten();
        // Spread over the whole window and a little past it.
        QThread::usleep(ulong(rng.bounded(quint64(window * 3 / 2 + 200))));
        seam.process.kill();
        QVERIFY(seam.process.waitForFinished());
        const bool returned = seam.process.readAll().contains("done");
        const QString found = restarted(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY2(
            found == before || found == after,
            qPrintable(QStringLiteral("found %1\nbefore %2\nafter %3").arg(found, before, after)));
        // A rally (or one taken back) is handed to the rally file's own thread after the paint;
        // every other command here is on the disk before it returns.
        if (returned && onDiskWhenReturned)
            QCOMPARE(found, after);
        ++(found == after ? atAfter : atBefore);
    }
    qDebug("window %lld µs: %d kills found the state before, %d after", window, atBefore, atAfter);
}

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
