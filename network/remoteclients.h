#pragma once

#include "network/limits.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <utility>

class QWebSocket;

// The server's clients and the room each kind has: viewers; phones' channels that have not proved
// the PIN yet, in a room of their own (four an address: when it is full, the address holding most
// gives up its oldest for a newcomer from an address holding fewer); controllers, where a phone
// that proved the PIN, or came back with its token, always gets a place (its own older channel
// gives way, or else the controller idle longest). It decides who goes; the server closes them.
class RemoteClients
{
public:
    static constexpr int kMaxControllers = 16;
    // Channels on /control that have not proved the PIN yet, in all and from one address.
    static constexpr int kMaxProving = 16;
    static constexpr int kMaxProvingPerAddress = 4;
    static constexpr int kMaxViewers = 64;

    struct Client
    {
        QPointer<QWebSocket> socket;
        bool controller = false;
        bool control = false; // came in on /control: must prove the PIN in time
        QString from;         // clientKey() of its address
        QString token;        // a controller's, from its PIN or brought back
        int pairing = 0;      // proved the PIN, waiting for the operator: the request's number
        qint64 asked = 0;     // and since when
        qint64 since = 0;
        qint64 active = 0; // a controller's: when it proved the PIN or last commanded
        qint64 heard = 0;
        QString lastCommand; // the last accepted one, and when
        qint64 lastAccepted = 0;
        qint64 pingsSince = 0; // the heartbeats of the current second
        int pings = 0;
        bool awaiting = false; // a command went to the board, made against this version
        qint64 awaitedVersion = 0;
    };

    QList<Client>::iterator begin() { return m_clients.begin(); }
    QList<Client>::iterator end() { return m_clients.end(); }
    QList<Client>::const_iterator begin() const { return m_clients.begin(); }
    QList<Client>::const_iterator end() const { return m_clients.end(); }

    void add(const Client &client) { m_clients.append(client); }
    Client *find(const QWebSocket *socket);
    // The socket's client, and any whose socket is gone; true when that changed the count.
    bool remove(const QWebSocket *socket);
    QList<Client> takeAll() { return std::exchange(m_clients, {}); }

    int viewers() const;
    int controllers() const;
    // A viewer on /live more: false when the viewers' room is full.
    bool roomToView() const;
    // Room for one more channel that has to prove the PIN. Where it is made, the channel that
    // gives way is `*givesWay` (else null); false: refuse the newcomer.
    bool roomToProve(const QString &from, QWebSocket **givesWay) const;
    // The client becomes a controller with the token; the channels that give way for it, counted
    // out of the controllers now, for the server to close once its answer is on its way.
    QList<QPointer<QWebSocket>> seat(Client &client, const QString &token, qint64 now);
    // The channels to close now: past the PIN's deadline, or silent too long.
    QList<QWebSocket *> overdue(qint64 now, const Limits &limits) const;

private:
    QList<Client> m_clients;
};

// Commands and PIN tries, by address: a bucket of `perSecond` that refills at as many a second,
// so reconnecting gains nothing.
class RateBuckets
{
public:
    explicit RateBuckets(int perSecond) : m_perSecond(perSecond) {}
    // One try from the address now; false when its bucket is empty.
    bool take(const QString &from, qint64 now);

private:
    struct Bucket
    {
        double tokens;
        qint64 lastRefill;
    };
    // Buckets kept before the full ones are forgotten.
    static constexpr int kMaxBuckets = 256;
    int m_perSecond;
    QHash<QString, Bucket> m_buckets;
};
