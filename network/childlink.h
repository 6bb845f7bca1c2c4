#pragma once

#include "network/limits.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>

class QIODevice;
class QTimer;

// What carries a child's lines: its process by default; tests put a pair of in-process devices
// in its place, so the real links run without a process.
class ChildTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The child's output to read and its input to write.
    virtual QIODevice *device() = 0;
    virtual void start(const QString &program, const QStringList &arguments) = 0;
    virtual void kill() = 0;
    // The end of the child's input: it leaves by itself.
    virtual void closeInput() = 0;
    virtual qint64 processId() const { return 0; }

signals:
    // The child is gone (ended, killed, or never started).
    void ended();
    void failedToStart();
};

// One helper process of the board's, spoken to one JSON object a line (see linkprotocol.h). The
// link keeps it running: a child that ends is started again after a pause that grows; one that
// floods (a line over Link::kMaxLine), stops reading (Link::kMaxPending unread) or stops
// answering pings is killed first. Nothing here waits for a child on the GUI thread.
class ChildLink : public QObject
{
    Q_OBJECT
public:
    using TransportFactory = std::function<ChildTransport *()>;

    explicit ChildLink(QObject *parent = nullptr);
    ~ChildLink() override;

    // Tests: every link made afterwards talks to what this makes; empty for processes again.
    static void setTransportFactory(TransportFactory factory);

    // Starts the program and keeps it running until stop().
    void start(const QString &program, const QStringList &arguments);
    // Kills the child, or with goodbye closes its input and lets it leave by itself (killed if
    // it has not within Link::kGoodbyeMs). Either way the link is free at once.
    void stop(bool goodbye = false);
    bool isOn() const { return m_on; }
    void send(const QJsonObject &message);
    // What the child has not read yet, in bytes: a long backlog goes over in batches below the
    // stuck-child bound.
    qint64 pendingBytes() const;
    // The child works: the next restart comes after the shortest pause again.
    void settled();
    qint64 processId() const;
    // Its heartbeat and restart pauses; the shipped figures unless set (a test scales them).
    void setLimits(const Limits &limits);
    const Limits &limits() const { return m_limits; }
    // The pause before the next start while one is due, else 0.
    int restartPauseMs() const;

signals:
    // A new child: the owner sends what it must hear first.
    void launched();
    void received(const QJsonObject &message);
    // The child read some of what it was sent.
    void drained();
    // The child is gone; another follows after the pause.
    void ended();
    void failedToStart();

private:
    void launch();
    void readLines();
    void childEnded();
    void heartbeat();
    void retire(bool goodbye);

    ChildTransport *m_child = nullptr;
    QTimer *m_restart = nullptr;
    QTimer *m_heartbeat = nullptr;
    QString m_program;
    QStringList m_arguments;
    Limits m_limits;
    bool m_on = false;
    int m_backoff = 0;
    qint64 m_heard = 0;   // when the child last said anything
    int m_unanswered = 0; // pings sent since
};
