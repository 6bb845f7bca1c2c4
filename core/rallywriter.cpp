/*
 * Passes images to one worker thread through a single slot, m_next, which m_mutex guards along
 * with the flags. write() replaces what the slot holds; wait() and the destructor block until
 * run() has emptied it.
 */
#include "core/rallywriter.h"

#include <QThread>

#include <utility>

RallyWriter::RallyWriter(const RallyFile &file, QObject *parent)
    : RallyWriter(
          [file](const QByteArray &image, QString *error) { return file.write(image, error); },
          parent)
{
}

RallyWriter::RallyWriter(Write write, QObject *parent)
    : QObject(parent), m_write(std::move(write)), m_thread(QThread::create([this] { run(); }))
{
    m_thread->start();
}

RallyWriter::~RallyWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_changed.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void RallyWriter::write(const QByteArray &image)
{
    QMutexLocker lock(&m_mutex);
    m_next = image;
    m_changed.wakeAll();
}

void RallyWriter::wait()
{
    QMutexLocker lock(&m_mutex);
    while (m_next || m_busy)
        m_changed.wait(&m_mutex);
}

void RallyWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (!m_next && !m_stop)
            m_changed.wait(&m_mutex);
        if (!m_next)
            return; // stopped, nothing left to write
        const QByteArray image = *std::exchange(m_next, std::nullopt);
        m_busy = true;
        // Unlocked during the disk write so write() need not wait for it: of images 2 and 3
        // arriving while 1 is written, only 3 follows.
        lock.unlock();
        QString error;
        const bool ok = m_write(image, &error);
        emit written(ok, error); // queued: the owner lives on another thread
        lock.relock();
        // Cleared after the emit, so wait() returns with written() already sent.
        m_busy = false;
        m_changed.wakeAll();
    }
}
