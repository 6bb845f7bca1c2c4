#pragma once

#include "network/limits.h"

#include <QHash>
#include <QSet>
#include <QTcpServer>

#include <memory>

class ConnectionGuard;
class QTimer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// What the web server (Qt HTTP Server, which bounds nothing) is handed: connections capped in
// number, in total and per address, and watched byte by byte before it reads them, as a bounded
// pre-read: a request line, a header line or a request head over its limit is answered 414/431
// and closed, a request with a body 413 (no page takes one), a Host that is not this PC 421 (DNS
// rebinding), a WebSocket from a page another server served 403; a connection that sends no
// whole request within 10 s, or idles 30 s between requests, is closed. Each socket's read
// buffer is bounded too. A connection goes to the web server only once its first request is
// whole; a WebSocket upgrade never does, but to a WebSocket server of its own, with the watch
// still first on the socket: it keeps the bytes it last saw, so that a message that arrived
// unmasked (in clear on the wire) can be told apart (RFC 6455 wants those closed).
// One client for caps, rates and lockouts: an IPv4 address, or an IPv6 /64, which one LAN host
// can fill with addresses of its own.
QString clientKey(const QHostAddress &peer);

class BoundedFront : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int kMaxRequestLine = 2048;
    static constexpr int kMaxHeaderLine = 4096;
    static constexpr int kMaxHead = 8192;
    // The figures shipped; a server may run with others (Limits).
    static constexpr int kRequestMs = Limits{}.requestMs;
    static constexpr int kKeepAliveMs = Limits{}.keepAliveMs;
    static constexpr int kMaxConnections = 256;
    static constexpr int kMaxPerAddress = 16;
    // Unread bytes a socket may hold: a request head, or a few frames.
    static constexpr int kReadBuffer = 16384;
    // Answers a WebSocket may leave unsent (pongs included) before it is closed. An HTTP client
    // gets no new answer while one waits: browsers never send the next request before then.
    static constexpr int kMaxUnsent = 256 * 1024;

    explicit BoundedFront(const Limits &limits = {}, QObject *parent = nullptr);

    // Whether a WebSocket's message, or one frame of it, came in clear: a masked frame never
    // carries its payload verbatim behind its header, nor (its header read already) at the head
    // of what is unread.
    bool sentUnmasked(const QWebSocket *socket, const QByteArray &payload) const;
    // The Host names this PC answers to (its addresses and its name); tests add theirs.
    void allowHost(const QString &host) { m_hosts.insert(host.toLower()); }
    bool hostAllowed(const QByteArray &host);

signals:
    // An upgraded connection; the receiver owns it.
    void webSocket(QWebSocket *socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watch(QTcpSocket *socket, const std::shared_ptr<ConnectionGuard> &guard, QTimer *timer);
    void closed(QTcpSocket *socket, const QString &from);
    // The table is full: the connection that has waited longest for a request of its own (an
    // idle keep-alive, a request dripping in) makes room; a WebSocket never does.
    bool makeRoom();
    void refreshHosts();

    QWebSocketServer *m_webSockets = nullptr;
    QHash<QString, std::shared_ptr<ConnectionGuard>> m_guards; // by peer address and port
    QHash<QTcpSocket *, qint64> m_open; // and when each last sent something (or a WebSocket: -1)
    QHash<QString, int> m_perAddress;
    const int m_requestMs;
    const int m_keepAliveMs;
    QSet<QString> m_hosts;
    qint64 m_hostsRead = 0;
};

// The watch on one connection, a bounded pre-read of its request heads; public for the fuzz
// target, which feeds it bytes.
class ConnectionGuard
{
public:
    enum class Verdict {
        Fine,
        RequestComplete,
        Upgrade,
        TooLongLine,
        TooLongHead,
        Body,
        BadHost,
        ForeignOrigin
    };
    explicit ConnectionGuard(BoundedFront *front) : m_front(front) {}
    // The next bytes of the stream: Fine, a request (or the upgrade) whole, or what is wrong.
    Verdict feed(const char *data, qsizetype size);

    QTcpSocket *socket = nullptr;
    bool handedOver = false;   // the web server reads it now
    bool webSocket = false;    // upgraded: only lastSeen is kept
    qsizetype alreadySeen = 0; // bytes still unread that were fed already
    int requests = 0;          // whole request heads seen
    QByteArray lastSeen;       // a WebSocket's unread bytes when they last arrived

private:
    Verdict endOfHead();

    BoundedFront *m_front;
    QByteArray m_head; // the request head so far, never over kMaxHead
    qsizetype m_lineStart = 0;
};
