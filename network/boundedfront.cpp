#include "network/boundedfront.h"

#include <QDateTime>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <limits>
#include <memory>

QString clientKey(const QHostAddress &peer)
{
    bool mapped = false;
    const QHostAddress v4(peer.toIPv4Address(&mapped));
    if (mapped || peer.protocol() == QAbstractSocket::IPv4Protocol)
        return (mapped ? v4 : peer).toString();
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    std::fill(bytes.c + 8, bytes.c + 16, quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

namespace {

QByteArray answer(ConnectionGuard::Verdict v)
{
    using V = ConnectionGuard::Verdict;
    switch (v) {
    case V::TooLongLine:
        return QByteArrayLiteral("431 Request Header Fields Too Large");
    case V::TooLongHead:
        return QByteArrayLiteral("431 Request Header Fields Too Large");
    case V::Body:
        return QByteArrayLiteral("413 Content Too Large");
    case V::BadHost:
        return QByteArrayLiteral("421 Misdirected Request");
    case V::ForeignOrigin:
        return QByteArrayLiteral("403 Forbidden");
    default:
        return {};
    }
}

QString peerKey(const QHostAddress &address, quint16 port)
{
    return address.toString() + QLatin1Char('|') + QString::number(port);
}

} // namespace

BoundedFront::BoundedFront(const Limits &limits, QObject *parent)
    : QTcpServer(parent), m_requestMs(limits.requestMs), m_keepAliveMs(limits.keepAliveMs)
{
    refreshHosts();
    m_webSockets =
        new QWebSocketServer(QStringLiteral("scoreboard"), QWebSocketServer::NonSecureMode, this);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
            // The WebSocket does not own the connection under it: it goes with the WebSocket.
            const auto guard = m_guards.value(peerKey(socket->peerAddress(), socket->peerPort()));
            if (guard && guard->socket)
                connect(socket, &QObject::destroyed, guard->socket, &QObject::deleteLater);
            emit webSocket(socket);
        }
    });
}

void BoundedFront::refreshHosts()
{
    m_hostsRead = QDateTime::currentMSecsSinceEpoch();
    m_hosts.insert(QStringLiteral("localhost"));
    const QString name = QHostInfo::localHostName().toLower();
    if (!name.isEmpty()) {
        m_hosts.insert(name);
        m_hosts.insert(name + QStringLiteral(".local"));
    }
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        QHostAddress plain(a);
        plain.setScopeId({});
        m_hosts.insert(plain.toString().toLower());
    }
}

bool BoundedFront::hostAllowed(const QByteArray &hostHeader)
{
    QString host = QString::fromLatin1(hostHeader.trimmed()).toLower();
    if (host.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const qsizetype end = host.indexOf(QLatin1Char(']'));
        if (end < 0)
            return false;
        host = host.mid(1, end - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        host = host.left(host.indexOf(QLatin1Char(':')));
    }
    if (host.isEmpty())
        return false;
    if (m_hosts.contains(host))
        return true;
    // An address the PC got since (a new Wi-Fi lease, say), looked up at most every 5 s.
    if (QDateTime::currentMSecsSinceEpoch() - m_hostsRead < 5000)
        return false;
    refreshHosts();
    return m_hosts.contains(host);
}

void BoundedFront::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString from = clientKey(socket->peerAddress());
    if (m_perAddress.value(from) >= kMaxPerAddress ||
        (m_open.size() >= kMaxConnections && !makeRoom())) {
        socket->abort(); // over the cap: closed at once, nothing read
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(kReadBuffer);
    m_open.insert(socket, QDateTime::currentMSecsSinceEpoch());
    ++m_perAddress[from];
    const QString peer = peerKey(socket->peerAddress(), socket->peerPort());
    auto guard = std::make_shared<ConnectionGuard>(this);
    guard->socket = socket;
    m_guards.insert(peer, guard);
    // Counted out once, whichever comes first: the end of the connection or of its object. The
    // object's end is seen through a child of its own: a QWebSocket that takes the socket over
    // disconnects every signal of it when it goes, ours included, but cannot keep its children.
    auto release = [this, socket, from, peer, counted = std::make_shared<bool>(true)] {
        if (!*counted)
            return;
        *counted = false;
        m_guards.remove(peer);
        closed(socket, from);
    };
    connect(socket, &QAbstractSocket::disconnected, this,
            [socket, guard = std::weak_ptr(guard), release] {
                release();
                // Nobody else holds a connection that was never handed over: it goes now.
                if (const auto g = guard.lock(); !g || (!g->handedOver && !g->webSocket))
                    socket->deleteLater();
            });
    connect(new QObject(socket), &QObject::destroyed, this, release);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, &QTcpSocket::abort);
    timer->start(m_requestMs);
    // Connected before anyone else reads the socket, so it sees every byte first.
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket, guard, timer] { watch(socket, guard, timer); });
}

void BoundedFront::watch(QTcpSocket *socket, const std::shared_ptr<ConnectionGuard> &guard,
                         QTimer *timer)
{
    const QByteArray unread = socket->peek(socket->bytesAvailable());
    if (auto it = m_open.find(socket); it != m_open.end())
        *it = guard->webSocket ? -1 : QDateTime::currentMSecsSinceEpoch();
    if (guard->webSocket) {
        // Pongs and answers piling up for a client that does not read: it goes.
        if (socket->bytesToWrite() > kMaxUnsent) {
            socket->abort();
            return;
        }
        guard->lastSeen = unread;
        return;
    }
    // Each byte is fed once. Before the hand-over nobody reads the socket, so what was fed stays
    // unread; after it the web server reads all there is on each arrival, and what is still
    // unread is new, but for what was fed before the hand-over.
    const QByteArray fresh = unread.mid(std::min(guard->alreadySeen, unread.size()));
    guard->alreadySeen = guard->handedOver ? 0 : unread.size();
    if (fresh.isEmpty())
        return;
    // A new request while an answer still waits to leave, or several at once: pipelining, which
    // no browser does, and the way to make the server hold answer after answer unread.
    const bool waiting = guard->handedOver && socket->bytesToWrite() > 0;
    const int before = guard->requests;
    using V = ConnectionGuard::Verdict;
    const V verdict = guard->feed(fresh.constData(), fresh.size());
    if (guard->requests > before && (waiting || guard->requests - before > 1)) {
        socket->abort();
        return;
    }
    switch (verdict) {
    case V::Fine:
        // The first bytes of a request after an idle keep-alive: it has 10 s to be whole.
        if (timer->interval() == m_keepAliveMs)
            timer->start(m_requestMs);
        return;
    case V::RequestComplete:
        timer->start(m_keepAliveMs);
        if (!guard->handedOver) {
            guard->handedOver = true;
            guard->alreadySeen = socket->bytesAvailable();
            addPendingConnection(socket);
            emit newConnection();
            // The request is in the buffer already: let the web server's reader see it.
            QMetaObject::invokeMethod(
                socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
        }
        return;
    case V::Upgrade:
        if (!guard->handedOver) {
            timer->stop(); // the WebSocket's own pings and PIN time take over
            guard->webSocket = true;
            m_open[socket] = -1;
            guard->lastSeen = unread;
            m_webSockets->handleConnection(socket);
            return;
        }
        break; // an upgrade after plain requests on one connection: not ours to take
    default:
        break;
    }
    const QByteArray status = answer(verdict);
    socket->write("HTTP/1.1 " + (status.isEmpty() ? QByteArray("400 Bad Request") : status) +
                  "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    socket->flush();
    socket->abort();
}

bool BoundedFront::makeRoom()
{
    QTcpSocket *idlest = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it.value() >= 0 && it.value() < oldest) {
            oldest = it.value();
            idlest = it.key();
        }
    }
    if (!idlest)
        return false;
    idlest->abort(); // counted out at once, by its disconnected signal
    return m_open.size() < kMaxConnections;
}

namespace {

// An unmasked client frame's header right before `at`: FIN and a data or continuation opcode,
// then the payload's length with the mask bit clear.
bool clearHeaderBefore(const QByteArray &seen, qsizetype at, qsizetype length)
{
    auto byte = [&seen](qsizetype i) { return i >= 0 ? quint8(seen.at(i)) : 0x100; };
    auto opcode = [](int b) { return b < 0x100 && (b & 0x70) == 0 && (b & 0x0f) <= 2; };
    if (length < 126)
        return byte(at - 1) == length && opcode(byte(at - 2));
    return length < 65536 && byte(at - 3) == 126 && byte(at - 2) == (length >> 8) &&
           byte(at - 1) == (length & 0xff) && opcode(byte(at - 4));
}

} // namespace

bool BoundedFront::sentUnmasked(const QWebSocket *socket, const QByteArray &payload) const
{
    const auto guard = m_guards.value(peerKey(socket->peerAddress(), socket->peerPort()));
    if (!guard || payload.isEmpty())
        return false;
    const QByteArray &seen = guard->lastSeen;
    // Its header read on an earlier arrival: the payload in clear heads what is left (a masked
    // frame split just there matches only where its mask bytes are zero: 1 in 256 a byte, and
    // browsers send a frame in one piece).
    if (seen.startsWith(payload))
        return true;
    for (qsizetype at = seen.indexOf(payload); at >= 0; at = seen.indexOf(payload, at + 1)) {
        if (payload.size() >= 8 || clearHeaderBefore(seen, at, payload.size()))
            return true;
    }
    return false;
}

void BoundedFront::closed(QTcpSocket *socket, const QString &from)
{
    m_open.remove(socket);
    if (--m_perAddress[from] <= 0)
        m_perAddress.remove(from);
}

ConnectionGuard::Verdict ConnectionGuard::feed(const char *data, qsizetype size)
{
    Verdict seen = Verdict::Fine;
    for (qsizetype i = 0; i < size; ++i) {
        if (m_head.size() >= BoundedFront::kMaxHead)
            return Verdict::TooLongHead;
        m_head.append(data[i]);
        const qsizetype line = m_head.size() - m_lineStart;
        const qsizetype limit =
            (m_lineStart == 0 ? BoundedFront::kMaxRequestLine : BoundedFront::kMaxHeaderLine) + 2;
        if (line > limit)
            return Verdict::TooLongLine;
        if (data[i] != '\n')
            continue;
        const bool empty = line <= 2 && (line == 1 || m_head.at(m_head.size() - 2) == '\r');
        if (empty && m_lineStart == 0) { // a blank line between requests
            m_head.clear();
            continue;
        }
        if (!empty) {
            m_lineStart = m_head.size();
            continue;
        }
        const Verdict v = endOfHead();
        m_head.clear();
        m_lineStart = 0;
        ++requests;
        if (v != Verdict::RequestComplete)
            return v; // an upgrade: what follows is the WebSocket's
        seen = v;
    }
    return seen;
}

ConnectionGuard::Verdict ConnectionGuard::endOfHead()
{
    QByteArray host, origin;
    bool hasHost = false, body = false, upgrade = false;
    const QList<QByteArray> lines = m_head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "host") {
            hasHost = true;
            host = value;
        } else if (name == "origin") {
            origin = value;
        } else if (name == "content-length") {
            body = body || value != "0";
        } else if (name == "transfer-encoding") {
            body = true;
        } else if (name == "upgrade") {
            upgrade = value.toLower().contains("websocket");
        }
    }
    if (!hasHost || !m_front || !m_front->hostAllowed(host))
        return Verdict::BadHost;
    if (body)
        return Verdict::Body;
    if (!upgrade)
        return Verdict::RequestComplete;
    // The page that opens the WebSocket must be one this PC served.
    if (!origin.isEmpty() && origin.toLower() != "http://" + host.toLower())
        return Verdict::ForeignOrigin;
    return Verdict::Upgrade;
}
