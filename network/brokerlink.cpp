#include "network/brokerlink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

BrokerLink::BrokerLink(QObject *parent)
    : QObject(parent), m_boardId(QString::number(QRandomGenerator::global()->generate64(), 36))
{
    m_restart = new QTimer(this);
    m_restart->setSingleShot(true);
    connect(m_restart, &QTimer::timeout, this, &BrokerLink::launch);
}

BrokerLink::~BrokerLink()
{
    blockSignals(true); // the owner may be half destroyed already
    stop();
}

void BrokerLink::setProgram(const QString &path)
{
    program() = path;
}

bool BrokerLink::validCourt(const QString &court)
{
    if (court.isEmpty() || court.size() > kMaxCourt)
        return false;
    for (const QChar c : court) {
        if (c == u'/' || c == u'+' || c == u'#' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QByteArray BrokerLink::topic(const QString &court, const QString &leaf)
{
    return QStringLiteral("badminton/courts/%1/%2").arg(court, leaf).toUtf8();
}

QString BrokerLink::passwordFile(const QString &configPath)
{
    return QFileInfo(configPath).dir().filePath(QStringLiteral("broker-password.txt"));
}

bool BrokerLink::readPassword(const QString &configPath, QString *password, QString *error)
{
    password->clear();
    const QString path = passwordFile(configPath);
    QFile file(path);
    if (!file.exists())
        return true; // a user without a password, or no user at all
#ifdef Q_OS_UNIX
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                        QFileDevice::WriteOther;
    if (file.permissions() & others) {
        *error =
            QStringLiteral("密码文件 %1 其他用户可读，已拒绝使用（请改为仅本人可读：chmod 600）")
                .arg(QDir::toNativeSeparators(path));
        return false;
    }
#endif
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取密码文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The first line; a password is short.
    *password = QString::fromUtf8(file.read(1024)).section(u'\n', 0, 0).trimmed();
    return true;
}

qint64 BrokerLink::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void BrokerLink::start(const Broker &broker)
{
    if (m_on && broker == m_broker)
        return;
    stop();
    m_broker = broker;
    if (!validCourt(broker.court)) {
        m_error = QStringLiteral("场地名称须为1–%1个字符，且不含 / + #").arg(kMaxCourt);
        emit statusChanged();
        return;
    }
    if (broker.port < 1 || broker.port > 65535) {
        m_error = QStringLiteral("消息服务器端口须在1–65535之间");
        emit statusChanged();
        return;
    }
    m_on = true;
    m_error.clear();
    m_backoff = kFirstRestartMs;
    launch();
}

void BrokerLink::stop()
{
    m_on = false;
    m_restart->stop();
    if (m_process) {
        m_process->disconnect(this);
        // The end of its input: it tells the hall this court is offline, then leaves.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(1000))
            m_process->kill();
        m_process->waitForFinished(1000);
        delete m_process;
        m_process = nullptr;
    }
    if (m_connected || m_duplicate) {
        m_connected = m_duplicate = false;
        emit statusChanged();
    }
}

void BrokerLink::launch()
{
    if (!m_on)
        return;
    const QString path = !program().isEmpty() ? program()
                                              : QDir(QCoreApplication::applicationDirPath())
                                                    .filePath(QStringLiteral("scoreboard-mqtt"));
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &BrokerLink::readLines);
    connect(m_process, &QProcess::finished, this, &BrokerLink::finished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        m_error = QStringLiteral("无法启动消息发布程序（scoreboard-mqtt）");
        emit statusChanged();
        finished();
    });
    m_process->start(path, {});
    send({{QStringLiteral("broker"), QJsonObject{{QStringLiteral("host"), m_broker.host},
                                                 {QStringLiteral("port"), m_broker.port},
                                                 {QStringLiteral("court"), m_broker.court},
                                                 {QStringLiteral("user"), m_broker.user},
                                                 {QStringLiteral("password"), m_broker.password},
                                                 {QStringLiteral("board"), m_boardId}}}});
    if (!m_state.isEmpty())
        send({{QStringLiteral("state"), m_state}});
}

void BrokerLink::finished()
{
    if (!m_process)
        return;
    m_process->deleteLater();
    m_process = nullptr;
    if (m_connected) {
        m_connected = false;
        emit statusChanged();
    }
    if (!m_on)
        return;
    m_restart->start(m_backoff);
    m_backoff = std::min(m_backoff * 2, kLastRestartMs);
}

void BrokerLink::publish(const BoardState &board)
{
    const QJsonObject state = board.toJson();
    if (state == m_state)
        return;
    m_state = state;
    send({{QStringLiteral("state"), m_state}});
}

void BrokerLink::send(const QJsonObject &message)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // A child that stopped reading is not waited for: it is started afresh.
    if (m_process->bytesToWrite() > 4 * kMaxLine) {
        m_process->kill();
        return;
    }
    m_process->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void BrokerLink::readLines()
{
    while (m_process && m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(kMaxLine);
        const QJsonObject m = QJsonDocument::fromJson(line).object();
        if (m.contains(QLatin1String("duplicate"))) {
            m_duplicate = m.value(QLatin1String("duplicate")).toBool();
            emit statusChanged();
        }
        if (!m.contains(QLatin1String("connected")))
            continue;
        m_connected = m.value(QLatin1String("connected")).toBool();
        m_error = m_connected ? QString() : m.value(QLatin1String("error")).toString().left(200);
        emit statusChanged();
    }
    if (m_process && m_process->bytesAvailable() > kMaxLine)
        m_process->kill();
}
