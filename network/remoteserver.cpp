#include "network/remoteserver.h"

#include "network/boundedfront.h"
#include "network/httpfront.h"
#include "network/remoteprotocol.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace {

// The match without its running clocks: a second passing is no new version for a phone.
QJsonObject withoutClocks(QJsonObject snapshot)
{
    snapshot.remove(QStringLiteral("countdown"));
    snapshot.remove(QStringLiteral("elapsedSeconds"));
    return snapshot;
}

QString address(const QWebSocket *socket)
{
    return clientKey(socket->peerAddress());
}

// The phone's address as the operator knows it: "192.168.1.23", not "::ffff:192.168.1.23".
QString shownAddress(const QWebSocket *socket)
{
    bool v4 = false;
    const quint32 ip = socket->peerAddress().toIPv4Address(&v4);
    return v4 ? QHostAddress(ip).toString() : socket->peerAddress().toString();
}

} // namespace

RemoteServer::RemoteServer(QObject *parent) : QObject(parent)
{
    m_housekeeping = new QTimer(this);
    m_housekeeping->setObjectName(QStringLiteral("housekeeping"));
    m_housekeeping->start(m_limits.pingMs);
    connect(m_housekeeping, &QTimer::timeout, this, &RemoteServer::housekeep);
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

void RemoteServer::setLimits(const Limits &limits)
{
    m_limits = limits;
    m_guard.setLimits(limits);
    m_housekeeping->start(m_limits.pingMs);
}

bool RemoteServer::start(int port)
{
    stop();
    if (port < 0 || (port > 0 && port < 1024) || port > 65535) {
        m_error = QStringLiteral("端口须在1024–65535之间");
        return false;
    }
    auto *front = new HttpFront(
        [this] { return QJsonDocument(m_last).toJson(QJsonDocument::Compact); }, m_limits, this);
    if (!front->listen(quint16(port), &m_error)) {
        delete front;
        return false;
    }
    m_front = front;
    connect(m_front, &HttpFront::webSocket, this, &RemoteServer::accept);
    m_error.clear();
    return true;
}

void RemoteServer::stop()
{
    for (const Client &c : m_clients.takeAll()) {
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->close();
            c.socket->deleteLater();
        }
    }
    delete m_front;
    m_front = nullptr;
    m_guard.forgetAddresses();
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

void RemoteServer::setPin(const QString &pin)
{
    // 更换PIN clears every lockout: the old guesses say nothing of the new PIN.
    m_guard.setPin(pin);
    for (Client &c : m_clients) {
        const bool waiting = c.pairing != 0; // it proved the old PIN: nothing left to allow
        if (waiting) {
            m_pairingTokens.remove(c.pairing);
            emit pairingEnded(std::exchange(c.pairing, 0));
        }
        if ((c.controller || waiting) && c.socket) {
            c.controller = false;
            send(c.socket, {{QStringLiteral("type"), QStringLiteral("auth")},
                            {QStringLiteral("ok"), false},
                            {QStringLiteral("reason"), QStringLiteral("newPin")}});
        }
    }
    emit clientsChanged();
}

int RemoteServer::viewerCount() const
{
    return m_clients.viewers();
}

int RemoteServer::controllerCount() const
{
    return m_clients.controllers();
}

void RemoteServer::publish(const QJsonObject &now)
{
    if (now == m_last)
        return;
    m_last = now;
    if (QJsonObject match = withoutClocks(now); match != m_lastMatch) {
        m_lastMatch = match;
        ++m_version;
    }
    if (!m_front)
        return;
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
    // The live channel, or a phone's; and no more viewers than a club's screens could want.
    const QString path = socket->requestUrl().path();
    const bool control = path == QLatin1String("/control");
    const QString from = address(socket);
    if (path != QLatin1String("/live") && !control) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return;
    }
    QWebSocket *givesWay = nullptr;
    if (control ? !m_clients.roomToProve(from, &givesWay) : !m_clients.roomToView()) {
        refuse(socket);
        return;
    }
    if (givesWay) {
        ++m_refused;
        drop(givesWay);
    }
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(kMaxFrame);
    socket->setMaxAllowedIncomingMessageSize(kMaxFrame);
    Client client;
    client.socket = socket;
    client.control = control;
    client.from = from;
    client.since = client.heard = m_now();
    m_clients.add(client);
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (Client *c = m_clients.find(socket))
            c->heard = m_now();
    });
    // Every frame is looked at, not only the whole message: a message sent in pieces is never
    // verbatim as a whole.
    connect(socket, &QWebSocket::textFrameReceived, this, [this, socket](const QString &frame) {
        if (m_front && m_front->sentUnmasked(socket, frame.toUtf8()))
            drop(socket);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { receive(socket, message); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] { drop(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    send(socket, stateMessage());
    emit clientsChanged();
}

void RemoteServer::refuse(QWebSocket *socket)
{
    ++m_refused;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    socket->deleteLater();
    emit clientsChanged(); // the operator sees who is turned away
}

void RemoteServer::seat(Client &client, const QString &token)
{
    const QList<QPointer<QWebSocket>> leaving = m_clients.seat(client, token, m_now());
    m_refused += int(leaving.size());
    QMetaObject::invokeMethod(
        this,
        [this, leaving] {
            for (const QPointer<QWebSocket> &s : leaving)
                if (s)
                    drop(s);
        },
        Qt::QueuedConnection);
}

void RemoteServer::drop(QWebSocket *socket)
{
    const bool changed = m_clients.remove(socket);
    settlePairings();
    if (socket) {
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
    }
    if (changed)
        emit clientsChanged();
}

void RemoteServer::receive(QWebSocket *socket, const QString &text)
{
    Client *client = m_clients.find(socket);
    if (!client)
        return;
    client->heard = m_now();
    const QByteArray bytes = text.toUtf8();
    if (m_front && m_front->sentUnmasked(socket, bytes)) { // RFC 6455: a client always masks
        drop(socket);
        return;
    }
    const RemoteMessage message = RemoteMessage::parse(bytes);
    switch (message.type) {
    case RemoteMessage::Type::Invalid:
        drop(socket);
        return;
    case RemoteMessage::Type::Auth:
        if (!message.token.isEmpty())
            resume(*client, message.token);
        else
            authenticate(*client, message.pin);
        return;
    case RemoteMessage::Type::Command:
        runCommand(*client, message);
        return;
    case RemoteMessage::Type::Ping: {
        // A page pings once a second; a flood of them is no page, and costs every other client
        // the server's time.
        const qint64 now = m_now();
        if (now - client->pingsSince >= 1000) {
            client->pingsSince = now;
            client->pings = 0;
        }
        if (++client->pings > kMaxPingsPerSecond) {
            drop(socket);
            return;
        }
        // The server's clock, from which the page dates its commands.
        send(socket, {{QStringLiteral("type"), QStringLiteral("pong")},
                      {QStringLiteral("t"), double(m_now())}});
        return;
    }
    }
}

void RemoteServer::authenticate(Client &client, const QString &pin)
{
    QWebSocket *socket = client.socket;
    const qint64 now = m_now();
    const QString from = address(socket);
    auto answer = [this, socket](bool ok, const QString &reason = {}) {
        QJsonObject m{{QStringLiteral("type"), QStringLiteral("auth")}, {QStringLiteral("ok"), ok}};
        if (!reason.isEmpty())
            m.insert(QStringLiteral("reason"), reason);
        send(socket, m);
    };
    if (m_guard.pin().isEmpty()) { // none handed over yet: nothing can prove it
        answer(false, QStringLiteral("pin"));
        return;
    }
    if (!m_rate.take(from, now)) { // guesses count against the same rate as commands
        answer(false, QStringLiteral("rate"));
        return;
    }
    const PinGuard::Tried tried = m_guard.tryPin(from, pin, now);
    switch (tried.verdict) {
    case PinGuard::Verdict::NoPin:
        answer(false, QStringLiteral("pin"));
        return;
    case PinGuard::Verdict::Locked:
        answer(false, QStringLiteral("locked"));
        return;
    case PinGuard::Verdict::Wrong:
        // The operator's window says when the lock lapses, not only when it comes.
        if (tried.lockedAll)
            QTimer::singleShot(m_limits.lockoutMs + 100, this, &RemoteServer::clientsChanged);
        emit pinTriesChanged(); // on its way to the board before the phone hears of it
        answer(false, QStringLiteral("pin"));
        emit clientsChanged(); // the operator sees the count
        return;
    case PinGuard::Verdict::Proved:
        break;
    }
    if (m_askFirst) {
        askOperator(client, tried.token);
        return;
    }
    seat(client, tried.token);
    emit pinTriesChanged();
    send(socket, {{QStringLiteral("type"), QStringLiteral("auth")},
                  {QStringLiteral("ok"), true},
                  {QStringLiteral("token"), tried.token}});
    emit clientsChanged();
    emit controllerJoined();
}

void RemoteServer::askOperator(Client &client, const QString &token)
{
    // The PIN may be read off the hall's TV by anyone: the operator at the board says who commands.
    if (client.pairing != 0)
        return; // asked already: the PIN again changes nothing
    if (m_pairingTokens.size() >= kMaxPairings) {
        m_guard.forget(token);
        send(client.socket, {{QStringLiteral("type"), QStringLiteral("auth")},
                             {QStringLiteral("ok"), false},
                             {QStringLiteral("reason"), QStringLiteral("busy")}});
        return;
    }
    client.pairing = ++m_lastPairing;
    client.asked = m_now();
    m_pairingTokens.insert(client.pairing, token);
    send(client.socket, {{QStringLiteral("type"), QStringLiteral("pairing")}});
    emit pairingAsked(client.pairing, shownAddress(client.socket));
}

void RemoteServer::answerPairing(int id, bool allow)
{
    const QString token = m_pairingTokens.take(id);
    if (token.isEmpty())
        return;
    emit pairingEnded(id);
    for (Client &c : m_clients) {
        if (c.pairing != id || !c.socket)
            continue;
        c.pairing = 0;
        if (allow) {
            seat(c, token);
            send(c.socket, {{QStringLiteral("type"), QStringLiteral("auth")},
                            {QStringLiteral("ok"), true},
                            {QStringLiteral("token"), token}});
            emit pinTriesChanged();
            emit clientsChanged();
            emit controllerJoined();
            return;
        }
        send(c.socket, {{QStringLiteral("type"), QStringLiteral("auth")},
                        {QStringLiteral("ok"), false},
                        {QStringLiteral("reason"), QStringLiteral("refused")}});
        // Closed: a refused phone starts again from its PIN, and the operator is asked again.
        QMetaObject::invokeMethod(
            this, [this, s = c.socket] { drop(s); }, Qt::QueuedConnection);
        break;
    }
    m_guard.forget(token);
    emit pinTriesChanged();
}

void RemoteServer::settlePairings()
{
    for (auto it = m_pairingTokens.begin(); it != m_pairingTokens.end();) {
        const int id = it.key();
        const bool waiting = std::any_of(m_clients.begin(), m_clients.end(), [id](const Client &c) {
            return c.pairing == id && c.socket;
        });
        if (waiting) {
            ++it;
            continue;
        }
        m_guard.forget(it.value());
        it = m_pairingTokens.erase(it);
        emit pairingEnded(id);
        emit pinTriesChanged();
    }
}

void RemoteServer::resume(Client &client, const QString &token)
{
    QWebSocket *socket = client.socket;
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("auth")}};
    if (!m_rate.take(address(socket), m_now())) {
        answer.insert(QStringLiteral("ok"), false);
        answer.insert(QStringLiteral("reason"), QStringLiteral("rate"));
    } else if (!m_guard.resume(token)) {
        // Not a PIN try: nothing is counted, and the page falls back to the PIN it has.
        answer.insert(QStringLiteral("ok"), false);
        answer.insert(QStringLiteral("reason"), QStringLiteral("token"));
    } else {
        seat(client, token);
        answer.insert(QStringLiteral("ok"), true);
        answer.insert(QStringLiteral("token"), token);
        send(socket, answer);
        emit clientsChanged();
        return;
    }
    send(socket, answer);
}

QJsonObject RemoteServer::pinTries() const
{
    return m_guard.tries(m_now());
}

void RemoteServer::restorePinTries(const QJsonObject &tries)
{
    m_guard.restore(tries, m_now());
    emit clientsChanged();
}

bool RemoteServer::pinLocked() const
{
    return m_guard.lockedAll(m_now());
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
    const qint64 now = m_now();
    if (!m_rate.take(address(socket), now)) {
        refuse(QStringLiteral("rate"));
        return;
    }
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
    // What the board would refuse, refused here with its reason, from the board's own facts.
    if (!m_last.value(QStringLiteral("can")).toArray().contains(name)) {
        refuse(refusal(name));
        return;
    }
    client.lastCommand = name;
    client.lastAccepted = client.active = now;
    client.awaiting = true;
    client.awaitedVersion = version;
    emit command(name); // the board runs it, publishes what changed, then says it is done
}

QString RemoteServer::refusal(const QString &command) const
{
    // As the board says it: the reason it published for the command, else nothing to do.
    const QString why =
        m_last.value(QStringLiteral("refusals")).toObject().value(command).toString().left(32);
    return why.isEmpty() ? QStringLiteral("nothing") : why;
}

void RemoteServer::commandDone()
{
    // A command that changed nothing gets the board as it stands, so the page is not left
    // waiting; one that changed it was answered by the new state already.
    for (Client &c : m_clients) {
        if (!c.awaiting || !c.socket)
            continue;
        c.awaiting = false;
        if (c.awaitedVersion == m_version)
            send(c.socket, stateMessage());
    }
}

void RemoteServer::housekeep()
{
    const QList<QWebSocket *> gone = m_clients.overdue(m_now(), m_limits);
    for (const Client &c : std::as_const(m_clients))
        if (c.socket && !gone.contains(c.socket))
            c.socket->ping(); // answered by any browser on its own
    for (QWebSocket *socket : gone)
        drop(socket);
}

void RemoteServer::send(QWebSocket *socket, const QJsonObject &message)
{
    // A client that does not read what it is sent is not given more to hold.
    if (socket->bytesToWrite() > kMaxUnsent) {
        QMetaObject::invokeMethod(
            this, [this, s = QPointer<QWebSocket>(socket)] { drop(s); }, Qt::QueuedConnection);
        return;
    }
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}
