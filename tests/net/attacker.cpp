// A hostile client of the board's local-network server, in a process of its own so that its
// sockets and memory are not the board's: attacker MODE PORT COUNT SECONDS [PIN]
// prints "result opened=N upgraded=N closed=N refused=N proved=N firstClosed=I status=..." when
// done.
#include "rawclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

struct Tally
{
    int opened = 0, upgraded = 0, closed = 0, refused = 0, proved = 0;
    int firstClosed = -1; // the index of the first connection closed
    QByteArray status;
};

// Writes more only when the last lot has gone: the attacker's own memory stays small.
void pour(QTcpSocket *s, const QByteArray &chunk)
{
    if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
        s->write(chunk);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QByteArray mode = argv[1];
    const quint16 port = quint16(QByteArray(argv[2]).toUInt());
    const int count = QByteArray(argv[3]).toInt();
    const int seconds = QByteArray(argv[4]).toInt();
    const QString pin = argc > 5 ? QString::fromLatin1(argv[5]) : QString();
    const rlimit files{8192, 8192};
    setrlimit(RLIMIT_NOFILE, &files);

    Tally tally;
    std::vector<std::unique_ptr<QTcpSocket>> plain;
    std::vector<std::unique_ptr<RawClient>> ws;
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    const bool http = mode == "body" || mode == "chunked" || mode == "header" || mode == "url" ||
                      mode == "idle" || mode == "host" || mode == "slow" || mode == "keepalive" ||
                      mode == "pipeline" || mode == "fill" || mode == "fillold";
    QTimer feed;
    feed.start(1);
    QTimer drip; // a byte at a time, never a whole request
    drip.start(500);

    // The PIN search: a new source address for every guess, a few connections at a time, each
    // closed once answered; the right PIN goes out as the 400th guess.
    int started = 0, answered = 0, rightSent = 0, answeredHttp = 0;
    std::function<void()> finish; // below
    std::function<void()> launch = [&] {
        if (started >= count)
            return;
        const int i = started++;
        RawClient::Options o;
        o.source = QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(2 + i % 250);
        o.path = "/control";
        auto c = std::make_unique<RawClient>(port, o);
        RawClient *raw = c.get();
        raw->onMessage = [&, raw, i, guessed = false](const QJsonObject &m) mutable {
            const QString type = m.value(QLatin1String("type")).toString();
            if (type == QLatin1String("state") && !guessed) { // one guess an address
                guessed = true;
                const QString g =
                    i == 399 ? pin : QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
                rightSent += i == 399;
                raw->send({{"type", "auth"}, {"pin", g}});
            } else if (type == QLatin1String("auth")) {
                ++answered;
                if (m.value(QLatin1String("ok")).toBool())
                    ++tally.proved;
                else if (m.value(QLatin1String("reason")) == QLatin1String("locked"))
                    ++tally.refused;
                raw->socket.disconnectFromHost();
                if (answered == count)
                    QTimer::singleShot(0, finish);
                else
                    QTimer::singleShot(0, launch);
            }
        };
        ws.push_back(std::move(c));
    };
    if (mode == "pinsearch") {
        for (int k = 0; k < 8; ++k)
            launch();
    }

    // Phones' channels that never prove the PIN, 16 an address, each reopened the moment it
    // is closed (in place of the closed one, which goes then).
    std::vector<std::unique_ptr<RawClient>> held(mode == "pinhold" ? size_t(count) : 0);
    std::function<void(int)> hold = [&](int i) {
        RawClient::Options o;
        o.source = QStringLiteral("127.0.4.%1").arg(2 + i / 16);
        o.path = "/control";
        auto c = std::make_unique<RawClient>(port, o);
        RawClient *raw = c.get();
        auto again = [&, i, done = std::make_shared<bool>(false)] {
            if (!*done) {
                *done = true;
                ++tally.closed;
                QTimer::singleShot(0, [&, i] { hold(i); });
            }
        };
        QObject::connect(&raw->socket, &QTcpSocket::connected, [&] { ++tally.opened; });
        QObject::connect(&raw->socket, &QTcpSocket::disconnected, again);
        QObject::connect(&raw->socket, &QTcpSocket::errorOccurred, again);
        raw->onMessage = [&](const QJsonObject &m) {
            if (m.value(QLatin1String("type")) == QLatin1String("auth") &&
                m.value(QLatin1String("ok")).toBool())
                ++tally.proved;
        };
        ws.push_back(std::move(c));
    };
    if (mode == "pinhold") {
        for (int i = 0; i < count; ++i)
            hold(i);
    }

    for (int i = 0; i < count && mode != "pinsearch" && mode != "pinhold"; ++i) {
        if (http) {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = s.get();
            // The table filled from many addresses, 16 each, as the per-address cap allows.
            const bool fill = mode == "fill" || mode == "fillold";
            s->bind(QHostAddress(fill ? QStringLiteral("127.0.1.%1").arg(2 + i / 16)
                                      : QStringLiteral("127.0.0.3")));
            QObject::connect(raw, &QTcpSocket::connected, [&, raw] {
                ++tally.opened;
                if (mode == "body")
                    raw->write("POST /state HTTP/1.1\r\n" + host +
                               "Content-Length: 1000000000\r\n\r\n");
                else if (mode == "chunked")
                    raw->write("POST /state HTTP/1.1\r\n" + host +
                               "Transfer-Encoding: chunked\r\n\r\n");
                else if (mode == "header")
                    raw->write("GET /state HTTP/1.1\r\n" + host + "X-Long: ");
                else if (mode == "url")
                    raw->write("GET /");
                else if (mode == "host")
                    raw->write("GET /state HTTP/1.1\r\nHost: attacker.example\r\n\r\n");
                else if (mode == "slow")
                    raw->write("GET /state HTTP/1.1\r\n" + host + "X-Slow: ");
                else if (mode == "keepalive" || mode == "fill" || mode == "fillold")
                    raw->write("GET /state HTTP/1.1\r\n" + host + "\r\n");
            });
            if (mode == "pipeline") // asks for the largest page again and again, reads nothing
                QObject::connect(&feed, &QTimer::timeout, raw, [raw, host] {
                    pour(raw,
                         QByteArray("GET /mqtt.min.js HTTP/1.1\r\n" + host + "\r\n").repeated(200));
                });
            QObject::connect(raw, &QTcpSocket::readyRead, [&, raw] {
                if (mode == "pipeline") {
                    raw->setReadBufferSize(1); // the kernel holds what comes
                    return;
                }
                const QByteArray answer = raw->readAll();
                if (tally.status.isEmpty() && answer.startsWith("HTTP/"))
                    tally.status = answer.left(answer.indexOf('\r')).replace(' ', '_');
                // Every connection answered: the table is full, as the test must know.
                if (answer.startsWith("HTTP/") && ++answeredHttp == count) {
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
            });
            QObject::connect(raw, &QTcpSocket::disconnected, [&, i] {
                if (tally.firstClosed < 0)
                    tally.firstClosed = i;
                ++tally.closed;
            });
            if (mode == "slow")
                QObject::connect(&drip, &QTimer::timeout, raw, [raw] { pour(raw, "a"); });
            if (mode == "body" || mode == "header" || mode == "url")
                QObject::connect(&feed, &QTimer::timeout, raw,
                                 [raw] { pour(raw, QByteArray(16384, 'a')); });
            else if (mode == "chunked")
                QObject::connect(&feed, &QTimer::timeout, raw, [raw] {
                    pour(raw, "4000\r\n" + QByteArray(16384, 'a') + "\r\n");
                });
            // The first of the table 0.5 s before the others: it is then the idlest.
            if (mode == "fillold" && i > 0)
                QTimer::singleShot(
                    500, raw, [raw, port] { raw->connectToHost(QHostAddress::LocalHost, port); });
            else
                s->connectToHost(QHostAddress::LocalHost, port);
            plain.push_back(std::move(s));
            continue;
        }
        RawClient::Options o;
        o.source = QStringLiteral("127.0.0.4");
        o.reads = !(mode == "pingflood" || mode == "cmdflood");
        if (mode == "pinwait") // a phone's channel that answers every ping, never the PIN
            o.path = "/control";
        if (mode == "origin")
            o.origin = "http://attacker.example";
        auto c = std::make_unique<RawClient>(port, o);
        RawClient *raw = c.get();
        QObject::connect(&raw->socket, &QTcpSocket::connected, [&] { ++tally.opened; });
        QObject::connect(&raw->socket, &QTcpSocket::disconnected, [&] { ++tally.closed; });
        raw->onMessage = [&, raw](const QJsonObject &m) {
            if (m.value(QLatin1String("type")) != QLatin1String("auth"))
                return;
            if (m.value(QLatin1String("ok")).toBool())
                ++tally.proved;
            else if (m.value(QLatin1String("reason")) == QLatin1String("locked"))
                ++tally.refused;
        };
        if (mode == "pingfast") { // a page's heartbeat, sixteen times as often
            auto *beat = new QTimer(&raw->socket);
            QObject::connect(beat, &QTimer::timeout, &raw->socket, [raw] {
                if (raw->upgraded && !raw->closed)
                    raw->send(QByteArrayLiteral("{\"type\":\"ping\"}"));
            });
            beat->start(1000 / 16);
            ws.push_back(std::move(c));
            continue;
        }
        if (mode != "pingflood" && mode != "cmdflood" && mode != "unmasked") {
            ws.push_back(std::move(c));
            continue; // idle once connected
        }
        QObject::connect(&feed, &QTimer::timeout, &raw->socket, [&, raw] {
            if (!raw->upgraded || raw->closed)
                return;
            for (int k = 0; k < 64 && raw->socket.bytesToWrite() < 65536; ++k) {
                if (mode == "pingflood")
                    raw->send(QByteArrayLiteral("{\"type\":\"ping\"}"));
                else if (mode == "cmdflood")
                    raw->send(
                        QByteArrayLiteral("{\"type\":\"cmd\",\"cmd\":\"A+1\",\"version\":0}"));
                else
                    break;
            }
            if (mode == "unmasked")
                raw->send(QByteArrayLiteral("{\"type\":\"ping\"}"), false);
        });
        ws.push_back(std::move(c));
    }

    QElapsedTimer clock;
    clock.start();
    // The end of the attack: its time is up, or (a PIN search) every guess has its answer.
    finish = [&] {
        for (const auto &c : ws) {
            tally.upgraded += c->upgraded;
            if (tally.status.isEmpty())
                tally.status = c->status.replace(' ', '_');
        }
        int stillOpen = 0;
        for (const auto &s : plain)
            stillOpen += s->state() == QAbstractSocket::ConnectedState;
        for (const auto &c : ws)
            stillOpen += c->socket.state() == QAbstractSocket::ConnectedState;
        std::printf("result opened=%d upgraded=%d closed=%d open=%d refused=%d proved=%d "
                    "answered=%d right=%d firstClosed=%d status=%s\n",
                    tally.opened, tally.upgraded, tally.closed, stillOpen, tally.refused,
                    tally.proved, answered, rightSent, tally.firstClosed,
                    tally.status.isEmpty() ? "-" : tally.status.constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(seconds * 1000, finish);
    return app.exec();
}
