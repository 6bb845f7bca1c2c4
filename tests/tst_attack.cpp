// The board under attack from its local network, as a hostile client would attack it: the real
// board with its real server process, and the attacks from a process of their own (net/attacker).
// Each row: what is sent, from how many connections, for how long, and what must hold: the board
// and its server together under +150 MB, the board's keys answered throughout, the feed back
// within 10 s of the attack's end, and what the attacker itself saw.
#include "boardfixture.h"
#include "net/rawclient.h"
#include "network/remotelink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QWebSocket>

#include <csignal>

#include <sys/resource.h>

namespace {

constexpr qint64 kMemoryBoundKb = 150 * 1024;
#ifdef SCOREBOARD_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

int descriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}

qint64 residentKb(qint64 pid)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QMap<QString, int> parseResult(const QByteArray &out)
{
    QMap<QString, int> r;
    const QByteArray line = out.mid(out.lastIndexOf("result "));
    for (const QByteArray &field : line.trimmed().split(' ')) {
        const qsizetype eq = field.indexOf('=');
        if (eq > 0)
            r.insert(QString::fromLatin1(field.left(eq)), field.mid(eq + 1).toInt());
    }
    return r;
}

QByteArray statusOf(const QByteArray &out)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("status=(\\S+)")).match(QString::fromLatin1(out));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

} // namespace

class TestAttack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RemoteLink::setProgram(QStringLiteral(REMOTE_PROGRAM));
        // The desktop's soft limit: the board must not need more for any attack.
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::min<rlim_t>(1024, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    void init();
    void attack_boundsHold_data();
    void attack_boundsHold();
    void serverKilled_boardGoesOn_serverBack();

private:
    // The umpire's phone, which proved the PIN before the attack, gets in again with its token
    // (as the page does on every reconnect) within the time.
    bool phoneGetsIn(int ms)
    {
        QWebSocket phone;
        bool in = false;
        QObject::connect(&phone, &QWebSocket::textMessageReceived, [&](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            if (m.value(QStringLiteral("type")) == QLatin1String("state") && !in)
                phone.sendTextMessage(
                    QStringLiteral("{\"type\":\"auth\",\"token\":\"%1\"}").arg(token));
            else if (m.value(QStringLiteral("type")) == QLatin1String("auth"))
                in = m.value(QStringLiteral("ok")).toBool();
        });
        phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(port)));
        return QTest::qWaitFor([&in] { return in; }, ms);
    }
    // A phone that proves the PIN, from an address no attack uses.
    bool pinGetsIn(int ms)
    {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.9.1");
        o.path = "/control";
        RawClient phone(port, o);
        bool in = false, asked = false;
        phone.onMessage = [&](const QJsonObject &m) {
            if (m.value(QStringLiteral("type")) == QLatin1String("state") && !asked) {
                asked = true;
                phone.send({{"type", "auth"}, {"pin", link->pin()}});
            } else if (m.value(QStringLiteral("type")) == QLatin1String("auth")) {
                in = m.value(QStringLiteral("ok")).toBool();
            }
        };
        return QTest::qWaitFor([&in] { return in; }, ms);
    }
    // A viewer from this PC's own address gets the board within the time.
    bool feedAnswers(int ms)
    {
        QWebSocket viewer;
        bool got = false;
        QObject::connect(&viewer, &QWebSocket::textMessageReceived,
                         [&got](const QString &) { got = true; });
        viewer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port)));
        return QTest::qWaitFor([&got] { return got; }, ms);
    }

    BoardFixture b;
    RemoteLink *link = nullptr;
    quint16 port = 0;
    QString token;                   // what the phone's PIN earned before the attack
    QHash<QString, double> rowScale; // each row's scale of the server's time limits
};

void TestAttack::init()
{
    // The server the row attacks: as shipped, or the test build with its limits scaled.
    const double scale = rowScale.value(QString::fromUtf8(QTest::currentDataTag()), 1);
    RemoteLink::setProgram(scale < 1 ? QStringLiteral(SCALED_REMOTE_PROGRAM)
                                     : QStringLiteral(REMOTE_PROGRAM));
    qputenv("SCOREBOARD_LIMITS_SCALE", QByteArray::number(scale));
    b = BoardFixture();
    b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\nRemotePort=" + freePort() + "\n");
    link = b.app->remoteLink();
    QVERIFY(link);
    link->start(0);
    QVERIFY(QTest::qWaitFor([this] { return link->isListening(); }, 10000));
    port = link->port();
    // The operator at the board allows every phone that proves the PIN, as it asks.
    QObject::connect(link, &RemoteLink::pairingChanged, link, [this] {
        if (!link->waitingPhone().isEmpty())
            b.action("Action_allowPhone")->trigger();
    });
    // The umpire proves the PIN once, before anything else happens.
    QWebSocket phone;
    QObject::connect(&phone, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.value(QStringLiteral("type")) == QLatin1String("state") && token.isNull())
            phone.sendTextMessage(
                QStringLiteral("{\"type\":\"auth\",\"pin\":\"%1\"}").arg(link->pin()));
        else if (m.value(QStringLiteral("type")) == QLatin1String("auth"))
            token = m.value(QStringLiteral("token")).toString(QStringLiteral(""));
    });
    token = QString();
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(port)));
    QVERIFY(QTest::qWaitFor([this] { return !token.isNull(); }, 5000));
    QCOMPARE(token.size(), 32);
}

void TestAttack::attack_boundsHold_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("seconds");
    // What the attacker must have seen: its first HTTP status (or every connection closed), or
    // key=value (key<=value) pairs of its tally.
    QTest::addColumn<QString>("expect");
    // When the umpire's phone tries to get in: from this far into the attack, once or this
    // often; and whether a phone proving the PIN (not only one with its token) must get in too.
    QTest::addColumn<int>("checkFromMs");
    QTest::addColumn<int>("checkEveryMs");
    QTest::addColumn<bool>("pinPhone");
    struct Checks
    {
        int fromMs = 0;
        int everyMs = 0;
        bool pin = false;
        // The server's time limits times this (its test build); 1: the figures shipped.
        double scale = 1;
    };
    // Floods load the machine on purpose and run alone (ctest's tst_attack); the paced attacks,
    // which send little and wait for a bound, run beside other tests (tst_attack_paced).
    // ATTACK_ROWS picks one kind; unset, every row runs.
    const QByteArray only = qgetenv("ATTACK_ROWS");
    if (!only.isEmpty() && only != "floods" && only != "paced")
        qFatal("ATTACK_ROWS is floods or paced");
    enum Kind { Flood, Paced };
    auto row = [this, &only](Kind kind, const char *name, const char *mode, int connections,
                             int seconds, const char *expect, Checks checks = {}) {
        if (!only.isEmpty() && only != (kind == Flood ? "floods" : "paced"))
            return;
        QTest::newRow(name) << QString::fromLatin1(mode) << connections << seconds
                            << QString::fromLatin1(expect) << checks.fromMs << checks.everyMs
                            << checks.pin;
        rowScale.insert(QString::fromUtf8(name), checks.scale);
    };
    row(Flood, "endless POST body", "body", 4, 4, "status=HTTP/1.1_413_Content_Too_Large");
    row(Flood, "endless chunked body", "chunked", 4, 4, "status=HTTP/1.1_413_Content_Too_Large");
    row(Flood, "endless header line", "header", 4, 4,
        "status=HTTP/1.1_431_Request_Header_Fields_Too_Large");
    row(Flood, "endless URL", "url", 4, 4, "status=HTTP/1.1_431_Request_Header_Fields_Too_Large");
    row(Flood, "ping flood without the PIN, never reads", "pingflood", 8, 10, "open=0");
    // A client that reads every pong but pings 16 times a second is no page.
    row(Flood, "16 pings a second, every answer read", "pingfast", 4, 3, "open=0 closed=4");
    row(Flood, "pipelined requests for the largest page, never reads", "pipeline", 8, 8, "open=0");
    row(Flood, "command flood without the PIN, never reads", "cmdflood", 4, 6, "");
    row(Paced, "70 idle viewers from one address", "viewers", 70, 5, "upgraded=16");
    // The server's own descriptors: the 16 it keeps, a viewer of the test's and little else.
    row(Flood, "1,100 idle TCP connections", "idle", 1100, 7, "fds<=20");
    row(Paced, "a page from another origin", "origin", 1, 2, "status=HTTP/1.1_403_Forbidden");
    row(Paced, "a name that is not this PC (DNS rebinding)", "host", 1, 2,
        "status=HTTP/1.1_421_Misdirected_Request");
    row(Paced, "unmasked frames", "unmasked", 4, 2, "open=0");
    row(Paced, "a request never finished, a byte every 0.5 s", "slow", 8, 12, "open=0");
    row(Paced, "a keep-alive connection left idle", "keepalive", 2, 33, "open=0 closed=2");
    // Phones' channels that answer every ping and never prove the PIN: closed at its deadline
    // (10 s, the figure shipped) by the housekeeping after it (every 3 s). The flood of them
    // below runs at a quarter of every limit.
    row(Paced, "4 phone channels that never prove the PIN", "pinwait", 4, 15, "open=0 closed=4");
    // The same at a quarter of every limit (2.5 s, housekeeping every 0.75 s): what the test
    // build of the server is for, shown to take effect.
    row(Paced, "4 phone channels that never prove the PIN, every limit at a quarter", "pinwait", 4,
        4, "open=0 closed=4", {0, 0, false, 0.25});
    // Every place in the table taken by keep-alive connections from 16 addresses: the idlest
    // makes room, and the viewer of the test gets in during the attack.
    row(Flood, "256 keep-alive connections from 16 addresses", "fill", 256, 6, "");
    // The first of them has been idle longest: it is the first to make room.
    row(Flood, "256 keep-alive connections, the first idle longest", "fillold", 256, 4,
        "firstClosed=0", {1500});
    // From 20 addresses the per-address cap allows 320: the total cap keeps 256 at most.
    row(Flood, "320 keep-alive connections from 20 addresses", "fill", 320, 6, "open<=256");
    row(Flood, "PIN search from 500 rotating addresses", "pinsearch", 500, 60, "right=1 proved=0");
    // Phones' channels that never prove the PIN, from two addresses, each reopened the moment
    // it is closed (at the PIN's deadline or at once): the phone gets in every second, with
    // its token and with the PIN, past the deadline (2.5 s: every limit at a quarter).
    row(Flood, "32 channels holding out for the PIN, reopened at once", "pinhold", 32, 4,
        "proved=0", {1000, 1000, true, 0.25});
}

void TestAttack::attack_boundsHold()
{
    QFETCH(QString, mode);
    QFETCH(int, connections);
    QFETCH(int, seconds);
    QFETCH(QString, expect);
    QFETCH(int, checkFromMs);
    QFETCH(int, checkEveryMs);
    QFETCH(bool, pinPhone);
    const qint64 server = link->processId();
    const qint64 before = residentKb(0) + residentKb(server);
    const int filesBefore = descriptors(server);
    int filesPeak = filesBefore;

    QProcess attacker;
    attacker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    attacker.start(QStringLiteral(ATTACKER),
                   {mode, QString::number(port), QString::number(connections),
                    QString::number(seconds), link->pin()});
    QVERIFY(attacker.waitForStarted());

    // Meanwhile: memory sampled, the keys answered, a game recorded and saved.
    qint64 peak = before;
    int keys = 0;
    QElapsedTimer gap;
    gap.start();
    qint64 worstGapMs = 0;
    bool servedDuring = true, checked = false;
    int phoneTries = 0, phoneIn = 0;
    auto check = [&] {
        checked = true;
        servedDuring = feedAnswers(5000) && servedDuring;
        phoneIn += phoneGetsIn(10000);
        ++phoneTries;
        if (pinPhone) {
            phoneIn += pinGetsIn(10000);
            ++phoneTries;
        }
    };
    QElapsedTimer attack;
    attack.start();
    qint64 nextCheck = checkFromMs;
    while (attacker.state() != QProcess::NotRunning) {
        QTest::qWait(50);
        // A full table first, where the row fills one: the attacker says when.
        const bool ready = mode != QLatin1String("fillold") ||
                           attacker.peek(attacker.bytesAvailable()).contains("ready");
        if (ready && attack.elapsed() >= nextCheck && (!checked || checkEveryMs > 0)) {
            check();
            nextCheck = attack.elapsed() + checkEveryMs;
            gap.restart();
        }
        worstGapMs = std::max(worstGapMs, gap.restart());
        peak = std::max(peak, residentKb(0) + residentKb(link->processId()));
        filesPeak = std::max(filesPeak, descriptors(link->processId()));
        b.trigger(keys % 2 ? "Act_B_dec" : "Act_B_inc");
        ++keys;
    }
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    QCOMPARE(b.reread().readInteger("SYS", "Score_Game1A", 0), 21); // saved under attack
    const QByteArray out = attacker.readAllStandardOutput();
    QVERIFY2(out.contains("result"), out.constData());

    // Under AddressSanitizer, freed memory waits in its quarantine (256 MB a process): memory is
    // judged in the plain build.
    if (!kSanitized)
        QVERIFY2(peak - before < kMemoryBoundKb,
                 qPrintable(QStringLiteral("grew by %1 kB").arg(peak - before)));
    QVERIFY2(worstGapMs < 1000, qPrintable(QStringLiteral("keys waited %1 ms").arg(worstGapMs)));
    if (!checked) // an attack over within 50 ms: right after it, then
        check();
    QVERIFY(servedDuring); // another address was served meanwhile
    QVERIFY2(
        phoneIn == phoneTries, // and the umpire's phone got in
        qPrintable(QStringLiteral("the phone got in %1 times of %2").arg(phoneIn).arg(phoneTries)));
    QCOMPARE(link->processId(), server); // no attack costs the server its life
    QVERIFY(feedAnswers(10000));         // the feed is back within 10 s
    if (expect.startsWith(QLatin1String("status="))) {
        // A server that closes on a client still sending resets the connection, and the client
        // may lose the answer to it: the answer, or the end of every connection, is what counts.
        const QByteArray status = statusOf(out);
        QVERIFY2(
            QByteArray("status=") + status == expect.toLatin1() ||
                (status == "-" && parseResult(out).value(QStringLiteral("closed")) == connections),
            out.constData());
    } else if (!expect.isEmpty()) {
        QMap<QString, int> result = parseResult(out);
        result.insert(QStringLiteral("fds"), filesPeak - filesBefore); // the server's, at most
        for (const QString &pair : expect.split(QLatin1Char(' '))) {
            // key=value, or key<=value where a busy machine may not have closed all yet
            const bool atMost = pair.contains(QLatin1String("<="));
            const QStringList kv = pair.split(atMost ? QStringLiteral("<=") : QStringLiteral("="));
            const int seen = result.value(kv[0], -1);
            QVERIFY2(atMost ? seen >= 0 && seen <= kv[1].toInt() : seen == kv[1].toInt(),
                     out.constData());
        }
    }
    qInfo("%s: +%lld kB, server descriptors +%d, keys answered within %lld ms; %s",
          qPrintable(mode), peak - before, filesPeak - filesBefore, worstGapMs,
          out.trimmed().constData());
}

void TestAttack::serverKilled_boardGoesOn_serverBack()
{
    QVERIFY(feedAnswers(5000));
    const qint64 pid = link->processId();
    ::kill(pid_t(pid), SIGKILL);
    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(link->processId() != pid && link->isListening(), 10000);
    port = link->port(); // a set RemotePort would give the same one again
    QVERIFY(feedAnswers(5000));
}

QTEST_MAIN(TestAttack)
#include "tst_attack.moc"
