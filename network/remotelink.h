#pragma once

#include "core/boardstate.h"
#include "core/commands.h"

#include <QJsonObject>
#include <QObject>

class ChildLink;
class QTimer;

// The board's side of the local-network server, which runs as a process of its own
// (scoreboard-remote) so that nothing a client sends can cost the match: the board never reads a
// byte from the network. Over the child's standard input and output (keys in linkprotocol.h):
//   board -> server   {"pin":"123456"}   {"state":{...}}   {"done":true} (a command has run)
//                     {"ping":true} every Limits::childPingMs   {"pinTries":{...}} at a (re)start
//                     {"pairingAnswer":{"id":1,"allow":true}}
//   server -> board   {"listening":8080} {"error":"..."} {"cmd":"A+1"} {"joined":true}
//                     {"pairing":{"id":1,"from":"192.168.1.23"}} {"pairingEnded":1}
//                     {"clients":{"viewers":1,"controllers":1,"wrongPins":0,"locked":false,
//                                 "refused":0,"pinTries":{...}}}
//                     {"pong":true}
// The PIN is drawn here and handed over on that channel only, never on the command line or in
// the environment. A server that dies, finds its port taken or stops answering (stopped, hung)
// is started again, with a growing pause.
class RemoteLink : public QObject
{
    Q_OBJECT
public:
    explicit RemoteLink(QObject *parent = nullptr);
    ~RemoteLink() override;

    // The server program; by default beside this program.
    static void setProgram(const QString &path);

    // Starts the server on the port (1024-65535); 0 takes any free one (for tests).
    void start(int port);
    void stop();
    // Started (and not stopped since), listening or not yet.
    bool isStarted() const;
    bool isListening() const { return m_listening != 0; }
    quint16 port() const { return m_listening; }
    QString errorString() const { return m_error; }
    qint64 processId() const;
    // The link's heartbeat and restart pauses (a test scales them).
    ChildLink *childLink() const { return m_child; }

    QString pin() const { return m_pin; }
    // Six digits from the system's secure random source; every phone must prove it again.
    void newPin();

    int viewerCount() const { return m_viewers; }
    int controllerCount() const { return m_controllers; }
    int wrongPins() const { return m_wrongPins; }
    // Connections the servers turned away for want of room, since the board started.
    int refusedCount() const { return m_refusedBefore + m_refused; }
    bool pinLocked() const { return m_locked; }

    // The board as it stands, for every viewer.
    void publish(const QJsonObject &state);

    // The address of the phone that proved the PIN and waits for the operator, the one that
    // asked first; empty when none waits.
    QString waitingPhone() const
    {
        return m_waiting.isEmpty() ? QString() : m_waiting.first().from;
    }
    // The operator's answer to that phone.
    void answerPairing(bool allow);

signals:
    void command(Command command);
    void clientsChanged();
    void controllerJoined();
    // waitingPhone() has changed.
    void pairingChanged();
    // Listening, or not, and why.
    void statusChanged();

private:
    void launched();
    void handle(const QJsonObject &message);
    void ended();
    void send(const QJsonObject &message);
    void forgetWaiting();

    ChildLink *m_child = nullptr;
    QTimer *m_done = nullptr; // tells the server its commands have run
    quint16 m_listening = 0;
    QString m_error;
    QString m_pin;
    QJsonObject m_state;
    QJsonObject m_pinTries; // as the server last counted them, with its tokens, for the next one
    int m_viewers = 0;
    int m_controllers = 0;
    int m_wrongPins = 0;
    int m_refused = 0;       // by the server running now
    int m_refusedBefore = 0; // by the ones before it
    bool m_locked = false;
    struct Waiting
    {
        int id = 0;
        QString from;
    };
    QList<Waiting> m_waiting; // the phones waiting for the operator, the first to ask first
};
