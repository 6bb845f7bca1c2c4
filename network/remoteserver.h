#pragma once

#include "network/limits.h"
#include "network/pinguard.h"
#include "network/remoteclients.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class HttpFront;
class QTimer;
struct RemoteMessage;
class QWebSocket;

// The match on the local network. Anyone may watch: GET /state and the WebSocket /live, which
// sends the board's snapshot with a version number at once and again on every change. Only a
// client that has proved the PIN may command, and each command names the version it was made
// against: one made against an old version is refused and answered with the current snapshot,
// so a double tap or a retry never scores twice.
//
// Only a change of the match moves the version: a countdown's seconds reach the viewers, but a
// tap made a moment earlier is not refused for them. The same command from the same controller
// within half a second of its last accepted one is a human double tap and is refused; so is a
// command that the network held back for longer than the page waits for its answer ("at").
//
// Hostile clients: the PIN is compared in constant time; five wrong PINs from one address lock
// that address out for a minute, ten from all of them every PIN try; a frame over 4 KiB,
// malformed JSON or an unknown command closes the connection; at most 16 controllers and 64
// viewers; each address gets 20 commands and PIN tries a second; silent clients, clients that
// do not read and phones that do not prove the PIN in time are closed. The bytes before all
// this are bounded by BoundedFront; who has room, and who gives way, RemoteClients decides.
class RemoteServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxControllers = RemoteClients::kMaxControllers;
    static constexpr int kMaxProving = RemoteClients::kMaxProving;
    static constexpr int kMaxProvingPerAddress = RemoteClients::kMaxProvingPerAddress;
    static constexpr int kMaxViewers = RemoteClients::kMaxViewers;
    static constexpr int kMaxFrame = 4096;
    static constexpr int kWrongPinsAllowed = PinGuard::kWrongPinsAllowed;
    // The figures shipped; a server may run with others (setLimits).
    static constexpr int kLockoutMs = Limits{}.lockoutMs;
    // Beside each address's lockout: this many wrong PINs a minute from all addresses together
    // (an IPv6 /64 counts as one address) refuse every PIN try for a minute, so that rotating
    // source addresses finds nothing.
    static constexpr int kWrongPinsPerMinute = PinGuard::kWrongPinsPerMinute;
    static constexpr int kCommandsPerSecond = 20;
    // The page's heartbeat is one a second; more than this in a second closes the connection.
    static constexpr int kMaxPingsPerSecond = 10;
    static constexpr int kDoubleTapMs = 500;
    // A phone's channel (/control) that has not proved the PIN by then is closed.
    static constexpr int kPinDeadlineMs = Limits{}.pinDeadlineMs;
    // Every client is pinged this often; one not heard from (a pong will do) for kSilentMs is
    // closed, and so is one that leaves more than kMaxUnsent bytes of answers unread.
    static constexpr int kPingMs = Limits{}.pingMs;
    static constexpr int kSilentMs = Limits{}.silentMs;
    static constexpr int kMaxUnsent = 256 * 1024;
    // A command sent longer ago than this is refused: the page has given up on its answer at 2 s.
    static constexpr int kLateMs = 1500;
    // Phones that proved the PIN and may come back with their token, until 更换PIN.
    static constexpr int kMaxTokens = PinGuard::kMaxTokens;

    explicit RemoteServer(QObject *parent = nullptr);
    ~RemoteServer() override;

    // Its time limits, before start(): the figures shipped unless told.
    void setLimits(const Limits &limits);
    const Limits &limits() const { return m_limits; }

    // Opens the port (1024–65535; 0 takes any free one) and draws a new PIN; false with a
    // Chinese errorString() when it cannot.
    bool start(int port);
    void stop();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const { return m_error; }

    // The PIN comes from the board; never written or logged here. A new one means every
    // controller has to prove it again.
    QString pin() const { return m_guard.pin(); }
    void setPin(const QString &pin);

    int viewerCount() const;
    int controllerCount() const;
    // Connections turned away for want of room since the server started.
    int refusedCount() const { return m_refused; }
    // Wrong PINs since the PIN was set, and whether every try is refused now.
    int wrongPins() const { return m_guard.wrongPins(); }
    // The PIN tries as they stand (lockouts, recent wrong PINs, relative to now) and the tokens
    // phones earned, for the board to keep and hand to the next server: a crash of this process
    // clears no counter and shuts out no proven phone.
    QJsonObject pinTries() const;
    void restorePinTries(const QJsonObject &tries);
    bool pinLocked() const;
    qint64 version() const { return m_version; }

    // The board as it stands: a new snapshot goes to every client if it differs.
    void publish(const QJsonObject &state);
    // The board has run the commands it was given (after publishing what they changed).
    void commandDone();

    // Pings every client and closes the silent ones and the phones without the PIN; runs on a
    // timer, and by hand in tests.
    void housekeep();

    // Milliseconds of a monotonic clock; tests move it.
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // A phone that proves the PIN for the first time commands only once the operator has allowed
    // it at the board (pairingAsked); until then it is told it waits. Its token brings it back
    // without asking again. Off unless set: the board's server sets it.
    void setAskFirst(bool ask) { m_askFirst = ask; }
    static constexpr int kMaxPairings = 8; // phones waiting at once; more are told to try later
    // The operator's answer to the request; an unknown or finished one is ignored.
    void answerPairing(int id, bool allow);

signals:
    void command(const QString &name);
    void clientsChanged();
    // A phone has just proved the PIN.
    void controllerJoined();
    // A wrong PIN, a lock or a new token: what pinTries() hands over has changed.
    void pinTriesChanged();
    // A phone with the right PIN waits for the operator (from: its address as the board shows
    // it), and the wait is over: answered, timed out or the phone gone.
    void pairingAsked(int id, const QString &from);
    void pairingEnded(int id);

private:
    using Client = RemoteClients::Client;

    void accept(QWebSocket *socket);
    // The client becomes a controller with the token; whoever gives way is closed.
    void seat(Client &client, const QString &token);
    void refuse(QWebSocket *socket);
    void receive(QWebSocket *socket, const QString &message);
    void authenticate(Client &client, const QString &pin);
    // A phone back with the token its PIN earned: no PIN try, whatever lock holds PIN tries.
    void resume(Client &client, const QString &token);
    void askOperator(Client &client, const QString &token);
    // Requests whose phone has gone: their token goes too.
    void settlePairings();
    void runCommand(Client &client, const RemoteMessage &message);
    // Why the board would refuse the command now, as the page names it.
    QString refusal(const QString &command) const;
    void drop(QWebSocket *socket);
    void send(QWebSocket *socket, const QJsonObject &message);
    QJsonObject stateMessage() const;

    std::function<qint64()> m_now;
    Limits m_limits;
    QTimer *m_housekeeping = nullptr;
    HttpFront *m_front = nullptr;
    RemoteClients m_clients;
    PinGuard m_guard;
    RateBuckets m_rate{kCommandsPerSecond}; // commands and PIN tries
    int m_refused = 0;
    bool m_askFirst = false;
    int m_lastPairing = 0;
    QHash<int, QString> m_pairingTokens; // the waiting phones' tokens, not yet theirs
    QString m_error;
    QJsonObject m_last;
    QJsonObject m_lastMatch; // m_last without its countdown: what the version follows
    qint64 m_version = 0;
};
