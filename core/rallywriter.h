#pragma once

#include "core/rallyfile.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <functional>
#include <optional>

class QThread;

// rallies.json written on a thread of its own: its fsync (milliseconds on a slow disk) never holds
// the board's keys or its paint. Only the newest image waits; one that came while another was
// being written gives way to a newer one.
class RallyWriter : public QObject
{
    Q_OBJECT
public:
    // What writes one image; the file's own write unless a test holds it.
    using Write = std::function<bool(const QByteArray &image, QString *error)>;
    explicit RallyWriter(const RallyFile &file, QObject *parent = nullptr);
    explicit RallyWriter(Write write, QObject *parent = nullptr);
    // Writes what waits, then ends its thread.
    ~RallyWriter() override;

    void write(const QByteArray &image);
    // Returns once everything handed over is on the disk, or refused.
    void wait();

signals:
    // After each image, on the owner's thread.
    void written(bool ok, const QString &error);

private:
    void run();

    const Write m_write;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::optional<QByteArray> m_next;
    bool m_busy = false;
    bool m_stop = false;
    QThread *m_thread;
};
