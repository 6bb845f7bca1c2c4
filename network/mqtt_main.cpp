// scoreboard-mqtt: the board's connection to the hall's message broker, in a process of its own,
// so that the board never loads the MQTT library unless a broker is set, and a broker that is
// slow, down or silent can never hold up a key. It talks to the board over its standard input
// and output (see brokerlink.h); libmosquitto runs its network loop on a thread of its own and
// reconnects by itself, at most every 2 seconds. A second, quiet connection holds the board's
// presence: MQTT gives a connection one last will, and the court's online flag has the first.
#include "core/assignment.h"
#include "network/linkprotocol.h"
#include "network/topics.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// The shortest libmosquitto takes; the broker gives up on a silent client after 1.5 of them.
constexpr int kKeepAliveSeconds = 5;
constexpr int kQos = 1;
// A match's id as a level of a results topic: the desk's (40 characters) or the court's own
// (its court's name and the time of its first point).
constexpr int kMaxId = 64;

void tell(const QJsonObject &message)
{
    static std::mutex out;
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    const std::lock_guard<std::mutex> lock(out);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// One connection to the broker with its own last will, looping on a thread of its own.
class Connection
{
public:
    Connection(const QJsonObject &broker, const QByteArray &willTopic, const QByteArray &will)
    {
        m_mosq = mosquitto_new(nullptr, true, this); // a random client id, a clean session
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // A board that crashes or loses the network is seen gone within the keep-alive.
        mosquitto_will_set(m_mosq, willTopic.constData(), int(will.size()), will.constData(), kQos,
                           true);
        const QByteArray user = broker.value(QLatin1String(Link::kUser)).toString().toUtf8();
        const QByteArray password =
            broker.value(QLatin1String(Link::kPassword)).toString().toUtf8();
        if (!user.isEmpty())
            mosquitto_username_pw_set(m_mosq, user.constData(),
                                      password.isEmpty() ? nullptr : password.constData());
        mosquitto_reconnect_delay_set(m_mosq, 1, 2, false);
    }
    ~Connection() { mosquitto_destroy(m_mosq); }

    mosquitto *handle() const { return m_mosq; }
    void publish(const QByteArray &topic, const QByteArray &payload, bool retain = true)
    {
        const std::lock_guard<std::mutex> lock(m_acks);
        int mid = 0;
        if (mosquitto_publish(m_mosq, &mid, topic.constData(), int(payload.size()),
                              payload.constData(), kQos, retain) == MOSQ_ERR_SUCCESS)
            m_unacknowledged.insert(mid);
    }
    // The broker has a message (its PUBACK came); on libmosquitto's thread.
    void acknowledged(int mid)
    {
        {
            const std::lock_guard<std::mutex> lock(m_acks);
            m_unacknowledged.erase(mid);
        }
        m_acked.notify_all();
    }
    // Waits until the broker has every message published so far, at most this long: a socket
    // closed on unread input is reset, and the broker may drop what it had not read yet (the
    // day's last result, sent just before the board left).
    void flush(std::chrono::milliseconds within)
    {
        std::unique_lock<std::mutex> lock(m_acks);
        m_acked.wait_for(lock, within, [this] { return m_unacknowledged.empty(); });
    }

private:
    mosquitto *m_mosq = nullptr;
    std::mutex m_acks;
    std::condition_variable m_acked;
    std::set<int> m_unacknowledged;
};

class Publisher
{
public:
    explicit Publisher(const QJsonObject &broker)
        : m_host(broker.value(QLatin1String(Link::kHost)).toString().toUtf8()),
          m_port(broker.value(QLatin1String(Link::kPort)).toInt()),
          m_board(broker.value(QLatin1String(Link::kBoard)).toString().toUtf8()),
          m_stateTopic(Topics::court(broker.value(QLatin1String(Link::kCourt)).toString(),
                                     QStringLiteral("state"))),
          m_onlineTopic(Topics::court(broker.value(QLatin1String(Link::kCourt)).toString(),
                                      QStringLiteral("online"))),
          m_boardsTopic(Topics::court(broker.value(QLatin1String(Link::kCourt)).toString(),
                                      QStringLiteral("boards/"))),
          m_nextTopic(Topics::court(broker.value(QLatin1String(Link::kCourt)).toString(),
                                    QStringLiteral("next"))),
          m_replyTopic(Topics::court(broker.value(QLatin1String(Link::kCourt)).toString(),
                                     QStringLiteral("reply"))),
          m_resultsTopic(Topics::result(broker.value(QLatin1String(Link::kCourt)).toString())),
          m_deskSeq(qint64(broker.value(QLatin1String(Link::kDeskSeq)).toDouble()))
    {
        mosquitto_lib_init();
        m_main = std::make_unique<Connection>(broker, m_onlineTopic, "0");
        m_presence = std::make_unique<Connection>(broker, m_boardsTopic + m_board, QByteArray());
        mosquitto *mosq = m_main->handle();
        mosquitto_connect_callback_set(mosq, [](mosquitto *, void *self, int rc) {
            static_cast<Publisher *>(self)->connected(rc);
        });
        mosquitto_disconnect_callback_set(mosq, [](mosquitto *, void *self, int) {
            static_cast<Publisher *>(self)->disconnected();
        });
        mosquitto_message_callback_set(mosq,
                                       [](mosquitto *, void *self, const mosquitto_message *m) {
                                           static_cast<Publisher *>(self)->received(m);
                                       });
        mosquitto_subscribe_callback_set(mosq,
                                         [](mosquitto *, void *self, int mid, int, const int *) {
                                             static_cast<Publisher *>(self)->subscribed(mid);
                                         });
        mosquitto_user_data_set(mosq, this);
        for (Connection *c : {m_main.get(), m_presence.get()})
            mosquitto_publish_callback_set(c->handle(), [](mosquitto *m, void *self, int mid) {
                static_cast<Publisher *>(self)->connection(m)->acknowledged(mid);
            });
        mosquitto *presence = m_presence->handle();
        mosquitto_user_data_set(presence, this);
        mosquitto_connect_callback_set(presence, [](mosquitto *, void *self, int rc) {
            if (rc == 0)
                static_cast<Publisher *>(self)->present();
        });
    }

    ~Publisher()
    {
        m_main.reset();
        m_presence.reset();
        mosquitto_lib_cleanup();
    }

    // Connects on a thread of its own, every 2 seconds until the broker first answers; from then
    // on libmosquitto's loop keeps the connection and reconnects by itself.
    void start()
    {
        m_connector = std::thread([this] {
            QString said;
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_stopping) {
                lock.unlock();
                const int rc = mosquitto_connect_async(m_main->handle(), m_host.constData(), m_port,
                                                       kKeepAliveSeconds);
                lock.lock();
                if (rc == MOSQ_ERR_SUCCESS) {
                    mosquitto_loop_start(m_main->handle());
                    if (mosquitto_connect_async(m_presence->handle(), m_host.constData(), m_port,
                                                kKeepAliveSeconds) == MOSQ_ERR_SUCCESS)
                        mosquitto_loop_start(m_presence->handle());
                    m_looping = true;
                    return;
                }
                const QString error = QStringLiteral("无法连接消息服务器 %1:%2")
                                          .arg(QString::fromUtf8(m_host))
                                          .arg(m_port);
                if (error != said)
                    tell({{QLatin1String(Link::kConnected), false},
                          {QLatin1String(Link::kError), error}});
                said = error;
                m_wake.wait_for(lock, std::chrono::seconds(2), [this] { return m_stopping; });
            }
        });
    }

    // The board's state: kept for the next connection, sent now if connected.
    void publish(const QByteArray &state)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_state = state;
        if (m_connected)
            sendState();
    }

    // The court's answer to the desk, kept for the next connection like the state. One that
    // settles an assignment makes every copy of it, and every older one, stale.
    void reply(const QJsonObject &answer)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (answer.value(QLatin1String("status")).toString() != QLatin1String(Assignment::kWaiting))
            m_deskSeq = std::max(m_deskSeq, qint64(answer.value(QLatin1String("seq")).toDouble()));
        m_reply = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        if (m_connected)
            m_main->publish(m_replyTopic, m_reply);
    }

    // A result of the court's log (or its withdrawal: an empty message clears it), kept to be
    // published again on every connect: a broker that was down, or lost what it held, gets it.
    void result(const QJsonObject &entry)
    {
        const QString id = entry.value(QLatin1String("id")).toString();
        if (!Topics::validLevel(id, kMaxId))
            return;
        const QByteArray topic = m_resultsTopic + id.toUtf8();
        const QByteArray payload = entry.value(QLatin1String("withdrawn")).toBool()
                                       ? QByteArray()
                                       : QJsonDocument(entry).toJson(QJsonDocument::Compact);
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_results.count(topic)) {
            if (m_results.size() >= size_t(Link::kMaxResults)) {
                // The oldest gives way: the newest results are the ones the desk waits for.
                m_results.erase(m_resultOrder.front());
                m_resultOrder.pop_front();
            }
            m_resultOrder.push_back(topic);
        }
        m_results[topic] = payload;
        if (m_connected)
            m_main->publish(topic, payload);
    }

    // The board has gone: the hall sees it offline at once, not only after the keep-alive.
    void stop()
    {
        bool looping;
        bool connected;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            looping = m_looping;
            connected = m_connected;
            if (m_connected) {
                m_main->publish(m_onlineTopic, "0");
                m_presence->publish(m_boardsTopic + m_board, {});
            }
        }
        m_wake.notify_all();
        if (m_connector.joinable())
            m_connector.join();
        looping = looping || m_looping;
        if (looping) {
            for (Connection *c : {m_presence.get(), m_main.get()}) {
                // Within the board's goodbye, which kills a client that does not leave.
                if (connected)
                    c->flush(std::chrono::milliseconds(Link::kGoodbyeMs / 3));
                mosquitto_disconnect(c->handle());
                mosquitto_loop_stop(c->handle(), false);
            }
        }
    }

private:
    Connection *connection(mosquitto *m) const
    {
        return m == m_main->handle() ? m_main.get() : m_presence.get();
    }

    void disconnected()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_connected = false;
        }
        tell({{QLatin1String(Link::kConnected), false}});
    }

    void connected(int rc)
    {
        if (rc != 0) {
            // The operator reads this on the board: in Chinese.
            const QString error = rc == 4 || rc == 5
                                      ? QStringLiteral("消息服务器拒绝连接：用户名或密码不对")
                                      : QStringLiteral("消息服务器拒绝连接（代码 %1）").arg(rc);
            tell({{QLatin1String(Link::kConnected), false}, {QLatin1String(Link::kError), error}});
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_connected = true;
            // The other boards of this court, before this one says it is here: what is retained
            // now tells of boards already there, all of it before the subscription's answer.
            const QByteArray boards = m_boardsTopic + '+';
            m_othersKnown = false;
            mosquitto_subscribe(m_main->handle(), &m_boardsMid, boards.constData(), kQos);
            mosquitto_subscribe(m_main->handle(), nullptr, m_onlineTopic.constData(), kQos);
            // The desk's next match for this court, and for no other.
            mosquitto_subscribe(m_main->handle(), nullptr, m_nextTopic.constData(), kQos);
            m_main->publish(m_onlineTopic, "1");
            if (!m_reply.isEmpty())
                m_main->publish(m_replyTopic, m_reply);
            for (const auto &[topic, payload] : m_results)
                m_main->publish(topic, payload);
            // Every reconnect: a broker that restarted has lost what it held.
            if (!m_state.isEmpty())
                sendState();
        }
        tell({{QLatin1String(Link::kConnected), true}});
    }

    // Mosquitto answers a subscription before it sends what is retained: a word of this board's
    // own on the court's boards, not retained, comes back after all of that.
    void subscribed(int mid)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (mid == m_boardsMid && !m_othersKnown)
            m_main->publish(m_boardsTopic + m_board, "1", false);
    }

    void present()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_stopping)
            m_presence->publish(m_boardsTopic + m_board, "1");
    }

    // The court's flag and the boards on it, as others change them.
    void received(const mosquitto_message *m)
    {
        const QByteArray topic(m->topic);
        const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
        bool duplicate;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping)
                return;
            if (topic == m_nextTopic) {
                next(payload);
                return;
            }
            if (topic == m_onlineTopic) {
                // Another board of this court has gone (or this one's own will came late): the
                // court is still here, as this board shows it.
                if (payload != "1") {
                    m_main->publish(m_onlineTopic, "1");
                    if (!m_state.isEmpty())
                        sendState();
                }
                return;
            }
            const QByteArray board = topic.mid(m_boardsTopic.size());
            // Sent since the subscription (not retained): the boards already there have all
            // been heard of, and a state held back until then can go.
            const bool nowKnown = !m->retain && !m_othersKnown;
            if (nowKnown)
                m_othersKnown = true;
            if (board == m_board) {
                if (payload.isEmpty()) // an earlier life's last will, arrived after this one
                    m_presence->publish(topic, "1");
                if (nowKnown && m_connected && !m_state.isEmpty())
                    sendState();
                return;
            }
            const bool arrived = !payload.isEmpty() && m_others.count(board) == 0;
            if (payload.isEmpty())
                m_others.erase(board);
            else if (m_others.size() < kMaxOthers)
                m_others.insert(board);
            duplicate = !m_others.empty();
            const bool changed = duplicate != m_duplicate;
            m_duplicate = duplicate;
            // Another board came to this court (its first state went out with it), or the last
            // one left: this board says again what it shows. While another publishes, an empty
            // match stays quiet (sendState), so it never hides the court's match in play.
            if ((arrived || (changed && !duplicate) || nowKnown) && m_connected &&
                !m_state.isEmpty())
                sendState();
            if (!changed)
                return;
        }
        tell({{QLatin1String(Link::kDuplicate), duplicate}});
    }

    // Under m_lock. Only a valid assignment reaches the board; the rest is answered here.
    void next(const QByteArray &payload)
    {
        if (payload.isEmpty()) {
            tell({{QLatin1String(Link::kWithdrawn), true}});
            return;
        }
        QString reason;
        const std::optional<Assignment> a =
            Assignment::parse(payload, m_deskSeq, &reason, QDateTime::currentMSecsSinceEpoch());
        if (a) {
            tell({{QLatin1String(Link::kNext), a->toJson()}});
            return;
        }
        if (m_deskSeq > 0 && Assignment::seqOf(payload) == m_deskSeq)
            return; // the broker's copy of the last one answered
        m_reply =
            QJsonDocument(Assignment::refusal(payload, reason)).toJson(QJsonDocument::Compact);
        m_main->publish(m_replyTopic, m_reply);
    }

    void sendState()
    {
        // An empty match is no news while another board may publish the court's match in play:
        // it waits until this board knows whether there is one.
        if ((m_duplicate || !m_othersKnown) && !begun(m_state))
            return;
        m_main->publish(m_stateTopic, m_state);
    }

    // A match under way, as the board says it.
    static bool begun(const QByteArray &state)
    {
        return QJsonDocument::fromJson(state).object().value(QLatin1String("begun")).toBool();
    }

    static constexpr size_t kMaxOthers = 64;

    std::unique_ptr<Connection> m_main;
    std::unique_ptr<Connection> m_presence;
    QByteArray m_host;
    int m_port;
    QByteArray m_board;
    QByteArray m_stateTopic;
    QByteArray m_onlineTopic;
    QByteArray m_boardsTopic;
    QByteArray m_nextTopic;
    QByteArray m_replyTopic;
    QByteArray m_resultsTopic;
    qint64 m_deskSeq;
    QByteArray m_reply;                         // the court's last answer
    std::map<QByteArray, QByteArray> m_results; // topic -> the result, or empty: withdrawn
    std::deque<QByteArray> m_resultOrder;       // the same topics, oldest first
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_connector;
    QByteArray m_state;
    std::set<QByteArray> m_others; // the other boards present on this court
    bool m_duplicate = false;
    bool m_othersKnown = false; // the court's boards, as retained when this one connected, heard
    int m_boardsMid = 0;        // the subscription that tells of them
    bool m_connected = false;
    bool m_looping = false;
    bool m_stopping = false;
};

void limitResources()
{
#if defined(Q_OS_UNIX) && !defined(SCOREBOARD_NO_MEMORY_LIMIT)
    // Not under AddressSanitizer, which reserves terabytes of address space for itself.
    const rlimit memory{rlim_t(Link::kMqttAddressSpace), rlim_t(Link::kMqttAddressSpace)};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

} // namespace

int main()
{
    limitResources();
    // The first line names the broker; then one state a line until the board goes.
    std::string line;
    if (!std::getline(std::cin, line) || line.size() > size_t(Link::kMaxLine))
        return 1;
    const QJsonObject broker = QJsonDocument::fromJson(QByteArray::fromStdString(line))
                                   .object()
                                   .value(QLatin1String(Link::kBroker))
                                   .toObject();
    if (broker.isEmpty() ||
        !Topics::validCourt(broker.value(QLatin1String(Link::kCourt)).toString()))
        return 1;
    static const QRegularExpression boardId(QStringLiteral("^[0-9a-z]{1,16}$"));
    if (!boardId.match(broker.value(QLatin1String(Link::kBoard)).toString()).hasMatch())
        return 1;
    Publisher publisher(broker);
    publisher.start();
    while (std::getline(std::cin, line)) {
        if (line.size() > size_t(Link::kMaxLine))
            break;
        const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (m.contains(QLatin1String(Link::kPing))) {
            tell({{QLatin1String(Link::kPong), true}});
            continue;
        }
        const QJsonObject result = m.value(QLatin1String(Link::kResult)).toObject();
        if (!result.isEmpty()) {
            publisher.result(result);
            continue;
        }
        const QJsonObject answer = m.value(QLatin1String(Link::kReply)).toObject();
        if (!answer.isEmpty()) {
            publisher.reply(answer);
            continue;
        }
        const QJsonObject state = m.value(QLatin1String(Link::kState)).toObject();
        if (!state.isEmpty())
            publisher.publish(QJsonDocument(state).toJson(QJsonDocument::Compact));
    }
    publisher.stop();
    return 0;
}
