#pragma once

#include "childpipe.h"
#include "network/childlink.h"
#include "network/remotechild.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// The board's end of a pipe to a child in this process: what the board writes reaches the child a
// line at a time from the event loop, as a reader thread would hand it on; what the child says
// arrives later in the same way.
class PipeEnd : public ChildPipe
{
public:
    using Line = std::function<void(const QJsonObject &)>;
    explicit PipeEnd(Line toChild) : m_toChild(std::move(toChild)) {}
    // A line from the child, for the board.
    void fromChild(const QJsonObject &message)
    {
        const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
        QTimer::singleShot(0, this, [this, line] { say(line); });
    }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        m_out.append(data, size);
        qsizetype end;
        while ((end = m_out.indexOf('\n')) >= 0) {
            const QJsonObject m = QJsonDocument::fromJson(m_out.left(end)).object();
            m_out.remove(0, end + 1);
            QTimer::singleShot(0, this, [this, m] { m_toChild(m); });
        }
        return size;
    }

private:
    Line m_toChild;
    QByteArray m_out;
};

// The phone remote's server in this process, spoken to by the board's real link over a PipeEnd:
// the same RemoteChild as scoreboard-remote runs, without a process between.
class InProcessRemote : public ChildTransport
{
public:
    InProcessRemote()
        : m_pipe([this](const QJsonObject &m) {
              if (m_child)
                  m_child->handle(m);
          })
    {
    }
    QIODevice *device() override { return &m_pipe; }
    void start(const QString &, const QStringList &arguments) override
    {
        m_child = std::make_unique<RemoteChild>([this](const QJsonObject &m) { say(m); });
        if (!m_child->start(arguments.value(0).toInt()))
            end();
    }
    void kill() override { end(); }
    void closeInput() override { end(); }
    RemoteServer *server() { return m_child ? &m_child->server() : nullptr; }
    // A line as the server would write it.
    void say(const QJsonObject &message) { m_pipe.fromChild(message); }

private:
    void end()
    {
        if (!m_child)
            return;
        m_child.reset();
        QTimer::singleShot(0, this, [this] { emit ended(); });
    }

    PipeEnd m_pipe;
    std::unique_ptr<RemoteChild> m_child;
};

// While on, every link launches a server in this process; last() is the latest.
class InProcessRemotes
{
public:
    ~InProcessRemotes() { off(); }
    void on()
    {
        ChildLink::setTransportFactory([this] {
            auto *remote = new InProcessRemote;
            m_last = remote;
            return remote;
        });
    }
    void off() { ChildLink::setTransportFactory({}); }
    InProcessRemote *last() const { return m_last; }

private:
    QPointer<InProcessRemote> m_last;
};
