#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// The board's end of a pipe to a child in this process: what the child says waits here until the
// link reads it, a line at a time or in pieces, as from a real pipe. What the board writes is for
// each fake child to take as it does.
class ChildPipe : public QIODevice
{
public:
    ChildPipe() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }
    bool canReadLine() const override { return m_in.contains('\n') || QIODevice::canReadLine(); }
    // Bytes from the child, for the board.
    void say(const QByteArray &bytes)
    {
        m_in += bytes;
        emit readyRead();
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_in.size());
        std::copy_n(m_in.constData(), n, data);
        m_in.remove(0, n);
        return n;
    }

private:
    QByteArray m_in;
};
