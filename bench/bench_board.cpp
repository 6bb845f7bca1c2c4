// Benchmarks of the board, printed as figures. Not a test: run bench/run.sh.
//
//   bench_board keys N        key event -> changed label painted, N presses
//   bench_board record N      Ctrl+J -> game recorded, file written, board painted, N records
//   bench_board recordlog N   the deciding Ctrl+J -> result logged, board painted, with 100,000
//                             of today's results in the court's log and the console shown
//                             (two screens); each taken back with Ctrl+Z, N times
//   bench_board settings N    OK in the settings dialog -> file written, board re-applied, N times
//   bench_board firstframe    build the board, exit at its first painted frame
//   bench_board firstframenet the same board with its remote port and the hall's broker set (a
//                             court's real set-up: both helper processes started)
//   bench_board bare          a bare full-screen QWidget, exit at its first painted frame
//   bench_board label N       the toolkit's floor beside "keys": a lone QLabel of the score
//                             label's size and font, setText and painted, N times
//   bench_board remote N      a "+1" sent by a WebSocket client of the local-network remote ->
//                             the changed label painted, N commands (a key press beside it)
//   bench_board relay N       the floor beside "remote": a "+1" sent by a WebSocket client to a
//                             minimal relay (a Qt WebSocket server process that forwards each
//                             command over a pipe) -> a lone QLabel painted here, N commands,
//                             at the remote's pace
//   bench_board baretext      a bare full-screen window with one line of Chinese text, exit at
//                             its first painted frame (the floor beside "firstframe")
#include "app/scoreboardapp.h"
#include "core/matchresult.h"
#include "core/matchsession.h"
#include "core/resultslog.h"
#include "network/brokerlink.h"
#include "network/remotelink.h"
#include "windows/application.h"
#include "windows/untmain.h"
#include "windows/widgets/shapes.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void report(const char *what, const std::vector<double> &samples)
{
    std::printf("%s\tn=%zu\tmedian_us=%.1f\tp99_us=%.1f\n", what, samples.size(),
                percentile(samples, 0.5), percentile(samples, 0.99));
}

long long realtimeNs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long peakRssKb()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts paint events per widget, to see what one command repaints.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && counting)
            painted.append(watched->objectName());
        if (event->type() == QEvent::LayoutRequest && counting)
            relayouts.append(watched->objectName());
        return false;
    }
    bool counting = false;
    QStringList painted;
    QStringList relayouts;
};

void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::simulateEvent(w, true, key, mods, QString(), false);
}

void release(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::simulateEvent(w, false, key, mods, QString(), false);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The program with its board shown; -> and get() reach the board.
struct ShownBoard
{
    std::unique_ptr<ScoreboardApp> app;
    Tfrmmain *operator->() const { return app->board(); }
    Tfrmmain *get() const { return app->board(); }
};

ShownBoard shownBoard(const QString &config)
{
    ShownBoard w{std::make_unique<ScoreboardApp>(config)};
    w.app->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        std::fprintf(stderr, "board not exposed\n");
    w->activateWindow();
    settle();
    return w;
}

// A point and its removal, alternately, each from the key to the score label painted: the label
// always changes, no game ends.
std::vector<double> keyLoop(QWidget *w, int n, PaintCounter &counter, bool tell)
{
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        const Qt::KeyboardModifiers mods =
            i % 2 == 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
        counter.painted.clear();
        counter.relayouts.clear();
        counter.counting = true;
        const auto t0 = Clock::now();
        press(w, Qt::Key_A, mods);
        while (!counter.painted.contains(QStringLiteral("s1")))
            QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        counter.counting = false;
        release(w, Qt::Key_A, mods);
        samples.push_back(micros(t0, t1));
        if (i == 0 && tell) {
            counter.painted.removeDuplicates();
            std::printf("painted on one point: %s\n", qPrintable(counter.painted.join(u' ')));
            std::printf("relaid out on one point: %s\n",
                        qPrintable(counter.relayouts.isEmpty() ? QStringLiteral("nothing")
                                                               : counter.relayouts.join(u' ')));
        }
    }
    return samples;
}

int benchKeys(const QString &config, int n)
{
    auto w = shownBoard(config);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    const std::vector<double> samples = keyLoop(w.get(), n, counter, true);
    std::printf("screen\t%dx%d\n", w->width(), w->height());
    report("key_to_paint", samples);
    return 0;
}

// Keys with the hall's broker up (BROKER_PORT, a real one), down (nothing listens) and
// black-holed (takes the connection, never answers), in one run.
int benchBroker(const QString &config, int n)
{
    BrokerLink::setProgram(QStringLiteral(MQTT_PROGRAM));
    QTcpServer hole;
    hole.listen(QHostAddress::LocalHost, 0);
    QList<QTcpSocket *> held;
    QObject::connect(&hole, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = hole.nextPendingConnection())
            held.append(s);
    });
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 down = probe.serverPort();
    probe.close();
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    const std::pair<const char *, int> brokers[] = {
        {"key_to_paint_broker_up", qEnvironmentVariableIntValue("BROKER_PORT")},
        {"key_to_paint_broker_down", down},
        {"key_to_paint_broker_blackholed", hole.serverPort()},
    };
    for (const auto &[name, port] : brokers) {
        if (port == 0)
            continue;
        {
            QFile f(config);
            if (!f.open(QIODevice::WriteOnly))
                return 2;
            f.write("[SYS]\nPauseSeconds=0\nRestSeconds=0\nCourt=1\nBrokerHost=127.0.0.1\n"
                    "BrokerPort=" +
                    QByteArray::number(port) + "\n");
        }
        auto w = shownBoard(config);
        QTest::qWait(1000); // connected, refused or held by now
        report(name, keyLoop(w.get(), n, counter, false));
    }
    qDeleteAll(held);
    return 0;
}

// A phone's taps come a quarter of a second apart at the quickest, and the board takes one tap of
// the same command within its double-tap window as a slip: the remote, and the floor it is set
// against, send at this pace, each point to a board (or label) that has sat idle that long.
constexpr int kRemotePaceMs = 260;

// From each change(i) to the label painted, n times, paceMs apart.
std::vector<double> timePaints(QWidget *label, int n, const std::function<void(int)> &change,
                               int paceMs = 0)
{
    PaintCounter counter;
    label->installEventFilter(&counter);
    std::vector<double> samples;
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < n; ++i) {
        while (pace.elapsed() < paceMs)
            QCoreApplication::processEvents();
        pace.restart();
        counter.painted.clear();
        counter.counting = true;
        const auto t0 = Clock::now();
        change(i);
        while (counter.painted.isEmpty())
            QCoreApplication::processEvents();
        samples.push_back(micros(t0, Clock::now()));
        counter.counting = false;
    }
    label->removeEventFilter(&counter);
    return samples;
}

int benchLabel(const QString &config, int n)
{
    // The same size and font as the board's score label s1, on its own.
    QSize size;
    QFont font;
    {
        auto board = shownBoard(config);
        const QWidget *s1 = board->findChild<QWidget *>(QStringLiteral("s1"));
        size = s1->size();
        font = s1->font();
    }
    QWidget window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    auto *label = new QLabel(QStringLiteral("1"), &window); // the first setText changes it
    label->setObjectName(QStringLiteral("s1"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setGeometry(QRect(QPoint(0, 0), size));
    window.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "window not exposed\n");
    settle();
    report("label_to_paint",
           timePaints(label, n, [label](int i) { label->setText(QString::number(i % 2)); }));
    return 0;
}

// The relay's server process: each text message a line on stdout, at once.
int relayServer()
{
    QWebSocketServer server(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 2;
    out.write(QByteArray::number(server.serverPort()) + '\n');
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        QWebSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QWebSocket::textMessageReceived,
                         [&out](const QString &text) { out.write(text.toUtf8() + '\n'); });
    });
    return qApp->exec();
}

int benchRelay(int n)
{
    QWidget window;
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    auto *label = new QLabel(QStringLiteral("0"), &window);
    label->setObjectName(QStringLiteral("s1"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(window.height() / 2);
    label->setFont(font);
    label->setGeometry(QRect(0, 0, window.width() / 2, window.height()));
    window.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "window not exposed\n");
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("relayserver")});
    if (!server.waitForReadyRead(10000))
        return 2;
    const quint16 port = quint16(server.readLine().trimmed().toUInt());
    int points = 0;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] {
        while (server.canReadLine()) {
            server.readLine();
            label->setText(QString::number(++points));
        }
    });
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    if (!QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000))
        return 2;
    settle();
    report("relay_to_paint",
           timePaints(
               label, n,
               [&client](int i) {
                   client.sendTextMessage(
                       QStringLiteral("{\"type\":\"cmd\",\"cmd\":\"A+1\",\"version\":%1}").arg(i));
                   client.flush();
               },
               kRemotePaceMs));
    server.kill();
    server.waitForFinished();
    return 0;
}

int benchRemote(const QString &config, int n)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write("[SYS]\nPauseSeconds=0\nRestSeconds=0\nRemotePort=" + QByteArray::number(port) +
                "\n");
    }
    auto w = shownBoard(config);
    RemoteLink *server = w.app->remoteLink();
    if (!server || !QTest::qWaitFor([server] { return server->isListening(); }, 10000))
        return 2;
    // The operator allows the phone at the board once it has proved the PIN.
    QObject::connect(server, &RemoteLink::pairingChanged, [&w, server] {
        if (!server->waitingPhone().isEmpty())
            w.app->board()->findChild<QAction *>(QStringLiteral("Action_allowPhone"))->trigger();
    });
    QWebSocket client;
    qint64 version = -1;
    bool allowed = false;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.value(QStringLiteral("type")) == QLatin1String("state"))
            version = qint64(m.value(QStringLiteral("version")).toDouble());
        else if (m.value(QStringLiteral("type")) == QLatin1String("auth"))
            allowed = m.value(QStringLiteral("ok")).toBool();
    });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port)));
    auto waitFor = [](auto until) {
        if (!QTest::qWaitFor(until, 5000)) {
            std::fprintf(stderr, "the board did not answer\n");
            std::exit(2);
        }
    };
    waitFor([&] { return version >= 0; });
    client.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"pin\":\"%1\"}").arg(server->pin()));
    waitFor([&] { return allowed; });
    settle();
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    std::vector<double> remote, keys;
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < n; ++i) {
        // A point by the remote, then one taken back by the key: the label changes every time.
        // Sides alternate, and the same command waits out the board's double-tap window.
        const bool sideA = i % 2 == 0;
        const QString label = sideA ? QStringLiteral("s1") : QStringLiteral("s2");
        const Qt::Key key = sideA ? Qt::Key_A : Qt::Key_B;
        while (pace.elapsed() < kRemotePaceMs)
            QCoreApplication::processEvents();
        pace.restart();
        counter.painted.clear();
        counter.counting = true;
        const qint64 before = version;
        auto t0 = Clock::now();
        client.sendTextMessage(QStringLiteral("{\"type\":\"cmd\",\"cmd\":\"%1+1\",\"version\":%2}")
                                   .arg(sideA ? 'A' : 'B')
                                   .arg(version));
        client.flush(); // on the wire now, as a phone's browser sends it, not on the next pass
        while (!counter.painted.contains(label))
            QCoreApplication::processEvents();
        remote.push_back(micros(t0, Clock::now()));
        counter.counting = false;
        waitFor([&] { return version > before; });

        counter.painted.clear();
        counter.counting = true;
        t0 = Clock::now();
        press(w.get(), key, Qt::ControlModifier | Qt::ShiftModifier);
        while (!counter.painted.contains(label))
            QCoreApplication::processEvents();
        keys.push_back(micros(t0, Clock::now()));
        counter.counting = false;
        release(w.get(), key, Qt::ControlModifier | Qt::ShiftModifier);
        const qint64 after = version;
        waitFor([&] { return version > after; });
    }
    report("remote_to_paint", remote);
    report("key_to_paint_same_run", keys);
    return 0;
}

// Connections opened, upgraded and dropped as fast as one client can, from another process.
int churner(quint16 port, int seconds)
{
    QElapsedTimer t;
    t.start();
    int connects = 0;
    qint64 second = 0;
    while (t.elapsed() < seconds * 1000) {
        if (t.elapsed() / 1000 > second) { // a running tally: the bench ends this process
            second = t.elapsed() / 1000;
            std::printf("churn_connects_per_s=%lld\n", connects / second);
            std::fflush(stdout);
        }
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(1000)) {
            s.write("GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                    "Sec-WebSocket-Version: 13\r\n\r\n");
            s.waitForReadyRead(1000);
            ++connects;
        }
        s.abort();
    }
    std::printf("churn_connects_per_s=%d\n", connects / std::max(1, seconds));
    return 0;
}

// Keys while another process churns connections to the remote, with 远程控制 open: the board
// hears of the counts a few times a second and draws the QR code once.
int benchChurn(const QString &config, int n)
{
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write("[SYS]\nPauseSeconds=0\nRestSeconds=0\nRemotePort=65535\n");
    }
    auto w = shownBoard(config);
    RemoteLink *server = w.app->remoteLink();
    if (!server)
        return 2;
    server->start(0);
    if (!QTest::qWaitFor([server] { return server->isListening(); }, 10000))
        return 2;
    w->Action_remoteExecute();
    w->activateWindow();
    settle();
    QProcess churn;
    churn.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("churner"), QString::number(server->port()), QStringLiteral("3600")});
    QTest::qWait(1000); // under way
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    const std::vector<double> samples = keyLoop(w.get(), n, counter, false);
    churn.kill();
    churn.waitForFinished();
    report("key_to_paint_churn", samples);
    const QList<QByteArray> tallies = churn.readAllStandardOutput().trimmed().split('\n');
    std::printf("%s\n", tallies.last().constData());
    return 0;
}

int benchRecord(const QString &config, int n)
{
    auto w = shownBoard(config);
    QAction *aInc = w->findChild<QAction *>(QStringLiteral("Act_A_inc"));
    QWidget *countdown = nullptr;
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        if (w->session()->match().matchDecided())
            w->ResetMatch();
        for (int p = 0; p < 21; ++p)
            aInc->trigger();
        if (countdown)
            countdown->hide();
        w->activateWindow();
        settle();
        const int game = w->session()->match().cur_Game;
        const auto t0 = Clock::now();
        press(w.get(), Qt::Key_J, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        release(w.get(), Qt::Key_J, Qt::ControlModifier);
        if (w->session()->match().cur_Game != game + 1) {
            std::fprintf(stderr, "Ctrl+J recorded nothing\n");
            return 1;
        }
        samples.push_back(micros(t0, t1));
        if (!countdown)
            countdown = w->findChild<QWidget *>(QStringLiteral("frm_timer"));
        if (countdown)
            countdown->hide();
    }
    report("record_game", samples);
    return 0;
}

int benchRecordLog(const QString &config, int n)
{
    {
        QFile log(ResultsLog::beside(config));
        if (!log.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray ended = MatchResult::isoTime(QDateTime::currentMSecsSinceEpoch()).toUtf8();
        for (int i = 0; i < 100000; ++i)
            log.write(R"({"id":"L)" + QByteArray::number(i) +
                      R"(","court":"3","A":{"team":"中国队","players":["石宇奇"]},)"
                      R"("B":{"team":"丹麦队","players":["安赛龙"]},"games":[[21,17],[21,19]],)"
                      R"("winner":"A","durationSeconds":2400,"ended":")" +
                      ended + "\"}\n");
        log.flush();
        ::fsync(log.handle()); // a day's log is on the disk already, not in the page cache
    }
    auto w = shownBoard(config);
    if (!w.app->console())
        std::fprintf(stderr, "no console: give two screens\n");
    QAction *aInc = w->findChild<QAction *>(QStringLiteral("Act_A_inc"));
    for (int game = 0; game < 2; ++game) {
        for (int p = 0; p < 21; ++p)
            aInc->trigger();
        if (game == 0)
            w->findChild<QAction *>(QStringLiteral("Action_NextJu"))->trigger();
    }
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        w->activateWindow();
        settle();
        const auto t0 = Clock::now();
        press(w.get(), Qt::Key_J, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        release(w.get(), Qt::Key_J, Qt::ControlModifier);
        if (!w->session()->match().matchDecided()) {
            std::fprintf(stderr, "Ctrl+J decided nothing\n");
            return 1;
        }
        samples.push_back(micros(t0, t1));
        press(w.get(), Qt::Key_Z, Qt::ControlModifier);
        release(w.get(), Qt::Key_Z, Qt::ControlModifier);
    }
    report("record_deciding_long_log", samples);
    return 0;
}

int benchSettings(const QString &config, int n)
{
    auto w = shownBoard(config);
    QAction *set = w->findChild<QAction *>(QStringLiteral("Action_set"));
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) {
        set->trigger();
        settle();
        auto *ok = w->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        const auto t0 = Clock::now();
        ok->click();
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        samples.push_back(micros(t0, t1));
    }
    report("settings_ok", samples);
    return 0;
}

// Prints the wall-clock time of the first painted frame, then quits.
int firstFrame(QWidget *w)
{
    struct Filter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && !done) {
                done = true;
                QTimer::singleShot(0, [] {
                    std::printf("first_frame_ns\t%lld\n", realtimeNs());
                    std::printf("peak_rss_kb\t%ld\n", peakRssKb());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
        bool done = false;
    } filter;
    w->installEventFilter(&filter);
    w->showFullScreen();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const long long started = realtimeNs();
    QApplication app(argc, argv);
    RemoteLink::setProgram(QStringLiteral(REMOTE_PROGRAM));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("keys");
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));

    if (mode != QLatin1String("bare") && mode != QLatin1String("firstframe") &&
        mode != QLatin1String("firstframenet") && mode != QLatin1String("baretext"))
        setUpApplication(app);
    if (mode == QLatin1String("relayserver"))
        return relayServer();
    if (mode == QLatin1String("relay"))
        return benchRelay(n);
    if (mode == QLatin1String("churner"))
        return churner(quint16(n), argc > 3 ? QByteArray(argv[3]).toInt() : 10);
    if (mode == QLatin1String("churn"))
        return benchChurn(config, n);
    if (mode == QLatin1String("label"))
        return benchLabel(config, n);
    if (mode == QLatin1String("remote"))
        return benchRemote(config, n);
    if (mode == QLatin1String("keys"))
        return benchKeys(config, n);
    if (mode == QLatin1String("broker"))
        return benchBroker(config, n);
    if (mode == QLatin1String("record"))
        return benchRecord(config, n);
    if (mode == QLatin1String("recordlog"))
        return benchRecordLog(config, n);
    if (mode == QLatin1String("settings"))
        return benchSettings(config, n);
    if (mode == QLatin1String("firstframenet")) {
        // The helpers start after the first frame, where this run ends: no port is opened.
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write(
            "[SYS]\r\nRemotePort=65535\r\nCourt=1\r\nBrokerHost=127.0.0.1\r\nBrokerPort=1\r\n");
        ini.close();
        setUpApplication(app);
        BrokerLink::setProgram(QStringLiteral(MQTT_PROGRAM));
        ScoreboardApp program(config);
        program.board()->aboutWindow();
        return firstFrame(program.board());
    }
    if (mode == QLatin1String("firstframe")) {
        // Where the start-up goes: marks on the same clock as the caller's start and the frame.
        std::printf("main_ns\t%lld\nqapplication_ns\t%lld\n", started, realtimeNs());
        setUpApplication(app);
        std::printf("setup_ns\t%lld\n", realtimeNs());
        ScoreboardApp program(config);
        std::printf("built_ns\t%lld\n", realtimeNs());
        program.board()->aboutWindow();
        std::printf("about_ns\t%lld\n", realtimeNs());
        return firstFrame(program.board());
    }
    if (mode == QLatin1String("bare")) {
        // Full-screen from its first frame, as the board is: the same amount of pixels.
        QWidget w;
        w.setGeometry(QGuiApplication::primaryScreen()->geometry());
        return firstFrame(&w);
    }
    if (mode == QLatin1String("baretext")) {
        // The same font set-up as the board, one line of Chinese text and nothing else.
        setUpApplication(app);
        QWidget w;
        w.setGeometry(QGuiApplication::primaryScreen()->geometry());
        auto *line = new QLabel(QStringLiteral("羽毛球记分牌"), &w);
        line->adjustSize();
        return firstFrame(&w);
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
