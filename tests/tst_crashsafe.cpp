// Kills a process at random moments while it flushes config.ini: the file must always hold one
// whole version, old or new, never an empty or cut one.
#include "core/configini.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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

QTEST_GUILESS_MAIN(TestCrashSafe)
#include "tst_crashsafe.moc"
