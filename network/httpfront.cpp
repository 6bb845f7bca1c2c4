/*
 * Serves a fixed set of GET routes. The constructor registers them all before any port is open;
 * listen() then puts a BoundedFront under the QHttpServer, and connections reach the routes
 * through it. Pages and scripts are read from the Qt resources on each request, while /state asks
 * the owner's function for fresh JSON. Until listen() succeeds m_tcp is null, and the queries that
 * depend on it answer 0 or false.
 */
#include "network/httpfront.h"

#include "network/boundedfront.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QWebSocket>

namespace {

QHttpServerResponse page(const char *resource,
                         const QByteArray &type = QByteArrayLiteral("text/html; charset=utf-8"))
{
    QFile f{QString::fromLatin1(resource)};
    // A resource missing from the build shows up as a 404 for its path, not as a failure at
    // startup.
    if (!f.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    QHttpServerResponse response(type, f.readAll());
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

} // namespace

HttpFront::HttpFront(std::function<QByteArray()> stateJson, const Limits &limits, QObject *parent)
    : QObject(parent), m_stateJson(std::move(stateJson)), m_http(std::make_unique<QHttpServer>()),
      m_limits(limits)
{
    const auto get = QHttpServerRequest::Method::Get;
    // Capturing this is sound: m_http is declared after m_stateJson, so the routes are destroyed
    // before the function they call.
    m_http->route(QStringLiteral("/state"), get, [this] {
        QHttpServerResponse response(QByteArrayLiteral("application/json"), m_stateJson());
        // Lets a script on a page from another origin read the state; the other routes do not send
        // this header.
        response.addHeader(QByteArrayLiteral("Access-Control-Allow-Origin"),
                           QByteArrayLiteral("*"));
        response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
        return response;
    });
    m_http->route(QStringLiteral("/overlay"), get, [] { return page(":/pages/overlay.html"); });
    m_http->route(QStringLiteral("/remote"), get, [] { return page(":/pages/remote.html"); });
    m_http->route(QStringLiteral("/hall"), get, [] { return page(":/pages/hall.html"); });
    m_http->route(QStringLiteral("/desk"), get, [] { return page(":/pages/desk.html"); });
    // The pages' scripts, each at its own path as the pages name them.
    for (const char *script : {"mqtt.min.js", "hallpage.js", "live.js", "desk-order.js",
                               "desk-courts.js", "desk-sheet.js"}) {
        // The handler keeps its own copy of the path, so constData() stays valid long after this
        // loop.
        const QByteArray resource = QByteArrayLiteral(":/pages/") + script;
        m_http->route(u'/' + QLatin1String(script), get, [resource] {
            return page(resource.constData(), QByteArrayLiteral("text/javascript; charset=utf-8"));
        });
    }
}

// Defined here because unique_ptr needs the complete QHttpServer to delete it, and the header only
// declares it.
HttpFront::~HttpFront() = default;

bool HttpFront::listen(quint16 port, QString *error)
{
    m_tcp = new BoundedFront(m_limits, m_http.get());
    if (!m_tcp->listen(QHostAddress::Any, port)) {
        // The operator reads this on the board: in Chinese, whatever the system's language.
        switch (m_tcp->serverError()) {
        case QAbstractSocket::AddressInUseError:
            *error = QStringLiteral("端口已被其他程序占用");
            break;
        case QAbstractSocket::SocketAccessError:
            *error = QStringLiteral("没有使用该端口的权限");
            break;
        default:
            *error = QStringLiteral("无法打开该端口");
            break;
        }
        // Null again, so port() reports 0 after a failure.
        delete m_tcp;
        m_tcp = nullptr;
        return false;
    }
    m_http->bind(m_tcp);
    connect(m_tcp, &BoundedFront::webSocket, this, &HttpFront::webSocket);
    return true;
}

quint16 HttpFront::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

bool HttpFront::sentUnmasked(const QWebSocket *socket, const QByteArray &message) const
{
    return m_tcp && m_tcp->sentUnmasked(socket, message);
}
