#include "network/remotechild.h"

#include "network/linkprotocol.h"

namespace {

QLatin1String key(const char *k)
{
    return QLatin1String(k);
}

} // namespace

RemoteChild::RemoteChild(Tell tell, QObject *parent) : QObject(parent), m_tell(std::move(tell))
{
    connect(&m_server, &RemoteServer::command, this, [this](const QString &name) {
        m_tell({{key(Link::kCommand), name}});
    });
    connect(&m_server, &RemoteServer::controllerJoined, this, [this] {
        m_tell({{key(Link::kJoined), true}});
    });
    // The board's server: a new phone commands once the operator allows it.
    m_server.setAskFirst(true);
    connect(&m_server, &RemoteServer::pairingAsked, this, [this](int id, const QString &from) {
        m_tell(
            {{key(Link::kPairing), QJsonObject{{key(Link::kId), id}, {key(Link::kFrom), from}}}});
    });
    connect(&m_server, &RemoteServer::pairingEnded, this, [this](int id) {
        m_tell({{key(Link::kPairingEnded), id}});
    });
    m_counts.setSingleShot(true);
    m_counts.setInterval(Link::kClientsEveryMs);
    connect(&m_counts, &QTimer::timeout, this, &RemoteChild::tellClients);
    // Told at once, not with the counts: a server that dies a moment later loses no lock and
    // no phone's token.
    connect(&m_server, &RemoteServer::pinTriesChanged, this, &RemoteChild::tellClients);
    connect(&m_server, &RemoteServer::clientsChanged, this, [this] {
        if (!m_counts.isActive())
            m_counts.start();
    });
}

bool RemoteChild::start(int port)
{
    if (!m_server.start(port)) {
        m_tell({{key(Link::kError), m_server.errorString()}});
        return false;
    }
    tellListening();
    return true;
}

void RemoteChild::tellListening()
{
    // Not before the board's PIN is here: the board shows its address and PIN once it hears this,
    // and a phone let in earlier had the right PIN refused (the board's lines are read on a
    // thread of their own, which a busy machine may leave waiting).
    if (m_toldListening || !m_server.isListening() || m_server.pin().isEmpty())
        return;
    m_toldListening = true;
    m_tell({{key(Link::kListening), m_server.port()}});
}

void RemoteChild::handle(const QJsonObject &m)
{
    if (m.contains(key(Link::kPin))) {
        m_server.setPin(m.value(key(Link::kPin)).toString());
        tellListening();
    } else if (m.contains(key(Link::kPinTries)))
        m_server.restorePinTries(m.value(key(Link::kPinTries)).toObject());
    else if (m.contains(key(Link::kState)))
        m_server.publish(m.value(key(Link::kState)).toObject());
    else if (m.contains(key(Link::kDone)))
        m_server.commandDone();
    else if (m.contains(key(Link::kPairingAnswer))) {
        const QJsonObject a = m.value(key(Link::kPairingAnswer)).toObject();
        m_server.answerPairing(a.value(key(Link::kId)).toInt(),
                               a.value(key(Link::kAllow)).toBool());
    } else if (m.contains(
                   key(Link::kPing))) // answered from the event loop: a hung one says nothing
        m_tell({{key(Link::kPong), true}});
}

void RemoteChild::tellClients()
{
    m_tell({{key(Link::kClients), QJsonObject{{key(Link::kViewers), m_server.viewerCount()},
                                              {key(Link::kControllers), m_server.controllerCount()},
                                              {key(Link::kWrongPins), m_server.wrongPins()},
                                              {key(Link::kLocked), m_server.pinLocked()},
                                              {key(Link::kRefused), m_server.refusedCount()},
                                              {key(Link::kPinTries), m_server.pinTries()}}}});
}
