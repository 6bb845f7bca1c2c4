#pragma once

#include <QByteArray>
#include <QString>

// The hall's topics, as every board publishes them and the hall and desk pages read them
// (network/pages/hallpage.js spells the same for the pages).
namespace Topics {

// badminton/courts/<court>/<leaf>: state, online, boards/<board>, next, reply.
inline QByteArray court(const QString &court, const QString &leaf)
{
    return QStringLiteral("badminton/courts/%1/%2").arg(court, leaf).toUtf8();
}

// badminton/results/<court>/<id>; the court's prefix alone for an empty id.
inline QByteArray result(const QString &court, const QString &id = {})
{
    return QStringLiteral("badminton/results/%1/%2").arg(court, id).toUtf8();
}

} // namespace Topics
