#include "boardfixture.h"
#include "core/matchsession.h"
#include "network/brokerlink.h"
#include "network/linkprotocol.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// The board with the hall's broker set: what the operator sees when it is refused, and that
// nothing a broker or the client process does can hold up the board.
class TestBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void off_noClientProcess_noMqttLibrary();
    void validCourt_oneTopicLevel();
    void refused_saidOnTheBoard_data();
    void refused_saidOnTheBoard();
    void password_ownerOnly_data();
    void password_ownerOnly();
    void realBroker_userAndPassword_data();
    void realBroker_userAndPassword();
    void blackHoledBroker_boardGoesOn();
    void hostileClient_endedAndStartedAgain_data();
    void hostileClient_endedAndStartedAgain();

private:
    static QString notice(const BoardFixture &b)
    {
        return b.shown(QStringLiteral("lbl_Undo")) ? b.text(QStringLiteral("lbl_Undo")) : QString();
    }
    static bool mapped(const QByteArray &library)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }
    QTemporaryDir m_scripts;
};

void TestBroker::initTestCase()
{
    QVERIFY(m_scripts.isValid());
}

void TestBroker::init()
{
    BrokerLink::setProgram(QStringLiteral(MQTT_PROGRAM));
}

void TestBroker::off_noClientProcess_noMqttLibrary()
{
    BoardFixture b;
    b.openShown("[SYS]\nCourt=3\n"); // a court but no broker: off
    QVERIFY(!b.app->brokerLink());
    b.trigger("Act_A_inc");
    QVERIFY(!b.app->brokerLink());
#ifdef Q_OS_LINUX
    QVERIFY(!mapped("libmosquitto"));
#endif
}

void TestBroker::refused_saidOnTheBoard_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("said");
    QTest::newRow("no court") << QByteArray("BrokerHost=127.0.0.1\n") << "场地名称须为1–32个字符";
    QTest::newRow("a slash would add a topic level")
        << QByteArray("Court=3/state\nBrokerHost=127.0.0.1\n") << "场地名称须为1–32个字符";
    QTest::newRow("a wildcard") << QByteArray("Court=#\nBrokerHost=127.0.0.1\n")
                                << "场地名称须为1–32个字符";
    QTest::newRow("a one-level wildcard")
        << QByteArray("Court=a+b\nBrokerHost=127.0.0.1\n") << "场地名称须为1–32个字符";
    QTest::newRow("33 characters")
        << QByteArray("Court=" + QByteArray(33, '7') + "\nBrokerHost=127.0.0.1\n")
        << "场地名称须为1–32个字符";
    QTest::newRow("port 0") << QByteArray("Court=3\nBrokerHost=127.0.0.1\nBrokerPort=0\n")
                            << "消息服务器端口须在1–65535之间";
    QTest::newRow("port 70000") << QByteArray("Court=3\nBrokerHost=127.0.0.1\nBrokerPort=70000\n")
                                << "消息服务器端口须在1–65535之间";
}

void TestBroker::validCourt_oneTopicLevel()
{
    // What the file cannot carry (a control character) is checked here, beside the rest.
    for (const QString &court : {QStringLiteral("3"), QStringLiteral("中心场"), QString(32, u'7')})
        QVERIFY2(BrokerLink::validCourt(court), qPrintable(court));
    for (const QString &court :
         {QString(), QString(33, u'7'), QStringLiteral("a/b"), QStringLiteral("a+b"),
          QStringLiteral("#"), QStringLiteral("3\u0001"), QStringLiteral("3\n")})
        QVERIFY2(!BrokerLink::validCourt(court), qPrintable(court));
}

void TestBroker::refused_saidOnTheBoard()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, said);
    BoardFixture b;
    b.openShown("[SYS]\n" + keys);
    QVERIFY2(notice(b).contains(said), qPrintable(notice(b)));
    QVERIFY(!b.app->brokerLink() || b.app->brokerLink()->processId() == 0);
    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
}

void TestBroker::password_ownerOnly_data()
{
    QTest::addColumn<int>("permissions"); // -1: no file
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no file: a user without a password") << -1 << true;
    QTest::newRow("owner only (600)") << int(QFile::ReadOwner | QFile::WriteOwner) << true;
    QTest::newRow("group may read (640)")
        << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) << false;
    QTest::newRow("anyone may read (644)")
        << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) << false;
    QTest::newRow("group may write (620)")
        << int(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup) << false;
    QTest::newRow("others may write (602)")
        << int(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther) << false;
}

void TestBroker::password_ownerOnly()
{
    QFETCH(int, permissions);
    QFETCH(bool, accepted);
    BoardFixture b;
    const QString file = BrokerLink::passwordFile(b.path());
    if (permissions >= 0) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("s3cret\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::Permissions(permissions)));
    }
    b.openShown("[SYS]\nCourt=3\nBrokerHost=127.0.0.1\nBrokerPort=1\nBrokerUser=court\n");
    QCOMPARE(b.app->brokerLink() != nullptr, accepted);
    if (accepted) {
        QCOMPARE(b.app->brokerLink()->broker().password,
                 permissions >= 0 ? QStringLiteral("s3cret") : QString());
    } else {
        QVERIFY2(notice(b).contains(QStringLiteral("其他用户可读")), qPrintable(notice(b)));
    }
    // Never in config.ini.
    QVERIFY(!QFile::exists(b.path()) ||
            !b.reread()
                 .readString(QStringLiteral("SYS"), QStringLiteral("BrokerUser"), {})
                 .contains(QStringLiteral("s3cret")));
}

void TestBroker::realBroker_userAndPassword_data()
{
    QTest::addColumn<QByteArray>("password"); // in broker-password.txt, owner only
    QTest::addColumn<bool>("connects");
    QTest::newRow("the right password") << QByteArray("s3cret\n") << true;
    QTest::newRow("a wrong one") << QByteArray("guess\n") << false;
    QTest::newRow("none") << QByteArray() << false;
}

void TestBroker::realBroker_userAndPassword()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, connects);
    const QString mosquitto = QStringLiteral(MOSQUITTO);
    // scripts/test installs it: a missing broker is a failure, not a test left out.
    QVERIFY2(!mosquitto.isEmpty(), "mosquitto missing; scripts/test installs it");
    // Debian's Mosquitto on a free loopback port, taking only the user "court".
    QTemporaryDir dir;
    const QString users = dir.filePath(QStringLiteral("users"));
    QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"),
                               {QStringLiteral("-c"), QStringLiteral("-b"), users,
                                QStringLiteral("court"), QStringLiteral("s3cret")}),
             0);
    // Run as root, Mosquitto reads its files as its own user.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    QVERIFY(QFile::setPermissions(users, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // A port another process may take between our choice and the broker's start: the start is
    // tried again on another one rather than trusting a port probed and let go.
    QProcess broker;
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    quint16 port = 0;
    for (int attempt = 0; attempt < 5 && port == 0; ++attempt) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 candidate = probe.serverPort();
        probe.close();
        QFile conf(dir.filePath(QStringLiteral("mosquitto.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("listener " + QByteArray::number(candidate) +
                   " 127.0.0.1\nallow_anonymous false\n"
                   "password_file " +
                   users.toUtf8() + "\n");
        conf.close();
        broker.start(mosquitto, {QStringLiteral("-c"), conf.fileName()});
        QVERIFY(broker.waitForStarted());
        const bool listening = QTest::qWaitFor(
            [&broker, candidate] {
                if (broker.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, candidate);
                return s.waitForConnected(100);
            },
            10000);
        if (listening && broker.state() == QProcess::Running)
            port = candidate;
        else
            broker.waitForFinished(1000);
    }
    QVERIFY2(port != 0, "the broker could not listen on any port tried");

    BoardFixture b;
    if (!password.isEmpty()) {
        QFile f(BrokerLink::passwordFile(b.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    b.openShown("[SYS]\nCourt=3\nBrokerHost=127.0.0.1\nBrokerUser=court\nBrokerPort=" +
                QByteArray::number(port) + "\n");
    BrokerLink *link = b.app->brokerLink();
    QVERIFY(link);
    if (connects) {
        QTRY_VERIFY(link->isConnected());
    } else {
        QTRY_VERIFY(notice(b).contains(QStringLiteral("用户名或密码不对")));
        QVERIFY(!link->isConnected());
    }
    broker.kill();
    broker.waitForFinished();
}

void TestBroker::blackHoledBroker_boardGoesOn()
{
    // Takes the connection and never says a word.
    QTcpServer hole;
    QVERIFY(hole.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&hole, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *s = hole.nextPendingConnection())
            held.append(s);
    });
    BoardFixture b;
    b.openShown("[SYS]\nPauseSeconds=60\nRestSeconds=120\nCourt=3\nBrokerHost=127.0.0.1\n"
                "BrokerPort=" +
                QByteArray::number(hole.serverPort()) + "\n");
    QVERIFY(b.app->brokerLink());
    QTRY_VERIFY(!held.isEmpty()); // the client process is connected, and waits
    QVERIFY(!b.app->brokerLink()->isConnected());
#ifndef SCOREBOARD_SANITIZED
    // A broker that sends one huge packet meets the client process's own memory bound.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(b.app->brokerLink()->processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray space = limits.readAll();
    QVERIFY2(
        space.contains("Max address space         " + QByteArray::number(Link::kMqttAddressSpace)),
        space.constData());
#endif
    // Keys, the countdown and the file, as without a broker.
    b.trigger("Act_A_inc", 11);
    QCOMPARE(b.text("s1"), QStringLiteral("11"));
    QVERIFY(b.countdownShown());
    b.countdown()->Timer1Timer();
    QCOMPARE(b.countdownNumber(), QStringLiteral("59"));
    b.endCountdown();
    b.trigger("Act_A_inc", 10);
    b.trigger("Action_NextJu");
    QCOMPARE(b.reread().readInteger(QStringLiteral("SYS"), QStringLiteral("Score_Game1A"), -1), 21);
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    qDeleteAll(held);
}

void TestBroker::hostileClient_endedAndStartedAgain_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("states"); // states the board publishes meanwhile
    // A line longer than the board reads from it.
    QTest::newRow("floods its output")
        << QByteArray("yes x | tr -d '\\n' | head -c 400000; sleep 30") << 0;
    // Never reads: what waits for it passes the bound.
    QTest::newRow("never reads") << QByteArray("sleep 30") << 6000;
    // Reads every line and never answers a ping: hung, as a stopped process is.
    QTest::newRow("never answers") << QByteArray("cat >/dev/null") << 0;
}

void TestBroker::hostileClient_endedAndStartedAgain()
{
    QFETCH(QByteArray, script);
    QFETCH(int, states);
    const QString path =
        m_scripts.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script + "\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    BrokerLink::setProgram(path);
    BoardFixture b;
    b.openShown("[SYS]\nCourt=3\nBrokerHost=127.0.0.1\n");
    BrokerLink *link = b.app->brokerLink();
    QVERIFY(link);
    QTRY_VERIFY(link->processId() != 0);
    const qint64 first = link->processId();
    BoardState state = b.window->session()->state();
    for (int i = 0; i < states; ++i) {
        state.matchName = QString(300, QLatin1Char('x')) + QString::number(i);
        link->publish(state);
    }
    // Ended, and a fresh one started after the pause.
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != first && link->processId() != 0, 10000);
    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
}

QTEST_MAIN(TestBroker)
#include "tst_broker.moc"
