#include "boardfixture.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "network/brokerlink.h"
#include "network/linkprotocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// The board with the hall's broker set: what the operator sees when it is refused, and that
// nothing a broker or the client process does can hold up the board.
namespace {

// config.ini of a board on court 3 publishing to the broker on this loopback port.
QByteArray court3(quint16 port, const QByteArray &more = {})
{
    return "[SYS]\nCourt=3\nBrokerHost=127.0.0.1\nBrokerPort=" + QByteArray::number(port) + "\n" +
           more;
}

} // namespace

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
    void desk_hostileAssignmentsRefused_boardUnchanged();
    void openBroker_anotherCourtsNext_neverOffered();
    void secondBoard_emptyMatch_neverReplacesTheCourtsMatch();
    void client_keepsTheNewest2000Results();
    void stopped_lastResultStillReachesTheBroker();
    void longLog_newestResultsReachTheBroker_data();
    void longLog_newestResultsReachTheBroker();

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
    // Debian's Mosquitto on a free loopback port with this configuration; 0 if it could not
    // listen. A port another process may take between our choice and the broker's start: the
    // start is tried again on another one rather than trusting a port probed and let go.
    static quint16 startBroker(QProcess &broker, const QTemporaryDir &dir, const QByteArray &conf);
    // A user in the broker's password file (made by mosquitto_passwd, as the README says).
    static bool addUser(const QString &file, const QString &user, const QString &password);
    QTemporaryDir m_scripts;
};

quint16 TestBroker::startBroker(QProcess &broker, const QTemporaryDir &dir, const QByteArray &conf)
{
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        const quint16 candidate = probe.serverPort();
        probe.close();
        QFile file(dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write("listener " + QByteArray::number(candidate) + " 127.0.0.1\n" + conf);
        file.close();
        broker.start(QStringLiteral(MOSQUITTO), {QStringLiteral("-c"), file.fileName()});
        if (!broker.waitForStarted())
            return 0;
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
            return candidate;
        broker.waitForFinished(1000);
    }
    return 0;
}

bool TestBroker::addUser(const QString &file, const QString &user, const QString &password)
{
    QStringList args{QStringLiteral("-b"), file, user, password};
    if (!QFile::exists(file))
        args.prepend(QStringLiteral("-c"));
    // Run as root, Mosquitto reads its files as its own user.
    return QProcess::execute(QStringLiteral("mosquitto_passwd"), args) == 0 &&
           QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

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
        QVERIFY2(Topics::validCourt(court), qPrintable(court));
    for (const QString &court :
         {QString(), QString(33, u'7'), QStringLiteral("a/b"), QStringLiteral("a+b"),
          QStringLiteral("#"), QStringLiteral("3\u0001"), QStringLiteral("3\n")})
        QVERIFY2(!Topics::validCourt(court), qPrintable(court));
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
    QVERIFY(addUser(users, QStringLiteral("court"), QStringLiteral("s3cret")));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    QProcess broker;
    const quint16 port =
        startBroker(broker, dir, "allow_anonymous false\npassword_file " + users.toUtf8() + "\n");
    QVERIFY2(port != 0, "the broker could not listen on any port tried");

    BoardFixture b;
    if (!password.isEmpty()) {
        QFile f(BrokerLink::passwordFile(b.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    b.openShown(court3(port, "BrokerUser=court\n"));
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
    b.openShown(court3(hole.serverPort(), "PauseSeconds=60\nRestSeconds=120\n"));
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
    // The same two, each saying it is alive twice a second all along (the heartbeat alone would
    // never end them): only the bounds do.
    const QByteArray alive = "while :; do echo '{\"pong\":true}'; sleep 0.5; done";
    QTest::newRow("floods its output, answering pings")
        << QByteArray("head -c 400000 </dev/zero | tr '\\0' x; " + alive) << 0;
    QTest::newRow("never reads, answering pings") << alive << 6000;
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
        link->publish(state.toJson());
    }
    // Ended, and a fresh one started after the pause.
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != first && link->processId() != 0, 10000);
    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
}

namespace {

// The desk's tools on the hall's broker, as a desk would run them by hand.
struct Desk
{
    quint16 port;
    QStringList login{QStringLiteral("-u"), QStringLiteral("desk"), QStringLiteral("-P"),
                      QStringLiteral("d3sk")};
    // The address, never "localhost": a bare chroot has no /etc/hosts to find it in.
    QStringList to() const
    {
        return QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                           QString::number(port)} +
               login;
    }

    bool publish(const QString &topic, const QByteArray &payload) const
    {
        QProcess pub;
        pub.start(QStringLiteral("mosquitto_pub"),
                  to() +
                      QStringList{QStringLiteral("-t"), topic, QStringLiteral("-r"),
                                  QStringLiteral("-q"), QStringLiteral("1"),
                                  payload.isEmpty() ? QStringLiteral("-n") : QStringLiteral("-s")});
        pub.write(payload);
        pub.closeWriteChannel();
        const bool ok = pub.waitForFinished(10000) && pub.exitStatus() == QProcess::NormalExit &&
                        pub.exitCode() == 0;
        if (!ok) // what the client said, beside the failed check
            qWarning("mosquitto_pub on %s: exit %d, %s%s", qPrintable(topic), pub.exitCode(),
                     qPrintable(pub.errorString()), pub.readAllStandardError().constData());
        return ok;
    }
    // What the broker keeps on the topic.
    QJsonObject retained(const QString &topic) const
    {
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  to() + QStringList{QStringLiteral("-t"), topic, QStringLiteral("-C"),
                                     QStringLiteral("1"), QStringLiteral("-W"),
                                     QStringLiteral("1")});
        sub.waitForFinished(5000);
        return QJsonDocument::fromJson(sub.readAllStandardOutput()).object();
    }
};

QByteArray assignment(qint64 seq, const QString &playerA = QStringLiteral("石宇奇"),
                      const QString &id = QStringLiteral("MS-SF-1"),
                      const QString &format = QStringLiteral("21"))
{
    QJsonObject o{{"seq", double(seq)},
                  {"id", id},
                  {"num", "37"},
                  {"event", "男子单打"},
                  {"round", "半决赛"},
                  {"A", QJsonObject{{"team", "中国队"}, {"players", QJsonArray{playerA}}}},
                  {"B", QJsonObject{{"team", "丹麦队"}, {"players", QJsonArray{"安赛龙"}}}}};
    QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return bytes.insert(1, "\"format\":" + format.toUtf8() + ',');
}

} // namespace

void TestBroker::desk_hostileAssignmentsRefused_boardUnchanged()
{
    // The hall's broker with the shipped access list: users "3" (the board of court 3) and
    // "desk", made by mosquitto_passwd.
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString users = dir.filePath(QStringLiteral("users"));
    QVERIFY(addUser(users, QStringLiteral("3"), QStringLiteral("c0urt")));
    QVERIFY(addUser(users, QStringLiteral("desk"), QStringLiteral("d3sk")));
    const QString acl = dir.filePath(QStringLiteral("hall.acl"));
    QVERIFY(QFile::copy(QStringLiteral(HALL_ACL), acl));
    QVERIFY(QFile::setPermissions(acl, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QProcess broker;
    const Desk desk{startBroker(broker, dir,
                                "allow_anonymous true\npassword_file " + users.toUtf8() +
                                    "\nacl_file " + acl.toUtf8() + "\n")};
    QVERIFY2(desk.port != 0, "the broker could not listen on any port tried");
    const QString next = QStringLiteral("badminton/courts/3/next");
    const QString reply = QStringLiteral("badminton/courts/3/reply");

    const QByteArray firstIni = court3(desk.port, "BrokerUser=3\n");
    BoardFixture b;
    auto openBoard = [&](const QByteArray &ini) {
        QFile f(BrokerLink::passwordFile(b.path()));
        if (f.open(QIODevice::WriteOnly)) {
            f.write("c0urt\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        b.openShown(ini);
    };
    openBoard(firstIni);
    QTRY_VERIFY(b.app->brokerLink()->isConnected());

    // A valid one, accepted on the board's key.
    QVERIFY(desk.publish(next, assignment(5)));
    QTRY_VERIFY(b.app->desk()->offer());
    QTest::keyClick(b.window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(b.app->session()->settings().name1, QStringLiteral("石宇奇"));
    QTRY_COMPARE(desk.retained(reply).value(QLatin1String("status")).toString(),
                 QStringLiteral("accepted"));

    struct Row
    {
        const char *what;
        QByteArray payload;
        const char *reason;
        qint64 seqEchoed;
    };
    QByteArray fields = "{\"seq\":20";
    for (int i = 0; i < 1000; ++i)
        fields += ",\"f" + QByteArray::number(i) + "\":1";
    fields += '}';
    const Row rows[] = {
        {"over 16 KiB", assignment(11, QString(17000, u'x')), "超过16 KiB", 0},
        {"not JSON", "{\"seq\": 12, \"id\": ", "不是JSON对象", 0},
        {"a name of 65 characters", assignment(13, QString(65, u'张')), "A方无效", 13},
        {"an array", "[1, 2, 3]", "不是JSON对象", 0},
        {"a control character", assignment(14, QStringLiteral("石\u0007宇奇")), "A方无效", 14},
        {"markup in a name", assignment(15, QStringLiteral("<img src=x>")), "A方无效", 15},
        {"an id with /", assignment(16, QStringLiteral("甲"), QStringLiteral("MS/SF")),
         "比赛编号无效", 16},
        {"an id with +", assignment(17, QStringLiteral("甲"), QStringLiteral("MS+1")),
         "比赛编号无效", 17},
        {"the format as text",
         assignment(18, QStringLiteral("甲"), QStringLiteral("MS-1"), QStringLiteral("\"21\"")),
         "赛制无效（21或15）", 18},
        {"1,000 fields", fields, "字段过多", 20},
        {"a stale sequence number", assignment(4), "序号已过时", 4},
    };
    for (const Row &row : rows) {
        QVERIFY2(desk.publish(next, row.payload), row.what);
        // Each row's answer differs from the one before in its reason or its sequence number.
        QJsonObject answer;
        QTRY_VERIFY2(
            (answer = desk.retained(reply),
             answer.value(QLatin1String("reason")).toString() == QString::fromUtf8(row.reason) &&
                 qint64(answer.value(QLatin1String("seq")).toDouble()) == row.seqEchoed),
            row.what);
        QCOMPARE(answer.value(QLatin1String("status")).toString(), QStringLiteral("refused"));
        // Nothing reached the operator; the board shows the match it accepted.
        QVERIFY2(!b.app->desk()->offer(), row.what);
        QCOMPARE(b.app->session()->settings().name1, QStringLiteral("石宇奇"));
        QVERIFY(b.app->brokerLink()->isConnected());
    }

    // Withdrawn before the operator answers: gone from the board.
    QVERIFY(desk.publish(next, assignment(30, QStringLiteral("安洗莹"))));
    QTRY_VERIFY(b.app->desk()->offer());
    QVERIFY(desk.publish(next, {}));
    QTRY_VERIFY(!b.app->desk()->offer());

    // The accepted one, kept by the broker, is not offered again after a restart.
    QVERIFY(desk.publish(next, assignment(5)));
    b.close();
    openBoard({}); // config.ini as the board left it
    QTRY_VERIFY(b.app->brokerLink()->isConnected());
    QTest::qWait(500);
    QVERIFY(!b.app->desk()->offer());
    QCOMPARE(b.app->session()->settings().name1, QStringLiteral("石宇奇"));
    QCOMPARE(b.app->session()->state().match.id, QStringLiteral("MS-SF-1"));
    broker.kill();
    broker.waitForFinished();
}

void TestBroker::openBroker_anotherCourtsNext_neverOffered()
{
    // No access list: only the client's own subscription keeps another court's match away.
    QVERIFY2(!QStringLiteral(MOSQUITTO).isEmpty(), "mosquitto missing; scripts/test installs it");
    QTemporaryDir dir;
    QProcess broker;
    const Desk desk{startBroker(broker, dir, "allow_anonymous true\n"), {}};
    QVERIFY2(desk.port != 0, "the broker could not listen on any port tried");
    BoardFixture b;
    b.openShown(court3(desk.port));
    QTRY_VERIFY_WITH_TIMEOUT(b.app->brokerLink()->isConnected(), 10000);
    for (const char *court : {"4", "33", "3x"})
        QVERIFY(desk.publish(QStringLiteral("badminton/courts/%1/next").arg(QLatin1String(court)),
                             assignment(5)));
    QTest::qWait(1000);
    QVERIFY(!b.app->desk()->offer());
    QVERIFY(desk.publish(QStringLiteral("badminton/courts/3/next"), assignment(6)));
    QTRY_VERIFY(b.app->desk()->offer()); // its own court's, as ever
    broker.kill();
    broker.waitForFinished();
}

void TestBroker::secondBoard_emptyMatch_neverReplacesTheCourtsMatch()
{
    // A second board started on court 3 with an empty match, while court 3 is at 3 : 0: a page
    // that opens at any moment (a subscriber watching every state the broker keeps) never
    // sees the empty match in the court's place, not even before the newcomer has heard of the
    // board already there.
    QTemporaryDir dir;
    QProcess broker;
    const Desk desk{startBroker(broker, dir, "allow_anonymous true\n"), {}};
    QVERIFY2(desk.port != 0, "the broker could not listen on any port tried");
    const QByteArray ini = court3(desk.port);
    BoardFixture first;
    first.openShown(ini);
    QTRY_VERIFY_WITH_TIMEOUT(first.app->brokerLink()->isConnected(), 10000);
    first.trigger("Act_A_inc", 3);
    QTRY_COMPARE(desk.retained(QStringLiteral("badminton/courts/3/state"))
                     .value("points")
                     .toObject()
                     .value("A")
                     .toInt(),
                 3);
    QProcess watch;
    watch.start(QStringLiteral("mosquitto_sub"),
                {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                 QString::number(desk.port), QStringLiteral("-q"), QStringLiteral("1"),
                 QStringLiteral("-t"), QStringLiteral("badminton/courts/3/state")});
    QVERIFY(watch.waitForStarted());
    QTRY_VERIFY(watch.bytesAvailable() > 0 || !watch.readAllStandardOutput().isEmpty());
    BoardFixture second;
    second.openShown(ini);
    QTRY_VERIFY_WITH_TIMEOUT(second.app->brokerLink()->isDuplicate(), 10000);
    QTest::qWait(1000);
    watch.kill();
    watch.waitForFinished();
    const QList<QByteArray> states = watch.readAllStandardOutput().trimmed().split('\n');
    for (const QByteArray &line : states) {
        const QJsonObject points =
            QJsonDocument::fromJson(line).object().value("points").toObject();
        QVERIFY2(points.value("A").toInt() == 3, line.left(200).constData());
    }
    broker.kill();
    broker.waitForFinished();
}

namespace {

// The ids of the results the broker keeps for court 3.
QStringList retainedResults(quint16 port)
{
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"),
              {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
               QString::number(port), QStringLiteral("-t"), QStringLiteral("badminton/results/3/+"),
               QStringLiteral("-v"), QStringLiteral("-W"), QStringLiteral("2")});
    sub.waitForFinished(10000);
    QStringList ids;
    for (const QByteArray &line : sub.readAllStandardOutput().split('\n')) {
        if (line.startsWith("badminton/results/3/"))
            ids << QString::fromUtf8(line.mid(20, line.indexOf(' ') - 20));
    }
    ids.sort();
    return ids;
}

} // namespace

void TestBroker::client_keepsTheNewest2000Results()
{
    // The client keeps what it publishes again on every connect: the newest 2,000 results, the
    // oldest giving way. A broker that restarts without its store gets those back, and no more.
    QTemporaryDir dir;
    QProcess broker;
    const quint16 port =
        startBroker(broker, dir, "allow_anonymous true\nmax_queued_messages 10000\n");
    QVERIFY2(port != 0, "the broker could not listen on any port tried");
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(QStringLiteral(MQTT_PROGRAM), {});
    QVERIFY(client.waitForStarted());
    client.write(QJsonDocument(QJsonObject{{"broker", QJsonObject{{"host", "127.0.0.1"},
                                                                  {"port", port},
                                                                  {"court", "3"},
                                                                  {"board", "k1"}}}})
                     .toJson(QJsonDocument::Compact) +
                 '\n');
    for (int i = 0; i < 2100; ++i)
        client.write(QStringLiteral("{\"result\":{\"id\":\"R%1\",\"court\":\"3\"}}\n")
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(retainedResults(port).size() == 2100, 20000);
    broker.kill();
    broker.waitForFinished();
    broker.start(QStringLiteral(MOSQUITTO), {QStringLiteral("-c"), dir.filePath("mosquitto.conf")});
    QVERIFY(broker.waitForStarted());
    QStringList ids;
    QTRY_VERIFY_WITH_TIMEOUT((ids = retainedResults(port)).size() == 2000, 20000);
    QCOMPARE(ids.first(), QStringLiteral("R0100"));
    QCOMPARE(ids.last(), QStringLiteral("R2099"));
    client.kill();
    client.waitForFinished();
    broker.kill();
    broker.waitForFinished();
}

void TestBroker::stopped_lastResultStillReachesTheBroker()
{
    // The broker's link stopped (设置 cleared, or another court) right after the deciding
    // 下一局: its client is let say goodbye, and the result it was just handed reaches the
    // broker before it leaves by itself.
    QTemporaryDir dir;
    QProcess broker;
    const quint16 port = startBroker(broker, dir, "allow_anonymous true\n");
    QVERIFY2(port != 0, "the broker could not listen on any port tried");
    BoardFixture b;
    b.openShown(court3(port, "RestSeconds=0\nPauseSeconds=0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(b.app->brokerLink()->isConnected(), 10000);
    for (int game = 0; game < 2; ++game) {
        b.trigger("Act_A_inc", 21);
        b.trigger("Action_NextJu");
    }
    b.app->brokerLink()->stop();
    QTest::qWait(Link::kGoodbyeMs + 500); // it leaves on its own, or is killed at the deadline
    QCOMPARE(retainedResults(port).size(), 1);
    broker.kill();
    broker.waitForFinished();
}

void TestBroker::longLog_newestResultsReachTheBroker_data()
{
    QTest::addColumn<int>("logged");   // results in the court's log at start
    QTest::addColumn<int>("padBytes"); // each one's size, near enough
    QTest::addColumn<int>("dropped");  // the oldest, beyond what is kept to send
    QTest::newRow("a season: 2,100 results") << 2100 << 0 << 100;
    QTest::newRow("over 1 MiB of results") << 1500 << 1000 << 0;
}

void TestBroker::longLog_newestResultsReachTheBroker()
{
    QFETCH(int, logged);
    QFETCH(int, padBytes);
    QFETCH(int, dropped);
    QVERIFY2(!QStringLiteral(MOSQUITTO).isEmpty(), "mosquitto missing; scripts/test installs it");
    QTemporaryDir dir;
    QProcess broker;
    const Desk desk{startBroker(broker, dir, "allow_anonymous true\n"), {}};
    QVERIFY2(desk.port != 0, "the broker could not listen on any port tried");

    BoardFixture b;
    {
        QFile log(ResultsLog::beside(b.path()));
        QVERIFY(log.open(QIODevice::WriteOnly));
        const QByteArray pad(padBytes, 'x');
        for (int i = 1; i <= logged; ++i)
            log.write(R"({"id":"M)" + QByteArray::number(i) +
                      R"(","court":"3","games":[[21,0],[21,0]],"winner":"A","pad":")" + pad +
                      "\"}\n");
    }
    b.openShown(court3(desk.port, "RestSeconds=0\nPauseSeconds=0\n"));
    BrokerLink *link = b.app->brokerLink();
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    const qint64 child = link->processId();
    // The newest of the log went first; the console says what was not sent.
    QTRY_COMPARE(desk.retained(QStringLiteral("badminton/results/3/M%1").arg(logged))
                     .value(QLatin1String("id"))
                     .toString(),
                 QStringLiteral("M%1").arg(logged));
    QTRY_VERIFY(link->resultsNote().isEmpty() == (dropped == 0));
    if (dropped > 0)
        QVERIFY2(link->resultsNote().contains(QStringLiteral("较早的 %1 条").arg(dropped)),
                 qPrintable(link->resultsNote()));

    // A match played now reaches the broker.
    for (const char *side : {"Act_A_inc", "Act_A_inc"}) {
        b.trigger(QLatin1String(side), 21);
        b.trigger(QStringLiteral("Action_NextJu"));
    }
    const QString id = b.app->session()->results().latest().constLast().value("id").toString();
    QVERIFY(id.startsWith(QStringLiteral("3-")));
    QTRY_COMPARE(desk.retained(QStringLiteral("badminton/results/3/") + id)
                     .value(QLatin1String("id"))
                     .toString(),
                 id);
    // Every kept result is on the broker, and the child was never killed for a full input.
    QTRY_VERIFY(link->resultsNote().isEmpty() == (dropped == 0));
    QCOMPARE(link->processId(), child);
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"),
              {"-h", "127.0.0.1", "-p", QString::number(desk.port), "-t", "badminton/results/3/+",
               "-W", "3", "-F", "%t"});
    sub.waitForFinished(10000);
    const int expected = std::min(logged, int(Link::kMaxResults)) + 1;
    QCOMPARE(sub.readAllStandardOutput().count('\n'), expected);
    broker.kill();
    broker.waitForFinished();
}

QTEST_MAIN(TestBroker)
#include "tst_broker.moc"
