#include "boardfixture.h"
#include "network/remoteprotocol.h"
#include "network/remoteserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A real WebSocket client of the board's live channel.
class Client : public QObject
{
public:
    explicit Client(quint16 port, const QString &path = QStringLiteral("/live"))
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, this,
                         [this](const QString &text) {
                             messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
                         });
        QObject::connect(&socket, &QWebSocket::disconnected, this, [this] { closed = true; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return socket.isValid(); }, 5000);
    }
    void send(const QJsonObject &o)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    void auth(const QString &pin) { send({{"type", "auth"}, {"pin", pin}}); }
    void command(const QString &cmd, qint64 version)
    {
        send({{"type", "cmd"}, {"cmd", cmd}, {"version", double(version)}});
    }
    // The next message of this type, waiting for it; empty when none came.
    QJsonObject next(const QString &type)
    {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                while (!messages.isEmpty()) {
                    const QJsonObject m = messages.takeFirst();
                    if (m.value("type").toString() == type) {
                        found = m;
                        return true;
                    }
                }
                return false;
            },
            5000);
        return found;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

} // namespace

class TestRemote : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        b = BoardFixture();
        port = freePort();
        b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\nRemotePort=" + QByteArray::number(port) +
                    "\n");
        server = b.window->remoteServer();
        QVERIFY(server && server->isListening());
    }

    void off_byDefault_noServer();
    void state_json_withCors_onlyListedPaths();
    void snapshot_atConnect_thenEveryChangeInOrder();
    void command_withPinAndVersion_actsAsTheKey();
    void wrongPin_changesNothing_sixthTryLockedForAMinute();
    void staleVersion_refused_doubleTapScoresOnce();
    void hostileFrames_closeTheConnection_data();
    void hostileFrames_closeTheConnection();
    void flood_slowedDown_boardStillAnswers();
    void newPin_dropsControllers();
    void portTaken_serverOff_saysWhy();
    void restart_samePort_clientsComeBack();
    void parser_acceptsOnlyTheProtocol_data();
    void parser_acceptsOnlyTheProtocol();

private:
    BoardFixture b;
    quint16 port = 0;
    RemoteServer *server = nullptr;
};

void TestRemote::off_byDefault_noServer()
{
    BoardFixture plain;
    plain.open("[SYS]\n");
    QVERIFY(!plain.window->remoteServer());
}

void TestRemote::state_json_withCors_onlyListedPaths()
{
    QNetworkAccessManager net;
    auto get = [&net, this](const QString &path) {
        QNetworkReply *reply = net.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        reply->deleteLater();
        return reply;
    };
    b.trigger("Act_A_inc", 3);
    QNetworkReply *state = get(QStringLiteral("/state"));
    QCOMPARE(state->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(state->rawHeader("Access-Control-Allow-Origin"), QByteArray("*"));
    const QJsonObject s = QJsonDocument::fromJson(state->readAll()).object();
    QCOMPARE(s.value("points").toObject().value("A").toInt(), 3);
    QCOMPARE(s.value("names").toObject().value("B").toString(), QStringLiteral("选手2"));
    QCOMPARE(s.value("serve").toString(), QStringLiteral("A"));
    QCOMPARE(s.value("left").toString(), QStringLiteral("A"));
    QCOMPARE(s.value("game").toInt(), 1);
    QCOMPARE(s.value("format").toInt(), 21);
    QVERIFY(s.contains("countdown"));
    for (const char *path : {"/overlay", "/remote"}) {
        QNetworkReply *page = get(QLatin1String(path));
        QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(page->readAll().contains("<html"));
    }
    for (const char *path :
         {"/", "/config.ini", "/../config.ini", "/pages/remote.html", "/state/x"})
        QCOMPARE(
            get(QLatin1String(path))->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            404);
}

void TestRemote::snapshot_atConnect_thenEveryChangeInOrder()
{
    Client viewer(port);
    const QJsonObject first = viewer.next("state");
    QVERIFY(!first.isEmpty());
    const qint64 start = qint64(first.value("version").toDouble());
    for (int i = 1; i <= 5; ++i)
        b.trigger("Act_B_inc");
    b.trigger("Action_fqq");
    for (int i = 1; i <= 5; ++i) {
        const QJsonObject m = viewer.next("state");
        QCOMPARE(qint64(m.value("version").toDouble()), start + i);
        QCOMPARE(m.value("state").toObject().value("points").toObject().value("B").toInt(), i);
    }
    const QJsonObject serve = viewer.next("state");
    QCOMPARE(serve.value("state").toObject().value("serve").toString(), QStringLiteral("A"));
    QCOMPARE(server->viewerCount(), 1);
    // A client in the same room that is not the live channel gets nothing.
    Client other(port, QStringLiteral("/control"));
    QVERIFY(QTest::qWaitFor([&] { return other.closed; }, 5000));
}

void TestRemote::command_withPinAndVersion_actsAsTheKey()
{
    Client phone(port);
    qint64 version = qint64(phone.next("state").value("version").toDouble());
    phone.auth(server->pin());
    QVERIFY(phone.next("auth").value("ok").toBool());
    QCOMPARE(server->controllerCount(), 1);
    for (int i = 0; i < 21; ++i) {
        phone.command(QStringLiteral("A+1"), version);
        version = qint64(phone.next("state").value("version").toDouble());
    }
    QCOMPARE(b.text("s1"), QStringLiteral("21"));
    phone.command(QStringLiteral("next"), version);
    const QJsonObject recorded = phone.next("state");
    version = qint64(recorded.value("version").toDouble());
    const QJsonObject after = recorded.value("state").toObject();
    QCOMPARE(after.value("finished").toArray().at(0).toObject().value("A").toInt(), 21);
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.reread().readInteger("SYS", "Score_Game1A", 0), 21); // saved as Ctrl+J saves
    // Undo from the phone, through the same history as Ctrl+Z.
    phone.command(QStringLiteral("undo"), version);
    QTRY_COMPARE(b.text("s1"), QStringLiteral("21"));
    QCOMPARE(b.reread().readInteger("SYS", "cur_Game", 0), 1);
}

void TestRemote::wrongPin_changesNothing_sixthTryLockedForAMinute()
{
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    const QString right = server->pin();
    const QString wrong =
        right == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    Client phone(port);
    const qint64 version = qint64(phone.next("state").value("version").toDouble());
    phone.command(QStringLiteral("A+1"), version); // before any PIN
    QCOMPARE(phone.next("refused").value("reason").toString(), QStringLiteral("pin"));
    for (int i = 0; i < 5; ++i) {
        phone.auth(wrong);
        QVERIFY(!phone.next("auth").value("ok").toBool());
    }
    phone.auth(right); // the sixth try, even with the right PIN
    const QJsonObject locked = phone.next("auth");
    QVERIFY(!locked.value("ok").toBool());
    QCOMPARE(locked.value("reason").toString(), QStringLiteral("locked"));
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    now += 59000;
    phone.auth(right);
    QVERIFY(!phone.next("auth").value("ok").toBool());
    now += 1001;
    phone.auth(right);
    QVERIFY(phone.next("auth").value("ok").toBool());
}

void TestRemote::staleVersion_refused_doubleTapScoresOnce()
{
    Client phone(port);
    const qint64 version = qint64(phone.next("state").value("version").toDouble());
    phone.auth(server->pin());
    QVERIFY(phone.next("auth").value("ok").toBool());
    phone.command(QStringLiteral("A+1"), version);
    phone.command(QStringLiteral("A+1"), version); // the second tap of a double tap
    QCOMPARE(phone.next("refused").value("reason").toString(), QStringLiteral("stale"));
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    const QJsonObject current = phone.next("state");
    QCOMPARE(current.value("state").toObject().value("points").toObject().value("A").toInt(), 1);
}

void TestRemote::hostileFrames_closeTheConnection_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("over 4 KiB") << QByteArray(5000, 'x');
    QTest::newRow("garbage") << QByteArray("{\"type\":");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("unknown command")
        << QByteArray("{\"type\":\"cmd\",\"cmd\":\"reset\",\"version\":0}");
    QTest::newRow("unknown type") << QByteArray("{\"type\":\"quit\"}");
}

void TestRemote::hostileFrames_closeTheConnection()
{
    QFETCH(QByteArray, frame);
    Client client(port);
    QVERIFY(client.waitConnected());
    client.socket.sendTextMessage(QString::fromLatin1(frame));
    QVERIFY(QTest::qWaitFor([&] { return client.closed; }, 5000));
    QTRY_COMPARE(server->viewerCount(), 0);
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
}

void TestRemote::flood_slowedDown_boardStillAnswers()
{
    Client phone(port);
    qint64 version = qint64(phone.next("state").value("version").toDouble());
    phone.auth(server->pin());
    QVERIFY(phone.next("auth").value("ok").toBool());
    int ticks = 0;
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(20);
    for (int i = 0; i < 300; ++i) // serve changes, each made against a version it guesses
        phone.command(QStringLiteral("serve"), version + i);
    QTest::qWait(600);
    int rate = 0;
    for (const QJsonObject &m : std::as_const(phone.messages))
        rate += m.value("reason") == QLatin1String("rate");
    QVERIFY2(rate > 200, qPrintable(QString::number(rate)));
    QVERIFY(ticks > 5); // the board went on answering meanwhile
    b.trigger("Act_B_inc");
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
}

void TestRemote::newPin_dropsControllers()
{
    Client phone(port);
    phone.next("state");
    const QString old = server->pin();
    phone.auth(old);
    QVERIFY(phone.next("auth").value("ok").toBool());
    server->newPin();
    QVERIFY(!phone.next("auth").value("ok").toBool());
    QCOMPARE(server->controllerCount(), 0);
    QCOMPARE(server->pin().size(), 6);
}

void TestRemote::portTaken_serverOff_saysWhy()
{
    BoardFixture second;
    second.open("[SYS]\nRemotePort=" + QByteArray::number(port) + "\n");
    QVERIFY(second.window->remoteServer());
    QVERIFY(!second.window->remoteServer()->isListening());
    QVERIFY(!second.window->remoteServer()->errorString().isEmpty());
    BoardFixture privileged;
    privileged.open("[SYS]\nRemotePort=80\n");
    QVERIFY(!privileged.window->remoteServer()->isListening());
}

void TestRemote::restart_samePort_clientsComeBack()
{
    Client before(port);
    QVERIFY(!before.next("state").isEmpty());
    server->stop();
    QVERIFY(QTest::qWaitFor([&] { return before.closed; }, 5000));
    QVERIFY(server->start(port));
    Client after(port);
    QVERIFY(!after.next("state").isEmpty());
}

void TestRemote::parser_acceptsOnlyTheProtocol_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    using T = RemoteMessage::Type;
    QTest::newRow("auth") << QByteArray(R"({"type":"auth","pin":"123456"})") << int(T::Auth);
    QTest::newRow("cmd") << QByteArray(R"({"type":"cmd","cmd":"B-1","version":3})")
                         << int(T::Command);
    QTest::newRow("pin not a string")
        << QByteArray(R"({"type":"auth","pin":123456})") << int(T::Invalid);
    QTest::newRow("version missing")
        << QByteArray(R"({"type":"cmd","cmd":"A+1"})") << int(T::Invalid);
    QTest::newRow("version fraction")
        << QByteArray(R"({"type":"cmd","cmd":"A+1","version":1.5})") << int(T::Invalid);
    QTest::newRow("version negative")
        << QByteArray(R"({"type":"cmd","cmd":"A+1","version":-1})") << int(T::Invalid);
    QTest::newRow("long pin") << QByteArray(R"({"type":"auth","pin":"12345678901234567"})")
                              << int(T::Invalid);
    QTest::newRow("empty") << QByteArray() << int(T::Invalid);
}

void TestRemote::parser_acceptsOnlyTheProtocol()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QCOMPARE(int(RemoteMessage::parse(bytes).type), type);
}

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
