#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QTcpServer>

// A port nobody holds now, for a board's RemotePort: tests and boards run side by side, and a
// fixed port would be another's. Below the ports the system hands out for outgoing connections
// (from 32768), so that no other test's connection takes it before the board binds it. (A test
// that starts its server itself asks for port 0.)
inline QByteArray freePort()
{
    for (;;) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12768));
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return QByteArray::number(port);
    }
}
