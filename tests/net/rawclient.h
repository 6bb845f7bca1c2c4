#pragma once

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <functional>

// A WebSocket client written for the tests, byte by byte, where Qt's own cannot go: a source
// address of its choice (any of 127.0.0.0/8), an Origin or Host of its choice, frames unmasked on
// purpose, and a client that never reads what it is sent.
class RawClient
{
public:
    struct Options
    {
        QString source = QStringLiteral("127.0.0.1");
        QByteArray path = "/live";
        QByteArray host;   // empty: 127.0.0.1:port
        QByteArray origin; // empty: none sent
        bool reads = true; // false: never takes a byte off the socket after the handshake
    };

    RawClient(quint16 port, const Options &options) : m_options(options)
    {
        QObject::connect(&socket, &QTcpSocket::connected, [this, port] {
            const QByteArray host =
                m_options.host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : m_options.host;
            QByteArray request = "GET " + m_options.path + " HTTP/1.1\r\nHost: " + host +
                                 "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n";
            if (!m_options.origin.isEmpty())
                request += "Origin: " + m_options.origin + "\r\n";
            socket.write(request + "\r\n");
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { closed = true; });
        socket.bind(QHostAddress(m_options.source));
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // A text frame, masked as a client's must be unless asked otherwise.
    void send(const QByteArray &text, bool masked = true)
    {
        socket.write(frame(0x81, text, masked));
    }
    // One frame's bytes: its first byte (FIN and opcode), its payload, masked or not.
    static QByteArray frame(quint8 first, const QByteArray &text, bool masked = true)
    {
        QByteArray frame;
        frame.append(char(first));
        const quint8 mask = masked ? 0x80 : 0;
        if (text.size() < 126) {
            frame.append(char(mask | text.size()));
        } else {
            frame.append(char(mask | 126));
            frame.append(char(text.size() >> 8));
            frame.append(char(text.size() & 0xff));
        }
        QByteArray payload = text;
        if (masked) {
            const quint32 key = QRandomGenerator::global()->generate();
            const char k[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
            frame.append(k, 4);
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ k[i % 4]);
        }
        return frame + payload;
    }
    // A ping with a payload of its own (up to 125 bytes), masked: the server must pong it.
    void ping(const QByteArray &payload)
    {
        QByteArray frame;
        frame.append(char(0x89));
        frame.append(char(0x80 | payload.size()));
        frame.append("\0\0\0\0", 4); // a zero mask: the payload as it is
        socket.write(frame + payload);
    }
    void send(const QJsonObject &o, bool masked = true)
    {
        send(QJsonDocument(o).toJson(QJsonDocument::Compact), masked);
    }

    QTcpSocket socket;
    QByteArray status; // the handshake's answer line
    bool upgraded = false;
    bool closed = false;
    QList<QJsonObject> messages; // text frames from the server
    std::function<void(const QJsonObject &)> onMessage;

private:
    void read()
    {
        if (upgraded && !m_options.reads)
            return;
        m_buffer += socket.readAll();
        if (!upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            status = m_buffer.left(m_buffer.indexOf("\r\n"));
            upgraded = status.contains(" 101 ");
            m_buffer.remove(0, end + 4);
            if (!upgraded || !m_options.reads) {
                socket.setReadBufferSize(1); // from now on the kernel holds what comes
                return;
            }
        }
        for (;;) { // server frames: never masked, short here
            if (m_buffer.size() < 2)
                return;
            qsizetype header = 2;
            qint64 length = quint8(m_buffer[1]) & 0x7f;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = (quint8(m_buffer[2]) << 8) | quint8(m_buffer[3]);
                header = 4;
            } else if (length == 127) {
                return; // no answer of ours is that long
            }
            if (m_buffer.size() < header + length)
                return;
            const int opcode = quint8(m_buffer[0]) & 0x0f;
            const QByteArray payload = m_buffer.mid(header, length);
            m_buffer.remove(0, header + length);
            if (opcode == 0x1) {
                messages.append(QJsonDocument::fromJson(payload).object());
                if (onMessage)
                    onMessage(messages.last());
            } else if (opcode == 0x9) { // ping: a pong back, as a browser does
                QByteArray pong;
                pong.append(char(0x8a));
                pong.append(char(0x80 | payload.size()));
                pong.append("\0\0\0\0", 4);
                socket.write(pong + payload);
            }
        }
    }

    Options m_options;
    QByteArray m_buffer;
};
