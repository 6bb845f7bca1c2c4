/*
 * Turns one client message into a checked RemoteMessage. The result starts as Invalid and gets its
 * type only once its branch's checks have passed, so an early return before that reports a bad
 * message, on which RemoteServer::receive drops the sender. Command names are matched against
 * remoteCommands(), built once from the command table.
 */
#include "network/remoteprotocol.h"

#include "core/commands.h"

#include <QJsonDocument>
#include <QJsonObject>

const QStringList &remoteCommands()
{
    static const QStringList commands = [] {
        QStringList names;
        // A missing or non-string cmd reads as an empty string, so an empty wire name in this list
        // would let it pass as a command.
        for (const CommandInfo &i : commandTable())
            if (i.wire[0] != '\0')
                names.append(QLatin1String(i.wire));
        return names;
    }();
    return commands;
}

namespace {

// Whole numbers from 0 that a double holds exactly, or -1.
qint64 wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // The range is tested before the cast, which is undefined for a double too large for qint64;
    // 17.5 casts to 17, differs and gives -1.
    if (d < 0 || d > 9007199254740991.0 || d != double(qint64(d)))
        return -1;
    return qint64(d);
}

} // namespace

RemoteMessage RemoteMessage::parse(const QByteArray &bytes)
{
    RemoteMessage m;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return m;
    const QJsonObject o = doc.object();
    const QString type = o.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("auth")) {
        const QJsonValue pin = o.value(QStringLiteral("pin"));
        const QJsonValue token = o.value(QStringLiteral("token"));
        if (token.isString()) { // a phone that proved the PIN before, back on a new connection
            // A pin beside the token, even a null one, makes the message invalid.
            if (!pin.isUndefined() || token.toString().size() != 32)
                return m;
            m.type = Type::Auth;
            m.token = token.toString();
            return m;
        }
        if (!pin.isString() || pin.toString().size() > 16)
            return m;
        m.type = Type::Auth;
        m.pin = pin.toString();
    } else if (type == QLatin1String("cmd")) {
        const QString command = o.value(QStringLiteral("cmd")).toString();
        const qint64 version = wholeNumber(o.value(QStringLiteral("version")));
        const QJsonValue at = o.value(QStringLiteral("at"));
        // A missing version gives -1 and is refused; at may be missing, but -5 or a string is
        // refused.
        if (!remoteCommands().contains(command) || version < 0 ||
            (!at.isUndefined() && wholeNumber(at) < 0))
            return m;
        m.type = Type::Command;
        m.command = command;
        m.version = version;
        m.at = at.isUndefined() ? -1 : wholeNumber(at);
    } else if (type == QLatin1String("ping")) {
        m.type = Type::Ping;
    }
    return m;
}
