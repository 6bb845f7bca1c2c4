// A disk with no room left: every save reports failure and leaves the file it would replace byte
// for byte. Run on a small tmpfs of its own (ctest mounts it in a mount namespace of the test's
// own; FULLDISK_DIR names it), so a full disk is real and nothing else fills up.
#include "core/configini.h"
#include "core/matchsession.h"
#include "core/resultslog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void configIni_fullDisk_oldFileKept();
    void session_fullDisk_failedSaveSaidAndFileKept_data();
    void session_fullDisk_failedSaveSaidAndFileKept();
    void resultsLog_fullDisk_logKept();
    void session_fullAtNextGame_roomAgain_aPointThenACrash_nothingLost();
    void session_decidedOnAFullDisk_resultWrittenOnceThereIsRoom();

private:
    QByteArray bytesOf(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    void fill();
    QString m_dir;
};

void TestFullDisk::initTestCase()
{
    m_dir = qEnvironmentVariable("FULLDISK_DIR");
    if (m_dir.isEmpty())
        QFAIL("FULLDISK_DIR names no folder: run through ctest, which mounts a small tmpfs there");
}

void TestFullDisk::init()
{
    QDir dir(m_dir);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

void TestFullDisk::cleanup()
{
    init();
}

QByteArray TestFullDisk::bytesOf(const QString &name) const
{
    QFile f(QDir(m_dir).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void TestFullDisk::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(QDir(m_dir).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Takes every byte the file system has left.
void TestFullDisk::fill()
{
    QFile f(QDir(m_dir).filePath(QStringLiteral("filler")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size()) {
    }
    while (f.write("x", 1) == 1) {
    }
}

void TestFullDisk::configIni_fullDisk_oldFileKept()
{
    const QString path = QDir(m_dir).filePath(QStringLiteral("config.ini"));
    const QByteArray before = "[SYS]\r\nname1=石宇奇\r\nDesk_Seq=1781600000000\r\n\r\n";
    write(QStringLiteral("config.ini"), before);
    fill();
    ConfigIni ini(path);
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("name1"), QStringLiteral("安赛龙"));
    QVERIFY(!ini.UpdateFile());
    QVERIFY(!ini.errorString().isEmpty());
    QCOMPARE(bytesOf(QStringLiteral("config.ini")), before);
    QCOMPARE(QDir(m_dir).entryList(QDir::Files),
             (QStringList{"config.ini", "filler"})); // no temporary file left behind
    // Room again: the same image is written.
    QVERIFY(QFile::remove(QDir(m_dir).filePath(QStringLiteral("filler"))));
    QVERIFY(ini.UpdateFile());
    QVERIFY(QString::fromUtf8(bytesOf(QStringLiteral("config.ini"))).contains(u"安赛龙"));
}

void TestFullDisk::session_fullDisk_failedSaveSaidAndFileKept_data()
{
    QTest::addColumn<QList<Command>>("commands");
    // The rally file alone: the game in play would not survive a crash.
    QTest::newRow("a point in play") << QList<Command>{Command::APoint};
    QTest::newRow("a reset") << QList<Command>{Command::APoint, Command::Reset};
    QList<Command> game(21, Command::APoint);
    game << Command::NextGame;
    QTest::newRow("a recorded game") << game;
    QList<Command> match = game + game;
    QTest::newRow("the deciding game") << match;
}

void TestFullDisk::session_fullDisk_failedSaveSaidAndFileKept()
{
    QFETCH(QList<Command>, commands);
    write(QStringLiteral("config.ini"),
          "[SYS]\r\nCourt=3\r\nRestSeconds=0\r\nPauseSeconds=0\r\nname1=石宇奇\r\n"
          "Match_Id=MS-SF-1\r\nDesk_Seq=1781600000000\r\n\r\n");
    write(QStringLiteral("results.jsonl"), "");
    const QByteArray before = bytesOf(QStringLiteral("config.ini"));
    MatchSession session(QDir(m_dir).filePath(QStringLiteral("config.ini")));
    fill();
    QSignalSpy saved(&session, &MatchSession::saved);
    QSignalSpy logged(&session, &MatchSession::resultLogged);
    for (const Command c : commands)
        session.run(c);
    QTRY_VERIFY(!saved.isEmpty()); // the rally file is written once the board is painted
    QCOMPARE(saved.last().at(0).toBool(), false);
    QVERIFY(!session.store().fileError().isEmpty());
    QCOMPARE(bytesOf(QStringLiteral("config.ini")), before);
    QCOMPARE(bytesOf(QStringLiteral("results.jsonl")), QByteArray());
    QCOMPARE(logged.size(), 0); // nothing published that is not on the disk
    // Room again: the next save writes the match, and the result that waited.
    QVERIFY(QFile::remove(QDir(m_dir).filePath(QStringLiteral("filler"))));
    QVERIFY(session.SaveMatch());
    QCOMPARE(MatchSession(session.store().fileName()).state().gamesA, session.state().gamesA);
    QCOMPARE(logged.size(), session.match().matchDecided() ? 1 : 0);
}

void TestFullDisk::resultsLog_fullDisk_logKept()
{
    const QString path = QDir(m_dir).filePath(QStringLiteral("results.jsonl"));
    ResultsLog log(path);
    QVERIFY(log.append({{"id", "M1"}, {"winner", "A"}}));
    const QByteArray before = bytesOf(QStringLiteral("results.jsonl"));
    fill();
    // Longer than what is left of the log's last page: part of it would fit.
    QVERIFY(!log.append({{"id", "M2"}, {"pad", QString(16 * 1024, u'x')}}));
    QVERIFY(!log.errorString().isEmpty());
    QCOMPARE(bytesOf(QStringLiteral("results.jsonl")), before);
    QVERIFY(log.latest(QStringLiteral("M2")).isEmpty());
    QVERIFY(QFile::remove(QDir(m_dir).filePath(QStringLiteral("filler"))));
    QVERIFY(log.append({{"id", "M3"}, {"winner", "B"}}));
    QCOMPARE(ResultsLog(path).latest().size(), 2);
}

void TestFullDisk::session_fullAtNextGame_roomAgain_aPointThenACrash_nothingLost()
{
    // 下一局 on a full disk, room again, a point, then a crash: the recorded game, its rallies and
    // the point are all there at the next start.
    write(QStringLiteral("config.ini"), "[SYS]\r\nRestSeconds=0\r\nPauseSeconds=0\r\n\r\n");
    const QString path = QDir(m_dir).filePath(QStringLiteral("config.ini"));
    {
        MatchSession session(path);
        QSignalSpy saved(&session, &MatchSession::saved);
        for (int p = 0; p < 21; ++p)
            session.run(Command::APoint);
        session.waitForRallies();
        fill();
        session.run(Command::NextGame);
        QCOMPARE(saved.last().at(0).toBool(), false);
        QVERIFY(QFile::remove(QDir(m_dir).filePath(QStringLiteral("filler"))));
        session.run(Command::BPoint);
        QTRY_COMPARE(saved.last().at(0).toBool(), true); // said until it landed
        session.waitForRallies();
    } // a crash: no 退出
    MatchSession again(path);
    QCOMPARE(again.match().cur_Game, 2);
    QCOMPARE(again.match().scores[1][1], 21);
    QCOMPARE(int(again.match().gameRallies(1).size()), 21);
    QCOMPARE(again.state().pointsB, 1);
}

void TestFullDisk::session_decidedOnAFullDisk_resultWrittenOnceThereIsRoom()
{
    // The deciding 下一局 on a full disk, and then nothing more on the court: once there is room
    // the match and its result are written all the same, without another command.
    write(QStringLiteral("config.ini"), "[SYS]\r\nCourt=3\r\nRestSeconds=0\r\n\r\n");
    write(QStringLiteral("results.jsonl"), "");
    MatchSession session(QDir(m_dir).filePath(QStringLiteral("config.ini")));
    auto *retry = session.findChild<QTimer *>(QStringLiteral("retry"));
    QVERIFY(retry);
    retry->setInterval(20);
    QSignalSpy logged(&session, &MatchSession::resultLogged);
    for (int game = 0; game < 2; ++game) {
        for (int p = 0; p < 21; ++p)
            session.run(Command::APoint);
        if (game == 1)
            fill();
        session.run(Command::NextGame);
    }
    QVERIFY(session.match().matchDecided());
    QCOMPARE(logged.size(), 0);
    QVERIFY(QFile::remove(QDir(m_dir).filePath(QStringLiteral("filler"))));
    QTRY_COMPARE(logged.size(), 1);
    QVERIFY(!bytesOf(QStringLiteral("results.jsonl")).isEmpty());
    QVERIFY(MatchSession(session.store().fileName()).match().matchDecided());
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
