#include "boardfixture.h"
#include "core/matchsession.h"
#include "inprocesschild.h"
#include "net/rawclient.h"
#include "network/boundedfront.h"
#include "network/linkprotocol.h"
#include "network/remotechild.h"
#include "network/remotelink.h"
#include "network/remoteprotocol.h"
#include "network/remoteserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <csignal>

namespace {

#ifdef SCOREBOARD_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The next message of this type in what a client got, waiting for it; empty when none came.
QJsonObject nextIn(QList<QJsonObject> &messages, const QString &type)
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

QJsonObject nextOf(RawClient &client, const QString &type)
{
    return nextIn(client.messages, type);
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
    QJsonObject next(const QString &type) { return nextIn(messages, type); }

    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

} // namespace

class TestRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RemoteLink::setProgram(QStringLiteral(REMOTE_PROGRAM)); }
    void init()
    {
        autoAllow = true;
        b = BoardFixture();
        openBoard(b, "PauseSeconds=0\nRestSeconds=0\n");
    }

    void child_saysListeningOnlyOnceItHasThePin();
    void off_byDefault_noServer();
    void state_json_withCors_onlyListedPaths();
    void requestHeads_boundedByteByByte_data();
    void requestHeads_boundedByteByByte();
    void snapshot_atConnect_thenEveryChangeInOrder();
    void command_withPinAndVersion_actsAsTheKey();
    void wrongPin_changesNothing_sixthTryLockedForAMinute();
    void staleVersion_refused_doubleTapScoresOnce();
    void unmaskedFrame_anyPieceOfAMessage_closesTheConnection_data();
    void unmaskedFrame_anyPieceOfAMessage_closesTheConnection();
    void replay_afterTheDoubleTapWindow_takenOnce_data();
    void replay_afterTheDoubleTapWindow_takenOnce();
    void doubleTap_sameCommandWithinHalfASecond_refused_data();
    void doubleTap_sameCommandWithinHalfASecond_refused();
    void refusal_whyAsTheBoardSaysIt_data();
    void refusal_whyAsTheBoardSaysIt();
    void countdownSeconds_reachViewers_leaveTheVersion();
    void heldBackCommand_late_refused_pingAnswered();
    void pinShorterOrLonger_refused_countsAsWrongTry_data();
    void pinShorterOrLonger_refused_countsAsWrongTry();
    void paddedCommand_overFrameLimit_closedNotActedOn();
    void frameLimit_is4096Bytes_data();
    void frameLimit_is4096Bytes();
    void clientKey_oneKeyPerIpv4AndPerIpv6Slash64_data();
    void clientKey_oneKeyPerIpv4AndPerIpv6Slash64();
    void wrongPins_spreadOverMoreThanAMinute_noLock();
    void pinTries_21stWithinOneSecond_refusedAsRate();
    void controllerThatNeverReads_closedAt256KiB();
    void clientLimits_17thControllerSeated_65thViewerClosed();
    void provingRoom_fourAnAddress_aNewcomerAlwaysGetsIn();
    void pin_neverInStateOrFeed();
    void rate_exactly20_thenOneAfter50ms();
    void remoteWindow_keysStillScore_closesAfterFirstPhone();
    void pairing_theWaitEndsEveryWay_data();
    void pairing_theWaitEndsEveryWay();
    void pairing_nineWaiting_theNinthToldToTryLater();
    void housekeeping_phoneWithoutPinAndSilentClientsClosed_data();
    void housekeeping_phoneWithoutPinAndSilentClientsClosed();
    void droppedConnections_countedOut_addressStaysOpen();
    void wrongPinsFromManyAddresses_lockEveryone_newPinClears();
    void pinLock_provenPhoneComesBackWithItsToken();
    void tokens_64Kept_thePhoneAwayLongestProvesAgain();
    void viewersFull_phoneStillGetsIn();
    void process_onlyWithAPort_pinNeverOnItsCommandLineOrEnvironment();
    void process_startsAfterTheBoardsFirstFrame();
    void process_phoneScores_killedServerComesBack();
    void process_clientChurn_countsCoalescedForTheBoard();
    void process_stoppedServer_noticedAndStartedAgain_data();
    void process_stoppedServer_noticedAndStartedAgain();
    void process_killedServer_keepsThePinTries();
    void process_killedAtOnce_keepsTheLockAndTheTokens();
    void process_missing_saidOnTheBoard();
    void hostileFrames_closeTheConnection_data();
    void hostileFrames_closeTheConnection();
    void flood_slowedDown_boardStillAnswers();
    void newPin_dropsControllers();
    void portTaken_serverOff_saysWhy();
    void restart_samePort_clientsComeBack();
    void parser_acceptsOnlyTheProtocol_data();
    void parser_acceptsOnlyTheProtocol();

private:
    // A board with its real link to a server in this process (the server process's own half of
    // the link, without the process), on whatever port is free: the server takes port 0 and says
    // which it got, so no test fails for want of a port it guessed.
    void openBoard(BoardFixture &fixture, const QByteArray &keys)
    {
        inProcess.on();
        fixture.openShown("[SYS]\n" + keys + "RemotePort=" + freePort() + "\n");
        RemoteLink *link = fixture.app->remoteLink();
        QVERIFY(link);
        link->start(0);
        QVERIFY(QTest::qWaitFor([link] { return link->isListening(); }, 10000));
        port = link->port();
        server = inProcess.last()->server();
        QVERIFY(server);
        QTRY_COMPARE(server->pin(), link->pin()); // the link has told its server the PIN
        allowPhones(link);
    }
    // The operator at the board allows every phone that proved the PIN, as soon as it asks
    // (the rows on that question turn autoAllow off).
    void allowPhones(RemoteLink *link)
    {
        QObject::connect(link, &RemoteLink::pairingChanged, link, [this, link] {
            if (autoAllow && !link->waitingPhone().isEmpty())
                link->answerPairing(true);
        });
    }
    // The board with its own server process, on whatever port is free.
    RemoteLink *openWithProcess(BoardFixture &fixture, const QByteArray &keys = {})
    {
        inProcess.off();
        fixture.openShown("[SYS]\n" + keys + "RemotePort=" + freePort() + "\n");
        RemoteLink *link = fixture.app->remoteLink();
        if (!link)
            return nullptr;
        link->start(0);
        if (!QTest::qWaitFor([link] { return link->isListening(); }, 10000))
            return nullptr;
        port = link->port();
        allowPhones(link);
        return link;
    }
    // A phone that has proved the PIN; the version it was last told.
    qint64 logIn(Client &phone)
    {
        const qint64 version = qint64(phone.next("state").value("version").toDouble());
        phone.auth(server->pin());
        if (!phone.next("auth").value("ok").toBool())
            qWarning("the PIN was refused");
        return version;
    }

    InProcessRemotes inProcess; // the process rows start their own with RemoteLink::setProgram
    bool autoAllow = true;
    BoardFixture b;
    quint16 port = 0;
    RemoteServer *server = nullptr;
};

void TestRemote::child_saysListeningOnlyOnceItHasThePin()
{
    // The board shows its address and PIN once the server says it listens; a phone let in
    // before the PIN reached the server had the right PIN refused (the board's lines are read on
    // a thread of their own, which a busy machine may leave waiting).
    QList<QJsonObject> told;
    RemoteChild child([&told](const QJsonObject &m) { told.append(m); });
    auto saidListening = [&told] {
        return std::count_if(told.begin(), told.end(), [](const QJsonObject &m) {
            return m.contains(QLatin1String(Link::kListening));
        });
    };
    QVERIFY(child.start(0));
    QVERIFY(child.server().isListening());
    QCOMPARE(saidListening(), 0);
    child.handle({{QLatin1String(Link::kPin), QStringLiteral("123456")}});
    QCOMPARE(saidListening(), 1);
    child.handle({{QLatin1String(Link::kPin), QStringLiteral("654321")}}); // 更换PIN
    QCOMPARE(saidListening(), 1);
}

void TestRemote::off_byDefault_noServer()
{
    BoardFixture plain;
    plain.open("[SYS]\n");
    QVERIFY(!plain.app->remoteLink());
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
        QVERIFY(page->readAll().contains("<script src=\"/live.js\">"));
    }
    QVERIFY(get(QStringLiteral("/live.js"))->readAll().contains("function openLive"));
    // The desk served by the board: every script it names, at the path it names.
    const QByteArray desk = get(QStringLiteral("/desk"))->readAll();
    for (const char *script :
         {"mqtt.min.js", "hallpage.js", "desk-order.js", "desk-courts.js", "desk-sheet.js"}) {
        QVERIFY2(desk.contains("<script src=\"" + QByteArray(script) + "\">"), script);
        QNetworkReply *js = get(u'/' + QLatin1String(script));
        QCOMPARE(js->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY2(js->readAll().size() > 1000, script);
    }
    for (const char *path : {"/", "/config.ini", "/../config.ini", "/pages/remote.html",
                             "/pages/live.js", "/state/x", "/live", "/control"})
        QCOMPARE(
            get(QLatin1String(path))->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            404);
}

void TestRemote::requestHeads_boundedByteByByte_data()
{
    // A request for /state, cut into pieces that arrive apart; the status line it gets.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("status");
    const auto head = [](const QByteArray &target, const QByteArray &headers) {
        return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
    };
    const QByteArray host = "Host: 127.0.0.1\r\n";
    QByteArray manyLines; // 5.8 KiB of ordinary header lines
    for (int i = 0; i < 100; ++i)
        manyLines += "X-Test-" + QByteArray::number(i) + ": " + QByteArray(48, 'v') + "\r\n";
    const QByteArray big = head("/state", host + manyLines);
    QTest::newRow("5.8 KiB head, one piece") << QList<QByteArray>{big} << QByteArray("200");
    QTest::newRow("the same head in two pieces: each byte counted once")
        << QList<QByteArray>{big.left(3000), big.mid(3000)} << QByteArray("200");
    QTest::newRow("the same head a line at a time") << big.split('\n') << QByteArray("200");
    // "GET /state?" + N + " HTTP/1.1": 2,048 bytes at N = 2,028.
    QTest::newRow("request line of exactly 2 KiB")
        << QList<QByteArray>{head("/state?" + QByteArray(2028, 'q'), host)} << QByteArray("200");
    QTest::newRow("request line a byte over 2 KiB")
        << QList<QByteArray>{head("/state?" + QByteArray(2029, 'q'), host)} << QByteArray("431");
    QTest::newRow("a 3 KiB header line")
        << QList<QByteArray>{head("/state", host + "X-Long: " + QByteArray(3000, 'v') + "\r\n")}
        << QByteArray("200");
    QTest::newRow("a header line over 4 KiB")
        << QList<QByteArray>{head("/state", host + "X-Long: " + QByteArray(4200, 'v') + "\r\n")}
        << QByteArray("431");
    QByteArray tooMany; // short lines, 8.5 KiB in all
    for (int i = 0; i < 850; ++i)
        tooMany += "X: " + QByteArray(5, 'v') + "\r\n";
    QTest::newRow("a head over 8 KiB of short lines")
        << QList<QByteArray>{head("/state", host + tooMany)} << QByteArray("431");
    QTest::newRow("no Host") << QList<QByteArray>{head("/state", {})} << QByteArray("421");
    QTest::newRow("a foreign Host")
        << QList<QByteArray>{head("/state", "Host: evil.example\r\n")} << QByteArray("421");
}

void TestRemote::requestHeads_boundedByteByByte()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, status);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    for (const QByteArray &piece : pieces) {
        if (piece.isEmpty())
            continue;
        socket.write(piece + (pieces.size() > 2 ? "\n" : ""));
        socket.flush();
        QTest::qWait(30); // apart: each its own arrival at the server
    }
    QVERIFY(QTest::qWaitFor(
        [&socket] {
            return socket.canReadLine() || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000));
    const QByteArray line = socket.readLine();
    QVERIFY2(line.startsWith("HTTP/1.1 " + status), line.constData());
}

void TestRemote::snapshot_atConnect_thenEveryChangeInOrder()
{
    Client viewer(port);
    const QJsonObject first = viewer.next("state");
    QVERIFY(!first.isEmpty());
    const qint64 start = qint64(first.value("version").toDouble());
    // Each key its own event, as an operator's are (changes within one go out as one).
    for (int i = 1; i <= 5; ++i) {
        b.trigger("Act_B_inc");
        QCoreApplication::processEvents();
    }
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
    Client other(port, QStringLiteral("/other"));
    QVERIFY(QTest::qWaitFor([&] { return other.closed; }, 5000));
}

void TestRemote::command_withPinAndVersion_actsAsTheKey()
{
    qint64 now = 1000; // taps a second apart, as an umpire's
    server->setClock([&now] { return now += 1000; });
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
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    Client phone(port);
    const qint64 version = logIn(phone);
    phone.command(QStringLiteral("A+1"), version);
    QTRY_COMPARE(b.text("s1"), QStringLiteral("1"));
    now += 600; // past the double-tap window: the old version alone refuses it
    phone.command(QStringLiteral("A+1"), version);
    QCOMPARE(phone.next("refused").value("reason").toString(), QStringLiteral("stale"));
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    const QJsonObject current = phone.next("state");
    QCOMPARE(current.value("state").toObject().value("points").toObject().value("A").toInt(), 1);
}

void TestRemote::unmaskedFrame_anyPieceOfAMessage_closesTheConnection_data()
{
    // A message in frames: "F" a frame (first byte, masked or "clear"); "|" a separate write.
    // A client must mask every frame; one unmasked frame anywhere ends the connection.
    QTest::addColumn<QString>("frames");
    QTest::addColumn<bool>("closed");
    QTest::newRow("whole, masked") << "81 masked" << false;
    QTest::newRow("in pieces, every one masked") << "01 masked, 00 masked, 80 masked" << false;
    QTest::newRow("whole, unmasked") << "81 clear" << true;
    QTest::newRow("in pieces, unmasked") << "01 clear, 80 clear" << true;
    QTest::newRow("the continuation unmasked") << "01 masked, 80 clear" << true;
    QTest::newRow("a short continuation unmasked") << "01 masked, 80 clear short" << true;
    QTest::newRow("the continuation unmasked, its header apart")
        << "01 masked, 80 clear apart" << true;
    QTest::newRow("a short continuation unmasked, its header apart")
        << "01 masked, 80 clear short apart" << true;
}

void TestRemote::unmaskedFrame_anyPieceOfAMessage_closesTheConnection()
{
    QFETCH(QString, frames);
    QFETCH(bool, closed);
    RawClient c(port, {});
    QVERIFY(QTest::qWaitFor([&c] { return c.upgraded || c.closed; }, 5000));
    QVERIFY(c.upgraded);
    const QByteArray message = R"({"type":"cmd","cmd":"A+1","version":0})";
    const QStringList parts = frames.split(QStringLiteral(", "));
    // Even pieces, or the last one three bytes long where it is short.
    const bool shortLast = parts.last().contains(QStringLiteral("short"));
    const qsizetype body = shortLast ? message.size() - 3 : message.size();
    const qsizetype ahead = shortLast ? parts.size() - 1 : parts.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringList f = parts[i].split(u' ');
        const bool last = i == parts.size() - 1;
        const qsizetype cut = last ? message.size() - from : body / ahead;
        const QByteArray bytes =
            RawClient::frame(quint8(f[0].toUInt(nullptr, 16)), message.mid(from, cut),
                             f[1] == QLatin1String("masked"));
        from += cut;
        if (f.contains(QStringLiteral("apart"))) {
            c.socket.write(bytes.left(2));
            c.socket.flush();
            QTest::qWait(50); // the header read on an arrival of its own
            c.socket.write(bytes.mid(2));
        } else {
            c.socket.write(bytes);
        }
        c.socket.flush();
    }
    QCOMPARE(from, message.size());
    if (closed) {
        QTRY_VERIFY(c.closed);
        for (const QJsonObject &m : std::as_const(c.messages))
            QVERIFY(m.value("type") != QLatin1String("refused")); // never read as a command
    } else {
        QCOMPARE(nextOf(c, QStringLiteral("refused")).value("reason").toString(),
                 QStringLiteral("pin"));
        QVERIFY(!c.closed);
    }
}

void TestRemote::replay_afterTheDoubleTapWindow_takenOnce_data()
{
    // A command the phone sends again (a retry, a replay) against the version it was made for:
    // whatever it changed, the second is stale, including the notes that move no score.
    QTest::addColumn<QString>("command");
    QTest::newRow("a point") << "A+1";
    QTest::newRow("a note") << "note:shuttle";
    QTest::newRow("a card") << "warning:B1";
}

void TestRemote::replay_afterTheDoubleTapWindow_takenOnce()
{
    QFETCH(QString, command);
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    Client phone(port);
    const qint64 version = logIn(phone);
    const Match &m = b.window->session()->match();
    auto changes = [&m] { return m.S_A + int(m.notes.size()) + int(m.cards.size()); };
    // Once first: from then on undo stands in the state already, and only the command's own
    // change can move the version.
    phone.command(command, version);
    QTRY_COMPARE(changes(), 1);
    now += 600;
    const qint64 after = qint64(phone.next("state").value("version").toDouble());
    phone.command(command, after);
    QTRY_COMPARE(changes(), 2);
    now += 600;
    phone.command(command, after);
    QCOMPARE(phone.next("refused").value("reason").toString(), QStringLiteral("stale"));
    QCOMPARE(changes(), 2);
}

void TestRemote::refusal_whyAsTheBoardSaysIt_data()
{
    // The phone hears why, from the reasons the board publishes with its state.
    QTest::addColumn<int>("pointsA"); // after `games` games won by A at 21 : 0
    QTest::addColumn<int>("games");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reason");
    QTest::newRow("下一局 before the game is won") << 3 << 0 << "next"
                                                   << "gameNotOver";
    QTest::newRow("a point between the games") << 21 << 0 << "B+1"
                                               << "gameOver";
    QTest::newRow("the serve between the games") << 21 << 0 << "serve"
                                                 << "gameOver";
    QTest::newRow("a walkover once play began") << 1 << 0 << "walkover:A"
                                                << "started";
    QTest::newRow("no match once play began") << 1 << 0 << "noMatch"
                                              << "started";
    QTest::newRow("a point taken back at 0") << 0 << 0 << "B-1"
                                             << "nothing";
    QTest::newRow("anything once the match is decided") << 0 << 2 << "A+1"
                                                        << "matchOver";
}

void TestRemote::refusal_whyAsTheBoardSaysIt()
{
    QFETCH(int, pointsA);
    QFETCH(int, games);
    QFETCH(QString, command);
    QFETCH(QString, reason);
    for (int g = 0; g < games; ++g) {
        b.trigger("Act_A_inc", 21);
        b.trigger("Action_NextJu");
    }
    if (pointsA > 0)
        b.trigger("Act_A_inc", pointsA);
    Client phone(port);
    const qint64 version = logIn(phone);
    phone.command(command, version);
    QCOMPARE(phone.next("refused").value("reason").toString(), reason);
}

void TestRemote::doubleTap_sameCommandWithinHalfASecond_refused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QString>("refusal"); // empty: the second runs too
    QTest::newRow("+1 twice at 150 ms") << "A+1"
                                        << "A+1" << 150 << "double";
    QTest::newRow("+1 twice at 499 ms") << "A+1"
                                        << "A+1" << 499 << "double";
    QTest::newRow("+1 twice at 500 ms") << "A+1"
                                        << "A+1" << 500 << "";
    QTest::newRow("undo twice at 250 ms") << "undo"
                                          << "undo" << 250 << "double";
    QTest::newRow("+1 then serve at 100 ms") << "A+1"
                                             << "serve" << 100 << "";
    QTest::newRow("A+1 then B+1 at 100 ms") << "A+1"
                                            << "B+1" << 100 << "";
}

void TestRemote::doubleTap_sameCommandWithinHalfASecond_refused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, gapMs);
    QFETCH(QString, refusal);
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    b.trigger("Act_A_inc", 3);
    b.trigger("Act_B_inc", 2); // something to undo
    Client phone(port);
    qint64 version = logIn(phone);
    phone.command(first, version);
    version = qint64(phone.next("state").value("version").toDouble()); // the page's answer
    auto board = [this] {
        return b.text("s1") + b.text("s2") +
               (b.shown("Light1") ? QLatin1Char('A') : QLatin1Char('B'));
    };
    const QString afterFirst = board();
    now += gapMs;
    phone.command(second, version);
    if (refusal.isEmpty()) {
        QTRY_VERIFY(board() != afterFirst);
    } else {
        QCOMPARE(phone.next("refused").value("reason").toString(), refusal);
        QCOMPARE(board(), afterFirst);
    }
}

void TestRemote::countdownSeconds_reachViewers_leaveTheVersion()
{
    BoardFixture counting;
    openBoard(counting, "PauseSeconds=60\n");
    counting.trigger("Act_A_inc", 10);
    Client phone(port);
    const qint64 version = logIn(phone);
    phone.command(QStringLiteral("A+1"), version); // the 11th: the technical pause
    const QJsonObject paused = phone.next("state");
    QVERIFY(counting.countdownShown());
    const qint64 atPause = qint64(paused.value("version").toDouble());
    QVERIFY(atPause > version);
    counting.countdown()->Timer1Timer();
    const QJsonObject tick = phone.next("state");
    const QJsonObject countdown = tick.value("state").toObject().value("countdown").toObject();
    QCOMPARE(countdown.value("seconds").toInt(), 59);
    QCOMPARE(qint64(tick.value("version").toDouble()), atPause);
    // A tap made before that second passed still counts.
    phone.command(QStringLiteral("B+1"), atPause);
    QTRY_COMPARE(counting.text("s2"), QStringLiteral("1"));
}

void TestRemote::heldBackCommand_late_refused_pingAnswered()
{
    qint64 now = 10000;
    server->setClock([&now] { return now; });
    Client phone(port);
    const qint64 version = logIn(phone);
    phone.send({{"type", "ping"}});
    const QJsonObject pong = phone.next("pong");
    QCOMPARE(qint64(pong.value("t").toDouble()), now);
    // Sent 1.6 s ago by the server's clock: the page has given up on it.
    phone.send({{"type", "cmd"},
                {"cmd", "A+1"},
                {"version", double(version)},
                {"at", double(now - 1600)}});
    QCOMPARE(phone.next("refused").value("reason").toString(), QStringLiteral("late"));
    phone.send(
        {{"type", "cmd"}, {"cmd", "A+1"}, {"version", double(version)}, {"at", double(now - 200)}});
    QTRY_COMPARE(b.text("s1"), QStringLiteral("1"));
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
}

void TestRemote::pinShorterOrLonger_refused_countsAsWrongTry_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << 0;
    QTest::newRow("first digit") << 1;
    QTest::newRow("PIN and one more digit") << 2;
    QTest::newRow("PIN without its last digit") << 3;
}

void TestRemote::pinShorterOrLonger_refused_countsAsWrongTry()
{
    QFETCH(int, kind);
    const QString pin = server->pin();
    const QString tries[] = {QString(), pin.left(1), pin + QLatin1Char('0'), pin.chopped(1)};
    Client phone(port);
    phone.next("state");
    for (int i = 0; i < RemoteServer::kWrongPinsAllowed; ++i) {
        phone.auth(tries[kind]);
        QVERIFY(!phone.next("auth").value("ok").toBool());
    }
    QCOMPARE(server->controllerCount(), 0);
    phone.auth(pin); // five wrong tries: locked, even for the right PIN
    QCOMPARE(phone.next("auth").value("reason").toString(), QStringLiteral("locked"));
}

void TestRemote::paddedCommand_overFrameLimit_closedNotActedOn()
{
    Client phone(port);
    const qint64 version = logIn(phone);
    QJsonObject command{{"type", "cmd"}, {"cmd", "A+1"}, {"version", double(version)}};
    command.insert("pad", QString(RemoteServer::kMaxFrame, QLatin1Char(' ')));
    phone.send(command); // well formed, a little over the limit
    QVERIFY(QTest::qWaitFor([&] { return phone.closed; }, 5000));
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(server->controllerCount(), 0);
}

void TestRemote::clientLimits_17thControllerSeated_65thViewerClosed()
{
    QCOMPARE(RemoteServer::kMaxControllers, 16);
    QCOMPARE(RemoteServer::kMaxViewers, 64);
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    // From several addresses: one address has at most 16 connections of its own.
    auto from = [this](int host, const QByteArray &path = "/live") {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.0.%1").arg(host);
        o.path = path;
        auto c = std::make_unique<RawClient>(port, o);
        if (!QTest::qWaitFor([&c] { return c->upgraded || c->closed; }, 5000))
            qWarning("no answer to the handshake");
        return c;
    };
    std::vector<std::unique_ptr<RawClient>> phones;
    for (int i = 0; i < RemoteServer::kMaxControllers; ++i) {
        now += 10;
        phones.push_back(from(10 + i / 4));
        phones.back()->send({{"type", "auth"}, {"pin", server->pin()}});
        QVERIFY(nextOf(*phones.back(), "auth").value("ok").toBool());
    }
    QCOMPARE(server->controllerCount(), RemoteServer::kMaxControllers);
    // The first phone scores later on: the second is now the one idle longest.
    now += 1000;
    const double version = server->version();
    phones[0]->send({{"type", "cmd"}, {"cmd", "A+1"}, {"version", version}});
    QTRY_COMPARE(b.text("s1"), QStringLiteral("1"));

    // A 17th phone with the PIN is seated: the one idle longest makes room.
    now += 10;
    auto extra = from(20, "/control");
    extra->send({{"type", "auth"}, {"pin", server->pin()}});
    const QJsonObject seated = nextOf(*extra, "auth");
    QVERIFY(seated.value("ok").toBool());
    QTRY_VERIFY(phones[1]->closed);
    QVERIFY(!phones[0]->closed && !phones[2]->closed);
    QCOMPARE(server->controllerCount(), RemoteServer::kMaxControllers);
    QVERIFY(server->refusedCount() >= 1);
    // The same phone back with its token on a new channel: its own old channel gives way.
    auto again = from(21, "/control");
    again->send({{"type", "auth"}, {"token", seated.value("token")}});
    QVERIFY(nextOf(*again, "auth").value("ok").toBool());
    QTRY_VERIFY(extra->closed);
    QCOMPARE(server->controllerCount(), RemoteServer::kMaxControllers);
    QVERIFY(!phones[0]->closed && !phones[2]->closed);
    phones.clear();
    extra.reset();
    again.reset();
    QTRY_COMPARE(server->controllerCount(), 0);
    QTRY_COMPARE(server->viewerCount(), 0);

    std::vector<std::unique_ptr<RawClient>> viewers;
    for (int i = 0; server->viewerCount() < RemoteServer::kMaxViewers; ++i) {
        viewers.push_back(from(30 + i / 8));
        QVERIFY(viewers.back()->upgraded);
        QTRY_VERIFY(!viewers.back()->messages.isEmpty());
    }
    auto tooMany = from(60);
    QTRY_VERIFY(tooMany->closed);
    QCOMPARE(server->viewerCount(), RemoteServer::kMaxViewers);
    QVERIFY(!viewers.back()->closed);
}

void TestRemote::pin_neverInStateOrFeed()
{
    const QString pin = server->pin();
    Client phone(port);
    logIn(phone);
    b.trigger("Act_A_inc");
    QNetworkAccessManager net;
    QNetworkReply *reply =
        net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/state").arg(port))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    const QByteArray state = reply->readAll();
    delete reply;
    QVERIFY(state.contains("points"));
    QVERIFY(!state.contains(pin.toLatin1()));
    QVERIFY(!state.toLower().contains("pin"));
    phone.send({{"type", "ping"}});
    phone.next("pong");
    Client viewer(port);
    viewer.next("state");
    for (const QList<QJsonObject> &all : {phone.messages, viewer.messages}) {
        for (const QJsonObject &m : all) {
            const QByteArray bytes = QJsonDocument(m).toJson(QJsonDocument::Compact);
            QVERIFY2(!bytes.contains(pin.toLatin1()) && !bytes.toLower().contains("\"pin"),
                     bytes.constData());
        }
    }
}

void TestRemote::frameLimit_is4096Bytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("closed");
    QTest::newRow("4,096 bytes") << 4096 << false;
    QTest::newRow("4,097 bytes") << 4097 << true;
}

void TestRemote::frameLimit_is4096Bytes()
{
    // A well-formed command padded to the byte: the number itself is pinned, not the constant.
    QFETCH(int, size);
    QFETCH(bool, closed);
    Client phone(port);
    const qint64 version = logIn(phone);
    QJsonObject command{
        {"type", "cmd"}, {"cmd", "serve"}, {"version", double(version)}, {"pad", ""}};
    const qsizetype bare = QJsonDocument(command).toJson(QJsonDocument::Compact).size();
    command.insert("pad", QString(size - bare, QLatin1Char(' ')));
    QCOMPARE(QJsonDocument(command).toJson(QJsonDocument::Compact).size(), qsizetype(size));
    phone.send(command);
    if (closed) {
        QVERIFY(QTest::qWaitFor([&] { return phone.closed; }, 5000));
        QVERIFY(b.shown("Light1")); // the serve did not move
    } else {
        QTRY_VERIFY(b.shown("Light2"));
        QVERIFY(!phone.closed);
    }
}

void TestRemote::clientKey_oneKeyPerIpv4AndPerIpv6Slash64_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("one IPv4 address") << "192.168.1.7"
                                      << "192.168.1.7" << true;
    QTest::newRow("two IPv4 addresses") << "192.168.1.7"
                                        << "192.168.1.8" << false;
    QTest::newRow("IPv4 and its mapped IPv6") << "192.168.1.7"
                                              << "::ffff:192.168.1.7" << true;
    QTest::newRow("one /64, other hosts") << "2001:db8:1:2::1"
                                          << "2001:db8:1:2:ffff:ffff:ffff:ffff" << true;
    QTest::newRow("neighbouring /64s") << "2001:db8:1:2::1"
                                       << "2001:db8:1:3::1" << false;
    QTest::newRow("one address written two ways") << "2001:db8:1:2::1"
                                                  << "2001:db8:1:2:0:0:0:1" << true;
    QTest::newRow("differ in the 64th bit") << "2001:db8:0:0::1"
                                            << "2001:db8:0:1::1" << false;
    QTest::newRow("loopbacks") << "::1"
                               << "::2" << true;
}

void TestRemote::clientKey_oneKeyPerIpv4AndPerIpv6Slash64()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(clientKey(QHostAddress(first)) == clientKey(QHostAddress(second)), same);
}

void TestRemote::wrongPins_spreadOverMoreThanAMinute_noLock()
{
    // Ten wrong PINs, one every seven seconds from ten addresses: never ten within a minute.
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    const QString wrong = server->pin() == QLatin1String("000000") ? QStringLiteral("000001")
                                                                   : QStringLiteral("000000");
    std::vector<std::unique_ptr<RawClient>> guessers;
    for (int i = 0; i < RemoteServer::kWrongPinsPerMinute; ++i) {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.3.%1").arg(1 + i);
        o.path = "/control";
        guessers.push_back(std::make_unique<RawClient>(port, o));
        RawClient &c = *guessers.back();
        QVERIFY(QTest::qWaitFor([&c] { return c.upgraded; }, 5000));
        c.send({{"type", "auth"}, {"pin", wrong}});
        QCOMPARE(nextOf(c, "auth").value("reason").toString(), QStringLiteral("pin"));
        now += 7000;
    }
    QVERIFY(!server->pinLocked());
}

void TestRemote::pinTries_21stWithinOneSecond_refusedAsRate()
{
    qint64 now = 5000; // frozen: the bucket does not refill
    server->setClock([&now] { return now; });
    RawClient::Options o;
    o.path = "/control";
    RawClient c(port, o);
    QVERIFY(QTest::qWaitFor([&c] { return c.upgraded; }, 5000));
    // Wrong PINs from one address lock it after five; the rate comes first for the 21st.
    QStringList reasons;
    for (int i = 0; i < RemoteServer::kCommandsPerSecond + 1; ++i) {
        c.send({{"type", "auth"}, {"pin", QStringLiteral("99999%1").arg(i % 10)}});
        reasons << nextOf(c, "auth").value("reason").toString();
    }
    QCOMPARE(reasons.last(), QStringLiteral("rate"));
    QCOMPARE(reasons.count(QStringLiteral("rate")), 1);
}

void TestRemote::controllerThatNeverReads_closedAt256KiB()
{
    // A proven phone that stops reading: once 256 KiB of states wait for it, it is closed.
    RawClient::Options o;
    o.path = "/control";
    o.reads = false;
    RawClient deaf(port, o);
    QVERIFY(QTest::qWaitFor([&deaf] { return deaf.upgraded; }, 5000));
    deaf.send({{"type", "auth"}, {"pin", server->pin()}});
    QTRY_COMPARE(server->controllerCount(), 1);
    const QString padding(8000, u'x');
    qint64 sent = 0;
    for (int i = 0; i < 3000 && server->controllerCount() > 0; ++i) {
        server->publish({{QStringLiteral("matchName"), padding + QString::number(i)}});
        sent += padding.size();
        QCoreApplication::processEvents();
    }
    QCOMPARE(server->controllerCount(), 0);
    // Closed near the bound: after what the kernel holds, not after megabytes more.
    QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QString::number(sent)));
}

void TestRemote::rate_exactly20_thenOneAfter50ms()
{
    qint64 now = 5000; // frozen: nothing here depends on real time
    server->setClock([&now] { return now; });
    Client phone(port);
    const qint64 version = logIn(phone);
    now += 1000; // the PIN try took from the same bucket: full again
    auto rateRefusals = [&phone](int commands) {
        int rate = 0;
        for (int i = 0; i < commands; ++i) {
            const QJsonObject m = phone.next("refused");
            rate += m.value("reason") == QLatin1String("rate");
        }
        return rate;
    };
    // Against an old version, so that every command is answered by a refusal: 20 pass the rate.
    for (int i = 0; i < RemoteServer::kCommandsPerSecond + 1; ++i)
        phone.command(QStringLiteral("serve"), version + 1000);
    QCOMPARE(rateRefusals(RemoteServer::kCommandsPerSecond + 1), 1);
    now += 1000 / RemoteServer::kCommandsPerSecond;
    phone.command(QStringLiteral("serve"), version + 1000);
    phone.command(QStringLiteral("serve"), version + 1000);
    QCOMPARE(rateRefusals(2), 1);
}

void TestRemote::remoteWindow_keysStillScore_closesAfterFirstPhone()
{
    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    autoAllow = false; // the operator answers here
    board.trigger("Action_remote");
    auto *window = board.get<QWidget>("frm_remote");
    QVERIFY(window->isVisible());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The board's shortcuts, while the window has the keyboard.
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(board.text("s2"), QStringLiteral("1"));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(board.text("s2"), QStringLiteral("0"));
    QVERIFY(window->isVisible());

    // The PIN and its code leave the hall's TV by themselves after 30 s.
    auto *closing = board.window->findChild<QTimer *>(QStringLiteral("remoteClose"));
    QVERIFY(closing);
    QVERIFY(closing->isActive());
    QVERIFY(closing->remainingTime() > 25000);
    Client viewer(port); // watching is no reason to close it sooner
    viewer.next("state");
    QTest::qWait(150);
    QVERIFY(closing->remainingTime() > 25000);

    // A new phone with the right PIN waits for the operator; the window goes at once.
    Client phone(port, QStringLiteral("/control"));
    const qint64 version = qint64(phone.next("state").value("version").toDouble());
    phone.auth(link->pin());
    QVERIFY(!phone.next("pairing").isEmpty());
    Label *asked = board.label("lbl_Phone");
    QTRY_VERIFY(asked->isVisible());
    QVERIFY(asked->text().contains(QStringLiteral("127.0.0.1")));
    QVERIFY(asked->text().contains(QStringLiteral("Enter 允许")));
    QVERIFY(closing->remainingTime() < 4000); // 3 s, a coarse timer's 5 % late
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
    phone.command(QStringLiteral("A+1"), version); // not yet its to give
    QTest::qWait(300);
    QCOMPARE(board.text("s1"), QStringLiteral("0"));
    // Enter at the board allows it.
    board.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(board.window));
    QTest::keyClick(board.window, Qt::Key_Return);
    const QJsonObject allowed = phone.next("auth");
    QVERIFY(allowed.value("ok").toBool());
    QVERIFY(asked->isHidden());
    phone.command(QStringLiteral("A+1"), version);
    QTRY_COMPARE(board.text("s1"), QStringLiteral("1"));

    // Another phone, refused with Esc: told so and closed; its PIN earned it nothing.
    Client stranger(port, QStringLiteral("/control"));
    stranger.next("state");
    stranger.auth(link->pin());
    QVERIFY(!stranger.next("pairing").isEmpty());
    QTRY_VERIFY(asked->isVisible());
    QTest::keyClick(board.window, Qt::Key_Escape);
    const QJsonObject refused = stranger.next("auth");
    QVERIFY(!refused.value("ok").toBool());
    QCOMPARE(refused.value("reason").toString(), QStringLiteral("refused"));
    QTRY_VERIFY(stranger.closed);
    QVERIFY(asked->isHidden());
    QVERIFY(!board.get<QAction>("Action_allowPhone")->isEnabled());

    // The phone allowed once comes back with its token, asking nobody.
    Client again(port, QStringLiteral("/control"));
    again.next("state");
    again.send({{"type", "auth"}, {"token", allowed.value("token")}});
    QVERIFY(again.next("auth").value("ok").toBool());
    QVERIFY(asked->isHidden());
}

void TestRemote::pairing_theWaitEndsEveryWay_data()
{
    // How the wait of a phone that proved the PIN ends without the operator's answer.
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("told"); // the phone's last answer, or empty when it is closed
    QTest::newRow("the phone leaves") << "leave" << QString();
    QTest::newRow("nobody answers for a minute") << "timeout" << QString();
    QTest::newRow("更换PIN") << "newPin"
                             << "newPin";
    QTest::newRow("the server restarts") << "restart" << QString();
}

void TestRemote::pairing_theWaitEndsEveryWay()
{
    QFETCH(QString, end);
    QFETCH(QString, told);
    autoAllow = false;
    RemoteLink *link = b.app->remoteLink();
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    const Limits limits = server->limits();
    Client phone(port, QStringLiteral("/control"));
    phone.next("state");
    phone.auth(link->pin());
    QVERIFY(!phone.next("pairing").isEmpty());
    QTRY_COMPARE(link->waitingPhone(), QStringLiteral("127.0.0.1"));
    QVERIFY(b.label("lbl_Phone")->isVisible());
    // Time passing as it does for a phone that answers every ping.
    const auto pass = [&](int ms) {
        for (int step = limits.silentMs / 2; ms > 0; ms -= step) {
            now += std::min(ms, step);
            server->housekeep();
            QTest::qWait(50); // the pongs come back
        }
    };
    // Waiting is no reason to close it at the PIN's deadline.
    pass(limits.pinDeadlineMs + 1);
    QVERIFY(!phone.closed);

    if (end == QLatin1String("leave"))
        phone.socket.close();
    else if (end == QLatin1String("timeout")) {
        pass(limits.pairWaitMs - limits.pinDeadlineMs - limits.silentMs);
        QVERIFY(!phone.closed);
        pass(limits.silentMs);
    } else if (end == QLatin1String("newPin"))
        link->newPin();
    else {
        link->stop();
        link->start(port);
        QTRY_VERIFY(link->isListening());
        server = inProcess.last()->server(); // the one before has gone
    }
    QTRY_VERIFY(link->waitingPhone().isEmpty());
    QTRY_VERIFY(b.label("lbl_Phone")->isHidden());
    QVERIFY(!b.action("Action_allowPhone")->isEnabled());
    if (told.isEmpty())
        QTRY_VERIFY(phone.closed);
    else
        QCOMPARE(phone.next("auth").value("reason").toString(), told);
    // Enter now allows nobody.
    QTest::keyClick(b.window, Qt::Key_Return);
    QTest::qWait(100);
    QCOMPARE(server->controllerCount(), 0);
}

void TestRemote::pairing_nineWaiting_theNinthToldToTryLater()
{
    // Eight phones wait at once (four an address, as the PIN's proving room allows); a ninth with
    // the right PIN is told to try later, and the eight are asked in the order they came.
    autoAllow = false;
    RemoteLink *link = b.app->remoteLink();
    std::vector<std::unique_ptr<RawClient>> phones;
    for (int i = 0; i < RemoteServer::kMaxPairings + 1; ++i) {
        RawClient::Options o;
        o.path = "/control";
        o.source = QStringLiteral("127.0.0.%1").arg(2 + i / 4);
        phones.push_back(std::make_unique<RawClient>(port, o));
        QTRY_VERIFY(phones.back()->upgraded);
        phones.back()->send(QJsonDocument(QJsonObject{{"type", "auth"}, {"pin", link->pin()}})
                                .toJson(QJsonDocument::Compact));
        if (i < RemoteServer::kMaxPairings)
            QVERIFY(!nextOf(*phones.back(), QStringLiteral("pairing")).isEmpty());
    }
    const QJsonObject ninth = nextOf(*phones.back(), QStringLiteral("auth"));
    QCOMPARE(ninth.value("reason").toString(), QStringLiteral("busy"));
    QTRY_COMPARE(link->waitingPhone(), QStringLiteral("127.0.0.2"));
    for (int i = 0; i < RemoteServer::kMaxPairings; ++i) {
        QCOMPARE(link->waitingPhone(), QStringLiteral("127.0.0.%1").arg(2 + i / 4));
        link->answerPairing(i % 2 == 0);
        const QJsonObject said = nextOf(*phones[size_t(i)], QStringLiteral("auth"));
        QCOMPARE(said.value("ok").toBool(), i % 2 == 0);
    }
    QVERIFY(link->waitingPhone().isEmpty());
    QTRY_COMPARE(server->controllerCount(), RemoteServer::kMaxPairings / 2);
}

void TestRemote::process_onlyWithAPort_pinNeverOnItsCommandLineOrEnvironment()
{
    BoardFixture plain;
    plain.open("[SYS]\nRemotePort=0\n");
    QVERIFY(!plain.app->remoteLink());

    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    const qint64 pid = link->processId();
    QVERIFY(pid > 0);
    const QByteArray pin = link->pin().toLatin1();
    QCOMPARE(pin.size(), 6);
    for (const char *what : {"cmdline", "environ"}) {
        QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(pin), what);
    }
    // Its own limits: fewer descriptors than the desktop gives the board.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray table = limits.readAll();
    QVERIFY2(table.contains("Max open files            512"), table.constData());
}

void TestRemote::process_clientChurn_countsCoalescedForTheBoard()
{
    // Connections coming and going as fast as one client can: the board hears of the counts a
    // few times a second, not at every connect, and ends with the right ones.
    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    {
        // The server's own bounds, as the code states them.
        QFile limits(QStringLiteral("/proc/%1/limits").arg(link->processId()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QByteArray text = limits.readAll();
        QVERIFY2(text.contains("Max open files            512 "), text.constData());
        if (!kSanitized)
            QVERIFY2(text.contains("Max address space         " +
                                   QByteArray::number(Link::kRemoteAddressSpace)),
                     text.constData());
    }
    board.trigger("Action_remote"); // the remote window open: its QR code stays as drawn
    QSignalSpy told(link, &RemoteLink::clientsChanged);
    // A given number of connections, however long a busy machine takes for them: the counts the
    // board may be told follow the time they took.
    QElapsedTimer churn;
    churn.start();
    int connects = 0;
    while (connects < 40 && churn.elapsed() < 30000) {
        Client c(port);
        if (c.waitConnected())
            ++connects;
    }
    Client stays(port);
    QVERIFY(stays.waitConnected());
    QTRY_COMPARE(link->viewerCount(), 1);
    QTest::qWait(2 * Link::kClientsEveryMs);
    const qint64 seconds = churn.elapsed() / 1000 + 1;
    QVERIFY2(
        told.count() <= seconds * (1000 / Link::kClientsEveryMs) + 2,
        qPrintable(QStringLiteral("%1 connects, %2 counts told").arg(connects).arg(told.count())));
    QCOMPARE(connects, 40);
}

void TestRemote::process_killedServer_keepsThePinTries()
{
    // Four wrong PINs, the server killed, one more: the fifth locks the address as it would have
    // without the crash. A crash of the server is no way to clear the counters.
    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    const QString wrong = link->pin() == QLatin1String("000000") ? QStringLiteral("000001")
                                                                 : QStringLiteral("000000");
    auto tryPin = [this](const QString &pin) {
        Client phone(port, QStringLiteral("/control"));
        if (!phone.waitConnected())
            return QStringLiteral("no connection");
        phone.auth(pin);
        const QJsonObject answer = phone.next("auth");
        return answer.value("ok").toBool() ? QStringLiteral("ok")
                                           : answer.value("reason").toString();
    };
    for (int i = 0; i < RemoteServer::kWrongPinsAllowed - 1; ++i)
        QCOMPARE(tryPin(wrong), QStringLiteral("pin"));
    QTRY_COMPARE(link->wrongPins(), RemoteServer::kWrongPinsAllowed - 1);
    QTest::qWait(2 * Link::kClientsEveryMs); // the counters reach the board
    const qint64 pid = link->processId();
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != pid && link->isListening(), 10000);
    port = link->port();
    QCOMPARE(tryPin(wrong), QStringLiteral("pin"));
    QCOMPARE(tryPin(link->pin()), QStringLiteral("locked"));
    QTRY_COMPARE(link->wrongPins(), RemoteServer::kWrongPinsAllowed);
}

void TestRemote::process_startsAfterTheBoardsFirstFrame()
{
    // Started beside the board, the server would compete with it for the CPU while it starts:
    // it waits for the board's first frame, or a few seconds for a board never painted.
    inProcess.off();
    BoardFixture shown;
    shown.open("[SYS]\nRemotePort=" + freePort() + "\n");
    RemoteLink *link = shown.app->remoteLink();
    QVERIFY(link);
    QTest::qWait(300);
    QVERIFY(!link->isStarted()); // nothing painted yet
    shown.app->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.window));
    QTRY_VERIFY_WITH_TIMEOUT(link->isStarted(), 2000);

    BoardFixture hidden;
    hidden.open("[SYS]\nRemotePort=" + freePort() + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(hidden.app->remoteLink()->isStarted(), 5000);
}

void TestRemote::process_killedAtOnce_keepsTheLockAndTheTokens()
{
    // The server killed the moment a phone has its answer, well within the 250 ms in which
    // client counts are gathered: the lock it has just set and the token it has just given
    // still hold for the next server.
    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    auto tryAuth = [this](const QJsonObject &auth) {
        Client phone(port, QStringLiteral("/control"));
        if (!phone.waitConnected())
            return QStringLiteral("no connection");
        phone.send(auth);
        const QJsonObject answer = phone.next("auth");
        return answer.value("ok").toBool() ? answer.value("token").toString()
                                           : answer.value("reason").toString();
    };
    auto killAtOnce = [&] {
        const qint64 pid = link->processId();
        ::kill(pid_t(pid), SIGKILL);
        if (!QTest::qWaitFor([&] { return link->processId() != pid && link->isListening(); },
                             10000))
            return false;
        port = link->port();
        return true;
    };
    const QString token = tryAuth({{"type", "auth"}, {"pin", link->pin()}});
    QCOMPARE(token.size(), 32);
    QVERIFY(killAtOnce());
    QCOMPARE(tryAuth({{"type", "auth"}, {"token", token}}), token);

    const QString wrong = link->pin() == QLatin1String("000000") ? QStringLiteral("000001")
                                                                 : QStringLiteral("000000");
    for (int i = 0; i < RemoteServer::kWrongPinsAllowed; ++i)
        QCOMPARE(tryAuth({{"type", "auth"}, {"pin", wrong}}), QStringLiteral("pin"));
    QVERIFY(killAtOnce());
    QCOMPARE(tryAuth({{"type", "auth"}, {"pin", link->pin()}}), QStringLiteral("locked"));
    QCOMPARE(tryAuth({{"type", "auth"}, {"token", token}}), token); // the proven phone is in
    // 更换PIN: the old token is worth nothing to the next server either.
    link->newPin();
    QVERIFY(killAtOnce());
    QCOMPARE(tryAuth({{"type", "auth"}, {"token", token}}), QStringLiteral("token"));
}

void TestRemote::process_stoppedServer_noticedAndStartedAgain_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("the figures shipped") << 1.0;
    QTest::newRow("the link's limits at a quarter") << 0.25;
}

void TestRemote::process_stoppedServer_noticedAndStartedAgain()
{
    // SIGSTOP: the process is there, its port open, and nothing answers. The board notices by
    // the heartbeat on the pipe, and a new server serves.
    QFETCH(double, scale);
    BoardFixture board;
    RemoteLink *link = openWithProcess(board);
    QVERIFY(link);
    const Limits limits = Limits().scaled(scale);
    link->childLink()->setLimits(limits);
    const qint64 stopped = link->processId();
    ::kill(pid_t(stopped), SIGSTOP);
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != stopped && link->isListening(),
                             limits.childSilentMs + 10000);
    port = link->port();
    Client viewer(port);
    QVERIFY(viewer.waitConnected());
    QVERIFY(!viewer.next("state").isEmpty());
    ::kill(pid_t(stopped), SIGKILL); // if it is somehow still there
}

void TestRemote::process_phoneScores_killedServerComesBack()
{
    BoardFixture board;
    RemoteLink *link = openWithProcess(board, "PauseSeconds=0\n");
    QVERIFY(link);
    const quint16 fixed = port;
    link->start(fixed); // a port of its own from now on, as a set RemotePort is
    QTRY_VERIFY_WITH_TIMEOUT(link->isListening(), 10000);
    qint64 killed = 0;
    {
        Client phone(fixed);
        const qint64 version = qint64(phone.next("state").value("version").toDouble());
        phone.auth(link->pin());
        QVERIFY(phone.next("auth").value("ok").toBool());
        phone.command(QStringLiteral("A+1"), version);
        QTRY_COMPARE(board.text("s1"), QStringLiteral("1"));
        const QJsonObject after = phone.next("state");
        QCOMPARE(after.value("state").toObject().value("points").toObject().value("A").toInt(), 1);

        killed = link->processId();
        ::kill(pid_t(killed), SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return phone.closed; }, 5000));
    }
    // The board goes on as if nothing happened; the server comes back on the same port. The
    // phone may hear the close before the board hears of the death: until then the link still
    // says the old server listens, so wait for a new one.
    board.trigger("Act_B_inc");
    QCOMPARE(board.text("s2"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != killed && link->isListening(), 10000);
    QCOMPARE(link->port(), fixed);
    // The point scored while it was away reaches the new server after it starts, maybe after a
    // phone that came at once was served: that phone hears it as the next state.
    Client again(fixed);
    auto pointsB = [&again] {
        return again.next("state")
            .value("state")
            .toObject()
            .value("points")
            .toObject()
            .value("B")
            .toInt();
    };
    QVERIFY(pointsB() == 1 || pointsB() == 1);
}

void TestRemote::housekeeping_phoneWithoutPinAndSilentClientsClosed_data()
{
    // The figures shipped, and the same limits scaled as tst_attack's test build of the server
    // scales them.
    QTest::addColumn<double>("scale");
    QTest::newRow("the figures shipped") << 1.0;
    QTest::newRow("every limit at a quarter") << 0.25;
}

void TestRemote::housekeeping_phoneWithoutPinAndSilentClientsClosed()
{
    QFETCH(double, scale);
    if (scale < 1)
        server->setLimits(Limits{}.scaled(scale));
    const Limits limits = server->limits();
    QCOMPARE(limits.pinDeadlineMs, int(RemoteServer::kPinDeadlineMs * scale));
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    Client phone(port, QStringLiteral("/control")); // never proves the PIN
    Client viewer(port);                            // a browser: answers every ping
    RawClient::Options o;
    o.reads = false; // never reads, so never answers a ping
    RawClient deaf(port, o);
    QVERIFY(phone.waitConnected() && viewer.waitConnected());
    QTRY_VERIFY(deaf.upgraded);
    QTRY_COMPARE(server->viewerCount(), 3);

    now += limits.pinDeadlineMs - 1;
    server->housekeep(); // in time still; pings everyone
    QTest::qWait(200);   // the pongs come back
    QCOMPARE(server->viewerCount(), 3);
    now += 2;
    server->housekeep();
    QTRY_VERIFY(phone.closed);
    now += limits.silentMs - limits.pinDeadlineMs + 1;
    server->housekeep();
    QTRY_COMPARE(server->viewerCount(), 1); // the deaf one went; it never reads to notice
    QVERIFY(!viewer.closed);
}

void TestRemote::droppedConnections_countedOut_addressStaysOpen()
{
    // Every connection the server drops leaves the caps at once, however it ends: a full address
    // would otherwise stay locked out for good. Two ways out: phones that never prove the PIN,
    // and viewers that leave their answers unread (dropped with bytes still waiting to go).
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    // The address's whole share: four wait for their PIN, the rest are turned away.
    std::vector<std::unique_ptr<Client>> phones;
    for (int i = 0; i < BoundedFront::kMaxPerAddress; ++i) {
        phones.push_back(std::make_unique<Client>(port, QStringLiteral("/control")));
        if (i < RemoteServer::kMaxProvingPerAddress)
            QVERIFY(phones.back()->waitConnected());
        else
            QTRY_VERIFY(phones.back()->closed);
    }
    QTRY_COMPARE(server->viewerCount(), RemoteServer::kMaxProvingPerAddress);
    now += RemoteServer::kPinDeadlineMs + 1;
    server->housekeep();
    QTRY_COMPARE(server->viewerCount(), 0);

    // Pings flooded by clients that never read: the pongs pile up on the server's side.
    std::vector<std::unique_ptr<RawClient>> deaf;
    RawClient::Options o;
    o.reads = false;
    for (int i = 0; i < BoundedFront::kMaxPerAddress; ++i)
        deaf.push_back(std::make_unique<RawClient>(port, o));
    QTRY_COMPARE(server->viewerCount(), BoundedFront::kMaxPerAddress);
    const QByteArray payload(125, 'p');
    for (int round = 0; round < 200; ++round) {
        for (const auto &d : deaf)
            for (int k = 0; k < 100; ++k)
                d->ping(payload);
        QCoreApplication::processEvents();
    }
    now += RemoteServer::kSilentMs + 1;
    server->housekeep();
    QTRY_COMPARE(server->viewerCount(), 0);
    QTest::qWait(500);

    Client viewer(port);
    QVERIFY(viewer.waitConnected());
    QVERIFY(!viewer.next("state").isEmpty());
    QVERIFY(!viewer.closed);
}

void TestRemote::wrongPinsFromManyAddresses_lockEveryone_newPinClears()
{
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    const QString pin = server->pin();
    const QString wrong =
        pin == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    std::vector<std::unique_ptr<RawClient>> guessers;
    auto guess = [&](int host, const QString &tried) {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.0.%1").arg(host);
        o.path = "/control";
        guessers.push_back(std::make_unique<RawClient>(port, o));
        RawClient &c = *guessers.back();
        if (!QTest::qWaitFor([&c] { return c.upgraded; }, 5000))
            return QJsonObject();
        c.send({{"type", "auth"}, {"pin", tried}});
        return nextOf(c, "auth");
    };
    // One wrong guess from each of ten addresses: no address is locked, but all of them are.
    for (int i = 0; i < RemoteServer::kWrongPinsPerMinute; ++i)
        QCOMPARE(guess(100 + i, wrong).value("reason").toString(), QStringLiteral("pin"));
    QCOMPARE(server->wrongPins(), RemoteServer::kWrongPinsPerMinute);
    QVERIFY(server->pinLocked());
    QCOMPARE(guess(120, pin).value("reason").toString(), QStringLiteral("locked"));
    now += RemoteServer::kLockoutMs - 1;
    QCOMPARE(guess(121, pin).value("reason").toString(), QStringLiteral("locked"));
    // 更换PIN: a fresh start for the new PIN.
    server->setPin(QStringLiteral("123456"));
    QVERIFY(!server->pinLocked());
    QCOMPARE(server->wrongPins(), 0);
    QVERIFY(guess(122, QStringLiteral("123456")).value("ok").toBool());
}

void TestRemote::process_missing_saidOnTheBoard()
{
    inProcess.off();
    RemoteLink::setProgram(QStringLiteral("/nonexistent/scoreboard-remote"));
    BoardFixture board;
    board.openShown("[SYS]\nRemotePort=" + freePort() + "\n");
    RemoteLink::setProgram(QStringLiteral(REMOTE_PROGRAM));
    QTRY_VERIFY(board.shown("lbl_Undo"));
    QVERIFY(board.text("lbl_Undo").contains(QStringLiteral("无法启动远程控制程序")));
    QVERIFY(!board.app->remoteLink()->isListening());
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
    server->setPin(old == QLatin1String("111111") ? QStringLiteral("222222")
                                                  : QStringLiteral("111111"));
    QVERIFY(!phone.next("auth").value("ok").toBool());
    QCOMPARE(server->controllerCount(), 0);
}

void TestRemote::portTaken_serverOff_saysWhy()
{
    // The port held by another program (here, a listener of the test's own).
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    const quint16 taken = holder.serverPort();
    BoardFixture second;
    second.openShown("[SYS]\nRemotePort=" + QByteArray::number(taken) + "\n");
    RemoteLink *link = second.app->remoteLink();
    QVERIFY(link);
    QTRY_COMPARE_WITH_TIMEOUT(link->errorString(), QStringLiteral("端口已被其他程序占用"), 10000);
    QVERIFY(!link->isListening());
    // Said on the board for a few seconds, in Chinese.
    QVERIFY(second.shown("lbl_Undo"));
    QVERIFY(second.text("lbl_Undo").contains(QStringLiteral("端口已被其他程序占用")));
    // Tried again with the back-off: once the other program lets the port go, it serves.
    holder.close();
    QTRY_VERIFY_WITH_TIMEOUT(link->isListening(), 10000);
    QCOMPARE(link->port(), taken);
    BoardFixture privileged;
    privileged.open("[SYS]\nRemotePort=80\n");
    QVERIFY(!privileged.app->remoteLink()->isListening());
    QCOMPARE(privileged.app->remoteLink()->processId(), 0);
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

void TestRemote::pinLock_provenPhoneComesBackWithItsToken()
{
    // The global lock on PIN tries is no off-switch: a phone that proved the PIN reconnects with
    // its token through any lock, until 更换PIN; the lock holds back new PIN tries only.
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    const QString pin = server->pin();
    const QString wrong =
        pin == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    QString token;
    {
        Client phone(port, QStringLiteral("/control"));
        QVERIFY(phone.waitConnected());
        phone.auth(pin);
        token = phone.next("auth").value("token").toString();
        QCOMPARE(token.size(), 32);
    }
    std::vector<std::unique_ptr<RawClient>> clients;
    auto auth = [&](int host, const QJsonObject &message) {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.0.%1").arg(host);
        o.path = "/control";
        clients.push_back(std::make_unique<RawClient>(port, o));
        RawClient &c = *clients.back();
        if (!QTest::qWaitFor([&c] { return c.upgraded; }, 5000))
            return QJsonObject();
        c.send(message);
        return nextOf(c, "auth");
    };
    for (int i = 0; i < RemoteServer::kWrongPinsPerMinute; ++i)
        auth(100 + i, {{"type", "auth"}, {"pin", wrong}});
    QVERIFY(server->pinLocked());
    QCOMPARE(auth(1, {{"type", "auth"}, {"pin", pin}}).value("reason").toString(),
             QStringLiteral("locked")); // the right PIN, but a new try: held back
    const QJsonObject back = auth(1, {{"type", "auth"}, {"token", token}});
    QVERIFY(back.value("ok").toBool());
    QTRY_COMPARE(server->controllerCount(), 1);
    const int wrongPins = server->wrongPins();
    QCOMPARE(auth(2, {{"type", "auth"}, {"token", QString(32, u'0')}}).value("reason").toString(),
             QStringLiteral("token"));
    QCOMPARE(server->wrongPins(), wrongPins); // a stale token is no PIN try
    server->setPin(QStringLiteral("123456"));
    QCOMPARE(auth(1, {{"type", "auth"}, {"token", token}}).value("reason").toString(),
             QStringLiteral("token"));
}

void TestRemote::tokens_64Kept_thePhoneAwayLongestProvesAgain()
{
    // 64 phones proved the PIN; the first comes back now and then. The 65th to prove it takes the
    // place of the phone that has not come back for longest (the second), never of one in use.
    QCOMPARE(RemoteServer::kMaxTokens, 64);
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    auto auth = [&](const QJsonObject &message) {
        now += 100; // within the rate of tries
        Client phone(port, QStringLiteral("/control"));
        if (!phone.waitConnected())
            return QJsonObject();
        phone.send(message);
        return phone.next("auth");
    };
    const auto withPin = QJsonObject{{"type", "auth"}, {"pin", server->pin()}};
    const auto withToken = [](const QString &token) {
        return QJsonObject{{"type", "auth"}, {"token", token}};
    };
    QStringList tokens;
    for (int i = 0; i < RemoteServer::kMaxTokens; ++i) {
        tokens.append(auth(withPin).value("token").toString());
        QCOMPARE(tokens.last().size(), 32);
        if (i % 8 == 7)
            QVERIFY(auth(withToken(tokens.first())).value("ok").toBool());
    }
    const QString newest = auth(withPin).value("token").toString();
    QCOMPARE(auth(withToken(tokens.at(1))).value("reason").toString(), QStringLiteral("token"));
    for (const QString &kept : {tokens.first(), tokens.at(2), tokens.last(), newest})
        QVERIFY(auth(withToken(kept)).value("ok").toBool());
    // A server started again with the board's copy keeps the same order: the next to give way
    // is the fourth phone (the third has just come back).
    const QJsonObject tries = server->pinTries();
    RemoteServer again;
    again.setPin(server->pin());
    again.restorePinTries(tries);
    QCOMPARE(again.pinTries().value("tokens").toArray().first().toString(), tokens.at(3));
}

void TestRemote::viewersFull_phoneStillGetsIn()
{
    // Every viewer's place taken, from four addresses: the phone's channel has room of its own.
    std::vector<std::unique_ptr<RawClient>> viewers;
    for (int i = 0; i < RemoteServer::kMaxViewers; ++i) {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.2.%1").arg(1 + i / BoundedFront::kMaxPerAddress);
        viewers.push_back(std::make_unique<RawClient>(port, o));
    }
    QTRY_COMPARE(server->viewerCount(), RemoteServer::kMaxViewers);
    RawClient::Options o;
    o.source = QStringLiteral("127.0.2.9");
    RawClient extra(port, o);
    QTRY_VERIFY(extra.closed); // the 65th viewer is refused
    Client phone(port, QStringLiteral("/control"));
    QVERIFY(phone.waitConnected());
    phone.auth(server->pin());
    QVERIFY(phone.next("auth").value("ok").toBool());
    QCOMPARE(server->controllerCount(), 1);
}

void TestRemote::provingRoom_fourAnAddress_aNewcomerAlwaysGetsIn()
{
    // Channels that never prove the PIN, from a few addresses, each reopened as soon as it is
    // closed: the umpire's phone, from an address of its own, still gets in and proves it.
    qint64 now = 1000;
    server->setClock([&now] { return now; });
    std::vector<std::unique_ptr<RawClient>> holders;
    auto open = [&](const QString &source) {
        now += 1;
        RawClient::Options o;
        o.source = source;
        o.path = "/control";
        holders.push_back(std::make_unique<RawClient>(port, o));
        RawClient *c = holders.back().get();
        if (!QTest::qWaitFor([c] { return c->upgraded || c->closed; }, 5000))
            qWarning("no answer to the handshake");
        return c;
    };
    auto heldFrom = [&](const QString &source) {
        QTest::qWait(100); // the refused ones closed
        return std::count_if(holders.begin(), holders.end(), [&](const auto &c) {
            return !c->closed && c->socket.localAddress().toString() == source;
        });
    };
    // Sixteen from each of two addresses, as the front allows: four each are let in.
    for (int k = 0; k < 2 * BoundedFront::kMaxPerAddress; ++k)
        open(QStringLiteral("127.0.3.%1").arg(1 + k % 2));
    QCOMPARE(heldFrom(QStringLiteral("127.0.3.1")), RemoteServer::kMaxProvingPerAddress);
    QCOMPARE(heldFrom(QStringLiteral("127.0.3.2")), RemoteServer::kMaxProvingPerAddress);
    QCOMPARE(server->refusedCount(),
             2 * (BoundedFront::kMaxPerAddress - RemoteServer::kMaxProvingPerAddress));
    // Two more addresses fill the room; a fifth from one of them is refused.
    for (int k = 0; k < 2 * RemoteServer::kMaxProvingPerAddress; ++k)
        open(QStringLiteral("127.0.3.%1").arg(3 + k % 2));
    QCOMPARE(heldFrom(QStringLiteral("127.0.3.4")), RemoteServer::kMaxProvingPerAddress);
    RawClient *first = holders.front().get(); // the oldest still held, from 127.0.3.1
    QVERIFY(!first->closed);

    // The phone with the PIN: the oldest channel of an address holding most makes room.
    RawClient *phone = open(QStringLiteral("127.0.3.9"));
    QVERIFY(phone->upgraded);
    QTRY_VERIFY(first->closed);
    phone->send({{"type", "auth"}, {"pin", server->pin()}});
    const QJsonObject in = nextOf(*phone, "auth");
    QVERIFY(in.value("ok").toBool());
    // And a phone back with its token, from yet another address.
    RawClient *back = open(QStringLiteral("127.0.3.10"));
    QVERIFY(back->upgraded && !back->closed);
    back->send({{"type", "auth"}, {"token", in.value("token")}});
    QVERIFY(nextOf(*back, "auth").value("ok").toBool());
    // The room again full of addresses holding four: one holding four gets no more.
    RawClient *fifth = open(QStringLiteral("127.0.3.4"));
    QTRY_VERIFY(fifth->closed);
    QCOMPARE(heldFrom(QStringLiteral("127.0.3.4")), RemoteServer::kMaxProvingPerAddress);
    QCOMPARE(server->controllerCount(), 1); // the phone's first channel gave way to its second
    // The operator sees that connections were turned away.
    b.trigger("Action_remote");
    QTRY_VERIFY(b.get<QLabel>("lbl_clients")
                    ->text()
                    .contains(QStringLiteral("已拒绝连接：%1").arg(server->refusedCount())));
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
    QTest::newRow("token") << QByteArray(
                                  R"({"type":"auth","token":"0123456789abcdef0123456789abcdef"})")
                           << int(T::Auth);
    QTest::newRow("token too short")
        << QByteArray(R"({"type":"auth","token":"0123456789abcdef0123456789abcde"})")
        << int(T::Invalid);
    QTest::newRow("token and PIN")
        << QByteArray(R"({"type":"auth","token":"0123456789abcdef0123456789abcdef","pin":"1"})")
        << int(T::Invalid);
}

void TestRemote::parser_acceptsOnlyTheProtocol()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QCOMPARE(int(RemoteMessage::parse(bytes).type), type);
}

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
