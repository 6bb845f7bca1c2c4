#include "network/childlink.h"

#include "network/linkprotocol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

namespace {

class ProcessTransport : public ChildTransport
{
public:
    ProcessTransport()
    {
        // Its complaints go where ours go; its answers come to us.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_process, &QProcess::finished, this, &ChildTransport::ended);
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            emit failedToStart();
            emit ended();
        });
    }
    QIODevice *device() override { return &m_process; }
    void start(const QString &program, const QStringList &arguments) override
    {
        m_process.start(program, arguments);
    }
    void kill() override { m_process.kill(); }
    void closeInput() override { m_process.closeWriteChannel(); }
    qint64 processId() const override { return m_process.processId(); }

private:
    QProcess m_process;
};

ChildLink::TransportFactory &factory()
{
    static ChildLink::TransportFactory make;
    return make;
}

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ChildLink::ChildLink(QObject *parent) : QObject(parent), m_backoff(m_limits.firstRestartMs)
{
    m_restart = new QTimer(this);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &ChildLink::launch);
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(m_limits.childPingMs);
    connect(m_heartbeat, &QTimer::timeout, this, &ChildLink::heartbeat);
}

ChildLink::~ChildLink()
{
    blockSignals(true); // the owner may be half destroyed already
    stop(true);
}

void ChildLink::setLimits(const Limits &limits)
{
    m_limits = limits;
    m_heartbeat->setInterval(m_limits.childPingMs);
    m_backoff = m_limits.firstRestartMs;
}

int ChildLink::restartPauseMs() const
{
    return m_restart->isActive() ? m_restart->interval() : 0;
}

void ChildLink::setTransportFactory(TransportFactory make)
{
    factory() = std::move(make);
}

qint64 ChildLink::processId() const
{
    return m_child ? m_child->processId() : 0;
}

void ChildLink::start(const QString &program, const QStringList &arguments)
{
    stop();
    m_program = program;
    m_arguments = arguments;
    m_on = true;
    m_backoff = m_limits.firstRestartMs;
    launch();
}

void ChildLink::stop(bool goodbye)
{
    m_on = false;
    m_restart->stop();
    m_heartbeat->stop();
    retire(goodbye);
}

void ChildLink::retire(bool goodbye)
{
    if (!m_child)
        return;
    ChildTransport *child = m_child;
    m_child = nullptr;
    child->disconnect(this);
    child->device()->disconnect(this);
    // It ends on its own time, not the board's: whoever outlives the link deletes it.
    child->setParent(QCoreApplication::instance());
    connect(child, &ChildTransport::ended, child, &QObject::deleteLater);
    if (goodbye) {
        child->closeInput();
        QTimer::singleShot(Link::kGoodbyeMs, child, &ChildTransport::kill);
    } else {
        child->kill();
    }
}

void ChildLink::settled()
{
    m_backoff = m_limits.firstRestartMs;
}

void ChildLink::launch()
{
    if (!m_on)
        return;
    m_child = factory() ? factory()() : new ProcessTransport;
    m_child->setParent(this);
    connect(m_child->device(), &QIODevice::readyRead, this, &ChildLink::readLines);
    connect(m_child->device(), &QIODevice::bytesWritten, this, &ChildLink::drained);
    connect(m_child, &ChildTransport::ended, this, &ChildLink::childEnded);
    connect(m_child, &ChildTransport::failedToStart, this, &ChildLink::failedToStart);
    m_heard = now();
    m_unanswered = 0;
    m_heartbeat->start();
    m_child->start(m_program, m_arguments);
    if (m_child) // it may have failed to start already
        emit launched();
}

void ChildLink::childEnded()
{
    if (!m_child)
        return;
    m_child->deleteLater();
    m_child = nullptr;
    m_heartbeat->stop();
    emit ended();
    if (!m_on)
        return;
    m_restart->start(m_backoff);
    m_backoff = std::min(m_backoff * 2, m_limits.lastRestartMs);
}

void ChildLink::heartbeat()
{
    if (!m_child)
        return;
    // Silent for the limit and for as many pings: a board that was itself starved (its timer
    // fires late, once) does not take a child it gave no chance to answer for dead.
    const int pings = std::max(1, m_limits.childSilentMs / std::max(1, m_limits.childPingMs));
    if (now() - m_heard > m_limits.childSilentMs && m_unanswered >= pings) {
        m_child->kill(); // ended() follows, and a new child after the pause
        return;
    }
    ++m_unanswered;
    send({{QLatin1String(Link::kPing), true}});
}

void ChildLink::send(const QJsonObject &message)
{
    if (!m_child)
        return;
    QIODevice *device = m_child->device();
    if (!device->isWritable())
        return;
    if (device->bytesToWrite() > Link::kMaxPending) { // a child that no longer reads
        m_child->kill();
        return;
    }
    device->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

qint64 ChildLink::pendingBytes() const
{
    return m_child ? m_child->device()->bytesToWrite() : 0;
}

void ChildLink::readLines()
{
    // The child may end, or the owner stop the link, in any handler of a line.
    while (m_child && m_child->device()->canReadLine()) {
        // Two past the bound: readLine may stop a byte short of what it is asked for, and a line
        // cut at the bound would pass in pieces, each taken for a line of its own.
        const QByteArray line = m_child->device()->readLine(Link::kMaxLine + 2);
        m_heard = now();
        m_unanswered = 0;
        if (line.size() > Link::kMaxLine) {
            m_child->kill();
            return;
        }
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (!message.contains(QLatin1String(Link::kPong)))
            emit received(message);
    }
    if (m_child && m_child->device()->bytesAvailable() > Link::kMaxLine)
        m_child->kill();
}
