// Kills a process at random moments while it flushes config.ini: the file must always hold one
// whole version, old or new, never an empty or cut one.
#include "core/configini.h"
#include "core/match.h"
#include "core/resultslog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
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
    QRandomGenerator rng(11);
    qsizetype last = 0;
    for (int round = 0; round < 60; ++round) {
        const qint64 before = QFileInfo(path).size();
        QProcess writer;
        writer.start(QStringLiteral(CRASH_WRITER), {QStringLiteral("--results"), path});
        QVERIFY(writer.waitForStarted());
        // Once the writer is appending, kill it at a random moment.
        QDeadlineTimer deadline(10000);
        while (QFileInfo(path).size() == before && !deadline.hasExpired())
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
        match.loadCurrentGame(ini);
        match.load(ini);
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

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
