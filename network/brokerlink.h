#pragma once

#include "core/boardstate.h"
#include "network/topics.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class ChildLink;

// The board's side of the hall's message broker. The MQTT client runs as a process of its own
// (scoreboard-mqtt), started only while a broker is set, so the board loads no MQTT library and
// no broker, however slow or silent, stands on its key path. Over the child's standard input and
// output (keys in linkprotocol.h):
//   board -> child   {"broker":{"host":…,"port":…,"court":…,"user":…,"password":…,
//                              "board":…,"deskSeq":…}} (first)
//                    {"state":{...}} on every change   {"ping":true} every second
//                    {"reply":{id, seq, status, reason}}  the court's answer to the desk
//                    {"result":{...}}  a result from the court's log, or its withdrawal; each
//                    published retained on badminton/results/<court>/<id> (a withdrawal clears
//                    it), and all of them again on every connect
//   child -> board   {"pong":true}  {"connected":true}  {"connected":false,"error":"..."}
//                    {"duplicate":true|false}  another board publishes this court too
//                    {"next":{...}}  a valid assignment   {"withdrawn":true}  taken back
// The child subscribes to its own court's next match only, and answers anything there that is
// no valid assignment itself, so only a valid one ever reaches the board (which reads it again).
// Besides the court's state and online flag, each board keeps its own presence retained on
// badminton/courts/<court>/boards/<board> ("1", cleared by its last will), so the hall and the
// other boards can tell two boards on one court apart.
// The password goes over that channel only. The end of the child's input is the end of the
// board: the child says the court is offline and leaves. A child that dies is started again.
class BrokerLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxCourt = Topics::kMaxCourt;
    // Results handed to the child while it has less than this unread.
    static constexpr qint64 kBatchBytes = 256 * 1024;

    struct Broker
    {
        QString host;
        int port = 1883;
        QString court;
        QString user;
        QString password;
        bool operator==(const Broker &o) const
        {
            return host == o.host && port == o.port && court == o.court && user == o.user &&
                   password == o.password;
        }
    };

    explicit BrokerLink(QObject *parent = nullptr);
    ~BrokerLink() override;

    static void setProgram(const QString &path);
    // The password beside config.ini, if there is one; false with the reason (in Chinese) when it
    // is there but others may read it, or cannot be read.
    static bool readPassword(const QString &configPath, QString *password, QString *error);
    static QString passwordFile(const QString &configPath);

    void start(const Broker &broker);
    void stop();
    const Broker &broker() const { return m_broker; }
    bool isConnected() const { return m_connected; }
    // Another board publishes the same court.
    bool isDuplicate() const { return m_duplicate; }
    QString errorString() const { return m_error; }
    qint64 processId() const;

    void publish(const QJsonObject &state);
    // The court's answer to the desk; the last one is said again on every connect.
    void reply(const QJsonObject &answer);
    // A result of the court's log, or its withdrawal: published, and again on every connect.
    // The newest Link::kMaxResults are kept; a new child is handed them newest first, in batches,
    // once it says it is connected.
    void result(const QJsonObject &entry);
    // The whole log at start: only its newest Link::kMaxResults are kept, the rest counted.
    void setResults(const QList<QJsonObject> &entries);
    // What the operator should know of the results: those not sent, and why; empty when all went.
    QString resultsNote() const;
    // The last assignment answered, for a child started afresh.
    void setDeskSeq(qint64 seq) { m_deskSeq = seq; }

signals:
    void statusChanged();
    // The desk's next match, as the child passed it on.
    void offered(const QByteArray &assignment);
    void withdrawn();

private:
    void launched();
    void handle(const QJsonObject &message);
    void ended();
    void keepResult(const QJsonObject &entry);
    void sendBacklog();

    Broker m_broker;
    bool m_on = false;
    ChildLink *m_child = nullptr;
    bool m_connected = false;
    bool m_duplicate = false;
    QString m_error;
    QString m_boardId; // this board among the hall's: random, for the life of the process
    QJsonObject m_state;
    QJsonObject m_reply;
    qint64 m_deskSeq = 0;
    QHash<QString, QJsonObject> m_results; // by match id: what the child is told again
    QStringList m_resultOrder;             // their ids, oldest first
    qsizetype m_resultsDropped = 0;        // older results of the log, beyond the bound
    bool m_backlogDue = true;              // the child has not been handed the results yet
    QStringList m_backlog;                 // ids still to hand it, newest first
};
