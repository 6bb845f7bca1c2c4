#pragma once

#include "network/limits.h"

#include <QObject>

#include <functional>
#include <memory>

class BoundedFront;
class QHttpServer;
class QWebSocket;

// The HTTP side of the remote: GET /state (JSON, with a CORS header), GET /overlay and
// GET /remote (pages from the program's resources, with /live.js, their shared connection code),
// and WebSocket upgrades (/live, /control); nothing else answers, and no file is ever read from
// disk. Every byte passes BoundedFront first.
//
// This is the one file that knows Qt HTTP Server, a technical preview in Qt 6.4 whose API moved
// in later versions (routes, responses, WebSocket upgrades): a newer Qt means touching this file
// only.
class HttpFront : public QObject
{
    Q_OBJECT
public:
    explicit HttpFront(std::function<QByteArray()> stateJson, const Limits &limits = {},
                       QObject *parent = nullptr);
    ~HttpFront() override;

    // False, with the reason in Chinese, when the port cannot be opened.
    bool listen(quint16 port, QString *error);
    quint16 port() const;
    // A WebSocket message that came in clear on the wire, as no browser sends one.
    bool sentUnmasked(const QWebSocket *socket, const QByteArray &message) const;

signals:
    // A client asked for a WebSocket; the receiver owns it.
    void webSocket(QWebSocket *socket);

private:
    std::function<QByteArray()> m_stateJson;
    std::unique_ptr<QHttpServer> m_http;
    const Limits m_limits;
    BoundedFront *m_tcp = nullptr;
};
