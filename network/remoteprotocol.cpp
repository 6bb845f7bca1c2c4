#include "network/remoteprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>

const QStringList &remoteCommands()
{
    static const QStringList commands{QStringLiteral("A+1"),   QStringLiteral("A-1"),
                                      QStringLiteral("B+1"),   QStringLiteral("B-1"),
                                      QStringLiteral("serve"), QStringLiteral("next"),
                                      QStringLiteral("undo"),  QStringLiteral("redo")};
    return commands;
}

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
        if (!pin.isString() || pin.toString().size() > 16)
            return m;
        m.type = Type::Auth;
        m.pin = pin.toString();
    } else if (type == QLatin1String("cmd")) {
        const QString command = o.value(QStringLiteral("cmd")).toString();
        const QJsonValue version = o.value(QStringLiteral("version"));
        // Versions are whole numbers a double holds exactly.
        if (!remoteCommands().contains(command) || !version.isDouble() || version.toDouble() < 0 ||
            version.toDouble() > 9007199254740991.0 ||
            version.toDouble() != double(qint64(version.toDouble())))
            return m;
        m.type = Type::Command;
        m.command = command;
        m.version = qint64(version.toDouble());
    }
    return m;
}
