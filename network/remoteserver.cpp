#include "network/remoteserver.h"

#include "network/httpfront.h"
#include "network/remoteprotocol.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebSocket>

namespace {

// Equal strings in a time that does not depend on where they first differ.
bool sameInConstantTime(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? quint8(a[i]) : 0;
        const unsigned y = i < b.size() ? quint8(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

QJsonObject withoutCountdown(QJsonObject snapshot)
{
    snapshot.remove(QStringLiteral("countdown"));
    return snapshot;
}

QString address(const QWebSocket *socket)
{
    QHostAddress a = socket->peerAddress();
    bool mapped = false;
    const QHostAddress v4(a.toIPv4Address(&mapped));
    return (mapped ? v4 : a).toString();
}

} // namespace

RemoteServer::RemoteServer(std::function<QJsonObject()> snapshot, QObject *parent)
    : QObject(parent), m_snapshot(std::move(snapshot))
{
    m_now = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
}

RemoteServer::~RemoteServer()
{
    blockSignals(true); // the owner may be half destroyed already
    stop();
}

bool RemoteServer::start(int port)
{
    stop();
    if (port < 0 || (port > 0 && port < 1024) || port > 65535) {
        m_error = QStringLiteral("端口须在1024–65535之间");
        return false;
    }
    auto *front = new HttpFront(
        [this] { return QJsonDocument(m_snapshot()).toJson(QJsonDocument::Compact); }, this);
    if (!front->listen(quint16(port), &m_error)) {
        delete front;
        return false;
    }
    m_front = front;
    connect(m_front, &HttpFront::webSocket, this, &RemoteServer::accept);
    m_error.clear();
    m_last = m_snapshot();
    m_lastMatch = withoutCountdown(m_last);
    newPin();
    return true;
}

void RemoteServer::stop()
{
    const QList<Client> clients = m_clients;
    m_clients.clear();
    for (const Client &c : clients) {
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->close();
            c.socket->deleteLater();
        }
    }
    delete m_front;
    m_front = nullptr;
    m_pin.clear();
    m_failures.clear();
    emit clientsChanged();
}

bool RemoteServer::isListening() const
{
    return m_front != nullptr;
}

quint16 RemoteServer::port() const
{
    return m_front ? m_front->port() : 0;
}

void RemoteServer::newPin()
{
    m_pin = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                     QLatin1Char('0'));
    for (Client &c : m_clients) {
        if (c.controller && c.socket) {
            c.controller = false;
            send(c.socket,
                 {{QStringLiteral("type"), QStringLiteral("auth")}, {QStringLiteral("ok"), false}});
        }
    }
    emit clientsChanged();
}

int RemoteServer::viewerCount() const
{
    return int(std::count_if(m_clients.begin(), m_clients.end(),
                             [](const Client &c) { return !c.controller; }));
}

int RemoteServer::controllerCount() const
{
    return int(m_clients.size()) - viewerCount();
}

void RemoteServer::publish()
{
    if (!m_front)
        return;
    const QJsonObject now = m_snapshot();
    if (now == m_last)
        return;
    m_last = now;
    if (QJsonObject match = withoutCountdown(now); match != m_lastMatch) {
        m_lastMatch = match;
        ++m_version;
    }
    const QJsonObject message = stateMessage();
    for (const Client &c : std::as_const(m_clients))
        if (c.socket)
            send(c.socket, message);
}

QJsonObject RemoteServer::stateMessage() const
{
    return {{QStringLiteral("type"), QStringLiteral("state")},
            {QStringLiteral("version"), double(m_version)},
            {QStringLiteral("t"), double(m_now())},
            {QStringLiteral("state"), m_last}};
}

void RemoteServer::accept(QWebSocket *socket)
{
    // The live channel only; and no more viewers than a club's screens could want.
    if (socket->requestUrl().path() != QLatin1String("/live") || viewerCount() >= kMaxViewers) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
    Client client;
    client.socket = socket;
    client.lastRefill = m_now();
    m_clients.append(client);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { receive(socket, message); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] { drop(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    send(socket, stateMessage());
    emit clientsChanged();
}

RemoteServer::Client *RemoteServer::find(QWebSocket *socket)
{
    for (Client &c : m_clients)
        if (c.socket == socket)
            return &c;
    return nullptr;
}

void RemoteServer::drop(QWebSocket *socket)
{
    const auto before = m_clients.size();
    m_clients.removeIf([socket](const Client &c) { return c.socket == socket || !c.socket; });
    if (socket) {
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
    }
    if (m_clients.size() != before)
        emit clientsChanged();
}

void RemoteServer::receive(QWebSocket *socket, const QString &text)
{
    Client *client = find(socket);
    if (!client)
        return;
    const RemoteMessage message = RemoteMessage::parse(text.toUtf8());
    switch (message.type) {
    case RemoteMessage::Type::Invalid:
        drop(socket);
        return;
    case RemoteMessage::Type::Auth:
        authenticate(*client, message.pin);
        return;
    case RemoteMessage::Type::Command:
        runCommand(*client, message);
        return;
    case RemoteMessage::Type::Ping:
        // The server's clock, from which the page dates its commands.
        send(socket, {{QStringLiteral("type"), QStringLiteral("pong")},
                      {QStringLiteral("t"), double(m_now())}});
        return;
    }
}

void RemoteServer::authenticate(Client &client, const QString &pin)
{
    QWebSocket *socket = client.socket;
    Failures &failures = m_failures[address(socket)];
    const qint64 now = m_now();
    auto answer = [this, socket](bool ok, const QString &reason = {}) {
        QJsonObject m{{QStringLiteral("type"), QStringLiteral("auth")}, {QStringLiteral("ok"), ok}};
        if (!reason.isEmpty())
            m.insert(QStringLiteral("reason"), reason);
        send(socket, m);
    };
    if (failures.lockedUntil > now) {
        answer(false, QStringLiteral("locked"));
        return;
    }
    if (!sameInConstantTime(pin.toUtf8(), m_pin.toUtf8())) {
        if (++failures.count >= kWrongPinsAllowed) {
            failures.count = 0;
            failures.lockedUntil = now + kLockoutMs;
        }
        answer(false, QStringLiteral("pin"));
        return;
    }
    if (!client.controller && controllerCount() >= kMaxControllers) {
        answer(false, QStringLiteral("full"));
        return;
    }
    failures = {};
    client.controller = true;
    answer(true);
    emit clientsChanged();
    emit controllerJoined();
}

void RemoteServer::runCommand(Client &client, const RemoteMessage &message)
{
    const QString &name = message.command;
    const qint64 version = message.version;
    QWebSocket *socket = client.socket;
    auto refuse = [this, socket](const QString &reason) {
        send(socket, {{QStringLiteral("type"), QStringLiteral("refused")},
                      {QStringLiteral("reason"), reason}});
        send(socket, stateMessage());
    };
    if (!client.controller) {
        refuse(QStringLiteral("pin"));
        return;
    }
    // A bucket of 20 commands that refills at 20 a second.
    const qint64 now = m_now();
    client.tokens =
        std::min<double>(kCommandsPerSecond,
                         client.tokens + (now - client.lastRefill) * kCommandsPerSecond / 1000.0);
    client.lastRefill = now;
    if (client.tokens < 1) {
        refuse(QStringLiteral("rate"));
        return;
    }
    client.tokens -= 1;
    // Held back by the network: the page has told its user it did not arrive.
    if (message.at >= 0 && (now - message.at > kLateMs || message.at > now + kLateMs)) {
        refuse(QStringLiteral("late"));
        return;
    }
    if (name == client.lastCommand && now - client.lastAccepted < kDoubleTapMs) {
        refuse(QStringLiteral("double"));
        return;
    }
    if (version != m_version) {
        refuse(QStringLiteral("stale"));
        return;
    }
    client.lastCommand = name;
    client.lastAccepted = now;
    emit command(name); // the board runs it and publishes what changed
    if (Client *still = find(socket); still && m_version == version)
        send(socket, stateMessage()); // nothing changed: say so, so the page is not left waiting
}

void RemoteServer::send(QWebSocket *socket, const QJsonObject &message)
{
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
