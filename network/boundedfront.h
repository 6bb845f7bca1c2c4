#pragma once

#include <QHash>
#include <QSet>
#include <QTcpServer>

class QTcpSocket;

// What the web server (Qt HTTP Server, which bounds nothing) is handed: connections capped in
// number, in total and per address, and watched byte by byte before it reads them, as a bounded
// pre-read: a request line, a header line or a request head over its limit is answered 414/431
// and closed, a request with a body 413 (no page takes one), a Host that is not this PC 421 (DNS
// rebinding), a WebSocket from a page another server served 403; a connection that sends no
// whole request within 10 s, or idles 30 s between requests, is closed. After a WebSocket
// upgrade it checks each frame's header only: unmasked client frames and frames over the
// message limit close the connection (RFC 6455). Each socket's read buffer is bounded too.
class BoundedFront : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int kMaxRequestLine = 2048;
    static constexpr int kMaxHeaderLine = 4096;
    static constexpr int kMaxHead = 8192;
    static constexpr int kMaxFramePayload = 4096;
    static constexpr int kRequestMs = 10000;
    static constexpr int kKeepAliveMs = 30000;
    static constexpr int kMaxConnections = 256;
    static constexpr int kMaxPerAddress = 16;
    // Unread bytes a socket may hold: a request head, or a few frames.
    static constexpr int kReadBuffer = 16384;

    explicit BoundedFront(QObject *parent = nullptr);

    int connectionCount() const { return int(m_open.size()); }
    // The Host names this PC answers to (its addresses and its name); tests add theirs.
    void allowHost(const QString &host) { m_hosts.insert(host.toLower()); }
    bool hostAllowed(const QByteArray &host);

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class ConnectionGuard;
    void closed(QTcpSocket *socket, const QString &from);
    void refreshHosts();

    QSet<QTcpSocket *> m_open;
    QHash<QString, int> m_perAddress;
    QSet<QString> m_hosts;
    qint64 m_hostsRead = 0;
};

// The watch on one connection; public for the fuzz target, which feeds it bytes.
class ConnectionGuard
{
public:
    enum class Verdict { Fine, RequestComplete, Upgrade, TooLongLine, TooLongHead, Body, BadHost,
                         ForeignOrigin, Unmasked, FrameTooLarge };
    explicit ConnectionGuard(BoundedFront *front) : m_front(front) {}
    // The next bytes of the stream; the first verdict that is not Fine ends the connection, or
    // says a request (or the upgrade) is whole.
    Verdict feed(const char *data, qsizetype size);
    bool inWebSocket() const { return m_webSocket; }

private:
    Verdict endOfHead();
    Verdict frameByte(quint8 byte);

    BoundedFront *m_front;
    QByteArray m_head; // the request head so far, never over kMaxHead
    qsizetype m_lineStart = 0;
    bool m_webSocket = false;
    // Frame header walk: its bytes so far, its length once known, payload left to skip.
    quint8 m_frame[14] = {};
    int m_frameHave = 0;
    int m_frameNeed = 2;
    qint64 m_skip = 0;
};
