// scoreboard-mqtt: the board's connection to the hall's message broker, in a process of its own,
// so that the board never loads the MQTT library unless a broker is set, and a broker that is
// slow, down or silent can never hold up a key. It talks to the board over its standard input
// and output (see brokerlink.h); libmosquitto runs its network loop on a thread of its own and
// reconnects by itself, at most every 2 seconds.
#include "network/brokerlink.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The shortest libmosquitto takes; the broker gives up on a silent client after 1.5 of them.
constexpr int kKeepAliveSeconds = 5;
constexpr int kQos = 1;

void tell(const QJsonObject &message)
{
    static std::mutex out;
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    const std::lock_guard<std::mutex> lock(out);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

class Publisher
{
public:
    explicit Publisher(const QJsonObject &broker)
        : m_host(broker.value(QLatin1String("host")).toString().toUtf8()),
          m_port(broker.value(QLatin1String("port")).toInt()),
          m_stateTopic(BrokerLink::topic(broker.value(QLatin1String("court")).toString(),
                                         QStringLiteral("state"))),
          m_onlineTopic(BrokerLink::topic(broker.value(QLatin1String("court")).toString(),
                                          QStringLiteral("online")))
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(nullptr, true, this); // a random client id, a clean session
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // A board that crashes or loses the network shows offline within the keep-alive.
        mosquitto_will_set(m_mosq, m_onlineTopic.constData(), 1, "0", kQos, true);
        const QByteArray user = broker.value(QLatin1String("user")).toString().toUtf8();
        const QByteArray password = broker.value(QLatin1String("password")).toString().toUtf8();
        if (!user.isEmpty())
            mosquitto_username_pw_set(m_mosq, user.constData(),
                                      password.isEmpty() ? nullptr : password.constData());
        mosquitto_reconnect_delay_set(m_mosq, 1, 2, false);
        mosquitto_connect_callback_set(m_mosq, [](mosquitto *, void *self, int rc) {
            static_cast<Publisher *>(self)->connected(rc);
        });
        mosquitto_disconnect_callback_set(m_mosq, [](mosquitto *, void *self, int) {
            static_cast<Publisher *>(self)->disconnected();
        });
    }

    ~Publisher()
    {
        mosquitto_destroy(m_mosq);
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
                const int rc = mosquitto_connect_async(m_mosq, m_host.constData(), m_port,
                                                       kKeepAliveSeconds);
                lock.lock();
                if (rc == MOSQ_ERR_SUCCESS) {
                    mosquitto_loop_start(m_mosq);
                    m_looping = true;
                    return;
                }
                const QString error = QStringLiteral("无法连接消息服务器 %1:%2")
                                          .arg(QString::fromUtf8(m_host))
                                          .arg(m_port);
                if (error != said)
                    tell({{QStringLiteral("connected"), false}, {QStringLiteral("error"), error}});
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

    // The board has gone: the hall sees it offline at once, not only after the keep-alive.
    void stop()
    {
        bool looping;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            looping = m_looping;
            if (m_connected)
                mosquitto_publish(m_mosq, nullptr, m_onlineTopic.constData(), 1, "0", kQos, true);
        }
        m_wake.notify_all();
        if (m_connector.joinable())
            m_connector.join();
        looping = looping || m_looping;
        if (looping) {
            mosquitto_disconnect(m_mosq);
            mosquitto_loop_stop(m_mosq, false);
        }
    }

private:
    void disconnected()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_connected = false;
        }
        tell({{QStringLiteral("connected"), false}});
    }

    void connected(int rc)
    {
        if (rc != 0) {
            // The operator reads this on the board: in Chinese.
            const QString error = rc == 4 || rc == 5
                                      ? QStringLiteral("消息服务器拒绝连接：用户名或密码不对")
                                      : QStringLiteral("消息服务器拒绝连接（代码 %1）").arg(rc);
            tell({{QStringLiteral("connected"), false}, {QStringLiteral("error"), error}});
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_connected = true;
            mosquitto_publish(m_mosq, nullptr, m_onlineTopic.constData(), 1, "1", kQos, true);
            // Every reconnect: a broker that restarted has lost what it held.
            if (!m_state.isEmpty())
                sendState();
        }
        tell({{QStringLiteral("connected"), true}});
    }

    void sendState()
    {
        mosquitto_publish(m_mosq, nullptr, m_stateTopic.constData(), int(m_state.size()),
                          m_state.constData(), kQos, true);
    }

    mosquitto *m_mosq = nullptr;
    QByteArray m_host;
    int m_port;
    QByteArray m_stateTopic;
    QByteArray m_onlineTopic;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_connector;
    QByteArray m_state;
    bool m_connected = false;
    bool m_looping = false;
    bool m_stopping = false;
};

} // namespace

int main()
{
    // The first line names the broker; then one state a line until the board goes.
    std::string line;
    if (!std::getline(std::cin, line) || line.size() > size_t(BrokerLink::kMaxLine))
        return 1;
    const QJsonObject broker = QJsonDocument::fromJson(QByteArray::fromStdString(line))
                                   .object()
                                   .value(QLatin1String("broker"))
                                   .toObject();
    if (broker.isEmpty() || !BrokerLink::validCourt(broker.value(QLatin1String("court")).toString()))
        return 1;
    Publisher publisher(broker);
    publisher.start();
    while (std::getline(std::cin, line)) {
        if (line.size() > size_t(BrokerLink::kMaxLine))
            break;
        const QJsonObject m = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QJsonObject state = m.value(QLatin1String("state")).toObject();
        if (!state.isEmpty())
            publisher.publish(QJsonDocument(state).toJson(QJsonDocument::Compact));
    }
    publisher.stop();
    return 0;
}
