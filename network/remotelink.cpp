#include "network/remotelink.h"

#include "core/commands.h"
#include "network/childlink.h"
#include "network/linkprotocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

namespace {

QString &program()
{
    static QString path;
    return path;
}

QJsonValue field(const QJsonObject &m, const char *key)
{
    return m.value(QLatin1String(key));
}

} // namespace

RemoteLink::RemoteLink(QObject *parent) : QObject(parent), m_child(new ChildLink(this))
{
    connect(m_child, &ChildLink::launched, this, &RemoteLink::launched);
    connect(m_child, &ChildLink::received, this, &RemoteLink::handle);
    connect(m_child, &ChildLink::ended, this, &RemoteLink::ended);
    connect(m_child, &ChildLink::failedToStart, this, [this] {
        m_error = QStringLiteral("无法启动远程控制程序（scoreboard-remote）");
        emit statusChanged();
    });
    m_done = new QTimer(this);
    m_done->setSingleShot(true);
    m_done->setInterval(0);
    connect(m_done, &QTimer::timeout, this, [this] { send({{QLatin1String(Link::kDone), true}}); });
}

RemoteLink::~RemoteLink()
{
    blockSignals(true); // the owner may be half destroyed already
}

void RemoteLink::setProgram(const QString &path)
{
    program() = path;
}

bool RemoteLink::isStarted() const
{
    return m_child->isOn();
}

qint64 RemoteLink::processId() const
{
    return m_child->processId();
}

void RemoteLink::start(int port)
{
    stop();
    if (port < 0 || (port > 0 && port < 1024) || port > 65535) {
        m_error = QStringLiteral("端口须在1024–65535之间");
        emit statusChanged();
        return;
    }
    if (m_pin.isEmpty())
        newPin();
    const QString path = !program().isEmpty() ? program()
                                              : QDir(QCoreApplication::applicationDirPath())
                                                    .filePath(QStringLiteral("scoreboard-remote"));
    m_child->start(path, {QString::number(port)});
}

void RemoteLink::stop()
{
    m_child->stop();
    m_listening = 0;
    m_refusedBefore += m_refused;
    m_refused = 0;
    m_viewers = m_controllers = m_wrongPins = 0;
    m_locked = false;
    emit clientsChanged();
    forgetWaiting();
}

void RemoteLink::launched()
{
    send({{QLatin1String(Link::kPin), m_pin}});
    // The PIN tries the last server counted: a restart clears no lockout.
    if (!m_pinTries.isEmpty())
        send({{QLatin1String(Link::kPinTries), m_pinTries}});
    if (!m_state.isEmpty())
        send({{QLatin1String(Link::kState), m_state}});
}

void RemoteLink::ended()
{
    // Died, was killed or found its port taken: the board carries on; the server comes back
    // (on the port once it is free), the pages reconnect.
    const bool wasListening = m_listening != 0;
    m_listening = 0;
    m_refusedBefore += m_refused;
    m_refused = 0;
    m_viewers = m_controllers = 0;
    emit clientsChanged();
    forgetWaiting();
    if (wasListening)
        emit statusChanged();
}

void RemoteLink::newPin()
{
    m_pin = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                     QLatin1Char('0'));
    m_wrongPins = 0;
    m_locked = false;
    m_pinTries = {}; // the old guesses say nothing of the new PIN
    send({{QLatin1String(Link::kPin), m_pin}});
    emit clientsChanged();
}

void RemoteLink::publish(const QJsonObject &state)
{
    if (state == m_state)
        return;
    m_state = state;
    send({{QLatin1String(Link::kState), m_state}});
}

void RemoteLink::send(const QJsonObject &message)
{
    m_child->send(message);
}

void RemoteLink::handle(const QJsonObject &m)
{
    if (m.contains(QLatin1String(Link::kCommand))) {
        // Through the same table as the keys: a name it does not hold runs nothing.
        if (const std::optional<Command> c = commandFromWire(field(m, Link::kCommand).toString()))
            emit command(*c);
        // After what the command changed has gone out: the board publishes on a zero timer once
        // painted, and this one, started after it, fires after it.
        m_done->start();
    } else if (m.contains(QLatin1String(Link::kListening))) {
        m_listening = quint16(field(m, Link::kListening).toInt());
        m_error.clear();
        m_child->settled();
        emit statusChanged();
    } else if (m.contains(QLatin1String(Link::kError))) {
        m_error = field(m, Link::kError).toString().left(200);
        emit statusChanged();
    } else if (m.contains(QLatin1String(Link::kClients))) {
        const QJsonObject c = field(m, Link::kClients).toObject();
        m_viewers = field(c, Link::kViewers).toInt();
        m_controllers = field(c, Link::kControllers).toInt();
        m_wrongPins = field(c, Link::kWrongPins).toInt();
        m_locked = field(c, Link::kLocked).toBool();
        m_refused = std::max(0, field(c, Link::kRefused).toInt());
        m_pinTries = field(c, Link::kPinTries).toObject();
        emit clientsChanged();
    } else if (m.contains(QLatin1String(Link::kJoined))) {
        emit controllerJoined();
    } else if (m.contains(QLatin1String(Link::kPairing))) {
        const QJsonObject p = field(m, Link::kPairing).toObject();
        const int id = field(p, Link::kId).toInt();
        if (id > 0 && m_waiting.size() < 64) {
            m_waiting.append({id, field(p, Link::kFrom).toString().left(64)});
            emit pairingChanged();
        }
    } else if (m.contains(QLatin1String(Link::kPairingEnded))) {
        const int id = field(m, Link::kPairingEnded).toInt();
        if (m_waiting.removeIf([id](const Waiting &w) { return w.id == id; }) > 0)
            emit pairingChanged();
    }
}

void RemoteLink::answerPairing(bool allow)
{
    if (m_waiting.isEmpty())
        return;
    const Waiting w = m_waiting.takeFirst();
    send({{QLatin1String(Link::kPairingAnswer),
           QJsonObject{{QLatin1String(Link::kId), w.id}, {QLatin1String(Link::kAllow), allow}}}});
    emit pairingChanged();
}

void RemoteLink::forgetWaiting()
{
    // The phones waited on a server that is gone; they ask again on the next.
    if (!m_waiting.isEmpty()) {
        m_waiting.clear();
        emit pairingChanged();
    }
}
