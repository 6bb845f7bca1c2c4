/*
 * Keeps the connected clients in one list and works out from their flags, on each call, how full
 * each room is and whose channel has to go. Setting or clearing controller thus moves a client
 * between rooms at once. RateBuckets stands apart and limits tries by address.
 */
#include "network/remoteclients.h"

#include <QWebSocket>

#include <algorithm>

RemoteClients::Client *RemoteClients::find(const QWebSocket *socket)
{
    // The pointer leads into the list, so it holds only until clients are added or removed.
    for (Client &c : m_clients)
        if (c.socket == socket)
            return &c;
    return nullptr;
}

bool RemoteClients::remove(const QWebSocket *socket)
{
    const auto before = m_clients.size();
    m_clients.removeIf([socket](const Client &c) { return c.socket == socket || !c.socket; });
    return m_clients.size() != before;
}

int RemoteClients::viewers() const
{
    return int(std::count_if(m_clients.begin(), m_clients.end(),
                             [](const Client &c) { return !c.controller; }));
}

int RemoteClients::controllers() const
{
    return int(m_clients.size()) - viewers();
}

bool RemoteClients::roomToView() const
{
    // Counted by control, not controller: with 10 viewers and 3 unproved phones, viewers() says
    // 13, but only 10 take up room here.
    return std::count_if(m_clients.begin(), m_clients.end(),
                         [](const Client &c) { return !c.control; }) < kMaxViewers;
}

bool RemoteClients::roomToProve(const QString &from, QWebSocket **givesWay) const
{
    *givesWay = nullptr;
    QHash<QString, int> proving;
    int total = 0;
    for (const Client &c : m_clients) {
        if (c.control && !c.controller && c.socket) {
            ++proving[c.from];
            ++total;
        }
    }
    const int mine = proving.value(from);
    if (mine >= kMaxProvingPerAddress)
        return false;
    if (total < kMaxProving)
        return true;
    // Full: an address holding most gives up its oldest, if it holds more than this one does.
    int most = 0;
    for (const int n : std::as_const(proving))
        most = std::max(most, n);
    // With 16 addresses holding one channel each, a newcomer from another address displaces the
    // oldest, while one of the 16 asking for a second is refused.
    if (most <= mine)
        return false;
    const Client *oldest = nullptr;
    for (const Client &c : m_clients)
        if (c.control && !c.controller && c.socket && proving.value(c.from) == most &&
            (!oldest || c.since < oldest->since))
            oldest = &c;
    *givesWay = oldest->socket;
    return true;
}

QList<QPointer<QWebSocket>> RemoteClients::seat(Client &client, const QString &token, qint64 now)
{
    QList<QPointer<QWebSocket>> leaving;
    for (Client &c : m_clients)
        if (&c != &client && c.controller && c.token == token)
            leaving.append(c.socket);
    if (leaving.isEmpty() && !client.controller && controllers() >= kMaxControllers) {
        Client *idlest = nullptr;
        for (Client &c : m_clients)
            if (c.controller && (!idlest || c.active < idlest->active))
                idlest = &c;
        leaving.append(idlest->socket);
    }
    // Until it is removed, a displaced channel that came in on /control counts as unproved again,
    // so overdue() can list it too once its PIN deadline has passed.
    for (Client &c : m_clients)
        if (leaving.contains(c.socket))
            c.controller = false;
    client.controller = true;
    client.token = token;
    client.active = now;
    return leaving;
}

QList<QWebSocket *> RemoteClients::overdue(qint64 now, const Limits &limits) const
{
    QList<QWebSocket *> gone;
    for (const Client &c : m_clients)
        if (c.socket && ((c.control && !c.controller && c.pairing == 0 &&
                          now - c.since > limits.pinDeadlineMs) ||
                         (c.pairing != 0 && now - c.asked > limits.pairWaitMs) ||
                         now - c.heard > limits.silentMs))
            gone.append(c.socket);
    return gone;
}

bool RateBuckets::take(const QString &from, qint64 now)
{
    if (m_buckets.size() > kMaxBuckets) {
        // A bucket untouched for a second is full again, and a new one starts full, so dropping it
        // gives nobody extra tries.
        m_buckets.removeIf([now](const QHash<QString, Bucket>::iterator it) {
            return now - it->lastRefill >= 1000;
        });
    }
    if (!m_buckets.contains(from))
        m_buckets.insert(from, Bucket{double(m_perSecond), now});
    Bucket &b = m_buckets[from];
    // Fractions are kept: at 5 a second, 300 ms after reaching zero there are 1.5 tokens, so one
    // try passes and 0.5 stays.
    b.tokens =
        std::min<double>(m_perSecond, b.tokens + (now - b.lastRefill) * m_perSecond / 1000.0);
    b.lastRefill = now;
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}
