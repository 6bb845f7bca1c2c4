/*
 * Keeps a court's state, last reply and results in memory and relays them to a child process that
 * speaks to the message broker. start() checks the settings and runs the child, and from then on
 * the signals of m_child drive the work. State, reply and results are stored before they are sent,
 * so that a new child can be brought up to date. launched() gives it the settings, state and
 * reply, while the results wait until handle() sees it connect and then leave in batches through
 * sendBacklog(). Changes of connection, duplicate or error reach the owner through statusChanged.
 */
#include "network/brokerlink.h"

#include "network/childlink.h"
#include "network/linkprotocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace {

QString &program()
{
    // One path shared by every link, created on first use, so setProgram() works before any
    // BrokerLink exists.
    static QString path;
    return path;
}

} // namespace

// In base 36 the 64-bit board id is at most 13 digits and lower-case letters, so it has none of
// the characters that are special in a topic.
BrokerLink::BrokerLink(QObject *parent)
    : QObject(parent), m_child(new ChildLink(this)),
      m_boardId(QString::number(QRandomGenerator::global()->generate64(), 36))
{
    connect(m_child, &ChildLink::launched, this, &BrokerLink::launched);
    connect(m_child, &ChildLink::received, this, &BrokerLink::handle);
    connect(m_child, &ChildLink::ended, this, &BrokerLink::ended);
    // Brings sendBacklog() back for the ids it left when kBatchBytes stopped it.
    connect(m_child, &ChildLink::drained, this, &BrokerLink::sendBacklog);
    connect(m_child, &ChildLink::failedToStart, this, [this] {
        m_error = QStringLiteral("无法启动消息发布程序（scoreboard-mqtt）");
        emit statusChanged();
    });
}

BrokerLink::~BrokerLink()
{
    blockSignals(true); // the owner may be half destroyed already
}

void BrokerLink::setProgram(const QString &path)
{
    program() = path;
}

QString BrokerLink::passwordFile(const QString &configPath)
{
    return QFileInfo(configPath).dir().filePath(QStringLiteral("broker-password.txt"));
}

// A missing file counts as success with an empty password, and *error is written only when the
// result is false. At most 1024 bytes are read, and trimming removes a carriage return left before
// the newline, but also spaces around the password.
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
    // One such bit is enough to refuse: mode 0640 sets ReadGroup and fails, 0600 passes.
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
    return m_child->processId();
}

void BrokerLink::start(const Broker &broker)
{
    // m_on is part of the test so that the same settings can be started again after stop() or
    // after a refusal below.
    if (m_on && broker == m_broker)
        return;
    // Ends the old child and clears m_on before the checks, so a refused broker leaves the link
    // off.
    stop();
    m_broker = broker;
    if (!Topics::validCourt(broker.court)) {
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
    const QString path = !program().isEmpty() ? program()
                                              : QDir(QCoreApplication::applicationDirPath())
                                                    .filePath(QStringLiteral("scoreboard-mqtt"));
    // No setting is passed here: launched() sends them all, the password included, over the
    // child's input.
    m_child->start(path, {});
}

void BrokerLink::stop()
{
    m_on = false;
    // The end of its input: it tells the hall this court is offline, then leaves.
    m_child->stop(true);
    if (m_connected || m_duplicate) {
        m_connected = m_duplicate = false;
        emit statusChanged();
    }
}

void BrokerLink::launched()
{
    const auto key = [](const char *k) { return QLatin1String(k); };
    // The settings must be the first message. JSON numbers are doubles, so m_deskSeq stays exact
    // up to 2^53.
    m_child->send({{key(Link::kBroker), QJsonObject{{key(Link::kHost), m_broker.host},
                                                    {key(Link::kPort), m_broker.port},
                                                    {key(Link::kCourt), m_broker.court},
                                                    {key(Link::kUser), m_broker.user},
                                                    {key(Link::kPassword), m_broker.password},
                                                    {key(Link::kBoard), m_boardId},
                                                    {key(Link::kDeskSeq), double(m_deskSeq)}}}});
    if (!m_state.isEmpty())
        m_child->send({{key(Link::kState), m_state}});
    if (!m_reply.isEmpty())
        m_child->send({{key(Link::kReply), m_reply}});
    // The results wait for the child's first connect: written at once, a long log would stand
    // unread in its input over the stuck-child bound.
    m_backlogDue = true;
    // Ids left over from the previous child are dropped, because handle() rebuilds the whole list
    // at the next connect.
    m_backlog.clear();
}

void BrokerLink::sendBacklog()
{
    const qsizetype before = m_backlog.size();
    // The unread amount is checked again before each entry, so a batch passes the bound by one
    // entry at most.
    while (!m_backlog.isEmpty() && m_child->pendingBytes() < kBatchBytes) {
        const QJsonObject entry = m_results.value(m_backlog.takeFirst());
        // An id may have been evicted by keepResult() while it waited; value() then gives an empty
        // object, which is skipped.
        if (!entry.isEmpty())
            m_child->send({{QLatin1String(Link::kResult), entry}});
    }
    if (before > 0 && m_backlog.isEmpty())
        emit statusChanged(); // the console stops saying results wait
}

void BrokerLink::ended()
{
    if (m_connected) {
        m_connected = false;
        emit statusChanged();
    }
}

void BrokerLink::publish(const QJsonObject &state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_child->send({{QLatin1String(Link::kState), m_state}});
}

void BrokerLink::reply(const QJsonObject &answer)
{
    // Unlike publish(), an answer equal to the last one is sent again.
    m_reply = answer;
    m_child->send({{QLatin1String(Link::kReply), m_reply}});
}

void BrokerLink::keepResult(const QJsonObject &entry)
{
    const QString id = entry.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        return;
    // m_results and m_resultOrder hold the same ids, each once. A known id gets its new entry but
    // keeps its place in the order, so an update does not delay its eviction.
    if (!m_results.contains(id)) {
        if (m_results.size() >= Link::kMaxResults) {
            // The oldest gives way: a court with a season in its log still sends today's.
            m_results.remove(m_resultOrder.takeFirst());
            ++m_resultsDropped;
        }
        m_resultOrder.append(id);
    }
    m_results.insert(id, entry);
}

void BrokerLink::setResults(const QList<QJsonObject> &entries)
{
    // Relies on the entries being oldest first. With three more than kMaxResults, skipped is 3:
    // entries 0 to 2 are only counted and the loop starts at 3.
    const qsizetype skipped = std::max<qsizetype>(0, entries.size() - Link::kMaxResults);
    m_resultsDropped += skipped;
    for (qsizetype i = skipped; i < entries.size(); ++i)
        keepResult(entries[i]);
}

void BrokerLink::result(const QJsonObject &entry)
{
    const QString id = entry.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        return;
    keepResult(entry);
    if (m_backlogDue) {
        emit statusChanged(); // one more waits, and the console says so
        return;               // handed over with the rest at the child's connect
    }
    // The id may still be waiting in the backlog; the current entry goes out now, so it need not
    // go twice.
    m_backlog.removeOne(id);
    m_child->send({{QLatin1String(Link::kResult), entry}});
}

QString BrokerLink::resultsNote() const
{
    QStringList notes;
    if (m_resultsDropped > 0)
        notes << QStringLiteral("结果未能发送：较早的 %1 条成绩超出发送上限（最新 %2 条）")
                     .arg(m_resultsDropped)
                     .arg(Link::kMaxResults);
    // Until the results are handed over and the broker is connected, all stored results count as
    // waiting; after that only the ids left in m_backlog do.
    if (m_on && !m_results.isEmpty() && (m_backlogDue || !m_connected)) {
        const QString why = m_error.isEmpty() ? QStringLiteral("未连接消息服务器") : m_error;
        notes << QStringLiteral("结果未能发送：%1 条成绩等待发送（%2）")
                     .arg(m_results.size())
                     .arg(why);
    } else if (!m_backlog.isEmpty()) {
        notes << QStringLiteral("正在发送成绩：还有 %1 条").arg(m_backlog.size());
    }
    return notes.join(u'\n');
}

// An offer or a withdrawal ends the handling, but a duplicate notice falls through, so one message
// may carry both it and the connection state.
void BrokerLink::handle(const QJsonObject &m)
{
    const QJsonValue next = m.value(QLatin1String(Link::kNext));
    if (next.isObject()) {
        emit offered(QJsonDocument(next.toObject()).toJson(QJsonDocument::Compact));
        return;
    }
    if (m.contains(QLatin1String(Link::kWithdrawn))) {
        emit withdrawn();
        return;
    }
    if (m.contains(QLatin1String(Link::kDuplicate))) {
        m_duplicate = m.value(QLatin1String(Link::kDuplicate)).toBool();
        emit statusChanged();
    }
    if (!m.contains(QLatin1String(Link::kConnected)))
        return;
    m_connected = m.value(QLatin1String(Link::kConnected)).toBool();
    m_error = m_connected ? QString() : m.value(QLatin1String(Link::kError)).toString().left(200);
    if (m_connected) {
        m_child->settled();
        if (m_backlogDue) {
            // Newest first: today's results reach the desk before last season's.
            m_backlogDue = false;
            // Only the copy is reversed, since keepResult() evicts from the front of
            // m_resultOrder: a, b, c is sent as c, b, a.
            m_backlog = m_resultOrder;
            std::reverse(m_backlog.begin(), m_backlog.end());
            sendBacklog();
        }
    }
    emit statusChanged();
}
