#include "network/remotelink.h"

#include "core/commands.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

namespace {

QString &program()
{
    static QString path;
    return path;
}

} // namespace

RemoteLink::RemoteLink(QObject *parent) : QObject(parent)
{
    m_restart = new QTimer(this);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &RemoteLink::launch);
    m_done = new QTimer(this);
    m_done->setSingleShot(true);
    m_done->setInterval(0);
    connect(m_done, &QTimer::timeout, this, [this] { send({{QStringLiteral("done"), true}}); });
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(kHeartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        if (QDateTime::currentMSecsSinceEpoch() - m_heard > kSilentChildMs) {
            m_process->kill(); // finished() starts it again
            return;
        }
        send({{QStringLiteral("ping"), true}});
    });
}

RemoteLink::~RemoteLink()
{
    blockSignals(true); // the owner may be half destroyed already
    stop();
}

void RemoteLink::setProgram(const QString &path)
{
    program() = path;
}

qint64 RemoteLink::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void RemoteLink::start(int port)
{
    stop();
    if (port < 0 || (port > 0 && port < 1024) || port > 65535) {
        m_error = QStringLiteral("端口须在1024–65535之间");
        emit statusChanged();
        return;
    }
    m_port = port;
    m_backoff = kFirstRestartMs;
    if (m_pin.isEmpty())
        newPin();
    launch();
}

void RemoteLink::stop()
{
    m_port = -1;
    m_restart->stop();
    m_heartbeat->stop();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        delete m_process;
        m_process = nullptr;
    }
    m_listening = 0;
    m_viewers = m_controllers = m_wrongPins = 0;
    m_locked = false;
    emit clientsChanged();
}

void RemoteLink::launch()
{
    if (m_port < 0)
        return;
    const QString path = !program().isEmpty() ? program()
                                              : QDir(QCoreApplication::applicationDirPath())
                                                    .filePath(QStringLiteral("scoreboard-remote"));
    m_process = new QProcess(this);
    // Its complaints go where ours go; its answers come to us.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &RemoteLink::readLines);
    connect(m_process, &QProcess::finished, this, [this] { finished(); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        m_error = QStringLiteral("无法启动远程控制程序（scoreboard-remote）");
        emit statusChanged();
        finished();
    });
    m_process->start(path, {QString::number(m_port)});
    m_heard = QDateTime::currentMSecsSinceEpoch();
    m_heartbeat->start();
    send({{QStringLiteral("pin"), m_pin}});
    // The PIN tries the last server counted: a restart clears no lockout.
    if (!m_pinTries.isEmpty())
        send({{QStringLiteral("pinTries"), m_pinTries}});
    if (!m_state.isEmpty())
        send({{QStringLiteral("state"), m_state}});
}

void RemoteLink::finished()
{
    if (!m_process)
        return;
    m_process->deleteLater();
    m_process = nullptr;
    m_heartbeat->stop();
    const bool wasListening = m_listening != 0;
    m_listening = 0;
    m_viewers = m_controllers = 0;
    emit clientsChanged();
    if (wasListening)
        emit statusChanged();
    if (m_port < 0)
        return;
    // Died, was killed or found its port taken: the board carries on; the server comes back
    // (on the port once it is free), the pages reconnect.
    m_restart->start(m_backoff);
    m_backoff = std::min(m_backoff * 2, kLastRestartMs);
}

void RemoteLink::newPin()
{
    m_pin = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                     QLatin1Char('0'));
    m_wrongPins = 0;
    m_locked = false;
    m_pinTries = {}; // the old guesses say nothing of the new PIN
    send({{QStringLiteral("pin"), m_pin}});
    emit clientsChanged();
}

void RemoteLink::publish(const BoardState &board)
{
    const QJsonObject state = board.toJson();
    if (state == m_state)
        return;
    m_state = state;
    send({{QStringLiteral("state"), m_state}});
}

void RemoteLink::send(const QJsonObject &message)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    if (m_process->bytesToWrite() > kMaxPending) { // a child that no longer reads
        m_process->kill();
        return;
    }
    m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void RemoteLink::readLines()
{
    while (m_process && m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(kMaxLine + 1);
        m_heard = QDateTime::currentMSecsSinceEpoch();
        if (line.size() > kMaxLine) {
            m_process->kill();
            return;
        }
        handle(QJsonDocument::fromJson(line).object());
    }
    if (m_process && m_process->bytesAvailable() > kMaxLine)
        m_process->kill();
}

void RemoteLink::handle(const QJsonObject &m)
{
    if (m.contains(QLatin1String("cmd"))) {
        // Through the same table as the keys: a name it does not hold runs nothing.
        if (const std::optional<Command> c =
                commandFromWire(m.value(QLatin1String("cmd")).toString()))
            emit command(*c);
        // After what the command changed has gone out: the board publishes on a zero timer once
        // painted, and this one, started after it, fires after it.
        m_done->start();
    } else if (m.contains(QLatin1String("listening"))) {
        m_listening = quint16(m.value(QLatin1String("listening")).toInt());
        m_error.clear();
        m_backoff = kFirstRestartMs;
        emit statusChanged();
    } else if (m.contains(QLatin1String("error"))) {
        m_error = m.value(QLatin1String("error")).toString().left(200);
        emit statusChanged();
    } else if (m.contains(QLatin1String("clients"))) {
        const QJsonObject c = m.value(QLatin1String("clients")).toObject();
        m_viewers = c.value(QLatin1String("viewers")).toInt();
        m_controllers = c.value(QLatin1String("controllers")).toInt();
        m_wrongPins = c.value(QLatin1String("wrongPins")).toInt();
        m_locked = c.value(QLatin1String("locked")).toBool();
        m_pinTries = c.value(QLatin1String("pinTries")).toObject();
        emit clientsChanged();
    } else if (m.contains(QLatin1String("joined"))) {
        emit controllerJoined();
    }
}
