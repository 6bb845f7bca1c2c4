#pragma once

#include <QByteArray>
#include <QString>

// The hall's topics, as every board publishes them and the hall and desk pages read them
// (network/pages/hallpage.js spells the same for the pages).
namespace Topics {

// A court's name is one level of a topic: at most this long.
inline constexpr int kMaxCourt = 32;

// One level of a topic, as a broker takes it: not empty, within max, no separator or wildcard
// and no control character.
inline bool validLevel(const QString &level, int max)
{
    if (level.isEmpty() || level.size() > max)
        return false;
    for (const QChar c : level) {
        if (c == u'/' || c == u'+' || c == u'#' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

inline bool validCourt(const QString &court)
{
    return validLevel(court, kMaxCourt);
}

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
