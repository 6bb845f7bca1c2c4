/*
 * Turns the state of the two links and the match store into the texts the operator reads. Each
 * function only reads what it is given and keeps nothing between calls. A null link means that
 * feature is off; remoteError and duplicate take references, so their callers test for null first.
 */
#include "app/statuslines.h"

#include "core/matchstore.h"
#include "network/brokerlink.h"
#include "network/remotelink.h"

#include <QDir>
#include <QNetworkInterface>
#include <QStringList>

namespace StatusLines {

QString lanAddress()
{
    // Takes the first IPv4 address that is not loopback, in the system's order; with several
    // networks, that order decides.
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString remoteError(const RemoteLink &remote, int port)
{
    return QStringLiteral("远程控制未能开启（端口 %1）：%2").arg(port).arg(remote.errorString());
}

RemoteFacts remoteFacts(const RemoteLink *remote, int port, const QString &lanAddress)
{
    RemoteFacts facts;
    // When the remote is off or not listening, only the status is set and the other facts keep
    // their defaults.
    if (!remote) {
        facts.status = QStringLiteral("远程控制未开启：在设置中填写远程端口。");
    } else if (!remote->isListening()) {
        facts.status = remoteError(*remote, port);
    } else {
        // The link's own port goes into the address, while the error text above names the port
        // that was set.
        const QString base = QStringLiteral("http://%1:%2").arg(lanAddress).arg(remote->port());
        facts.address = base + QStringLiteral("/remote");
        facts.pin = remote->pin();
        facts.viewers = remote->viewerCount();
        facts.controllers = remote->controllerCount();
        facts.refused = remote->refusedCount();
        facts.status = QStringLiteral("远程控制已开启。比分直播：%1/overlay").arg(base);
        if (remote->wrongPins() > 0)
            facts.status += QStringLiteral("\nPIN错误：%1 次").arg(remote->wrongPins());
        if (remote->pinLocked())
            facts.status += QStringLiteral("，已锁定一分钟（更换PIN可解除）");
    }
    return facts;
}

QString duplicate(const BrokerLink &broker)
{
    return QStringLiteral("重复场地：另一台记分牌也在发布场地 %1，请检查设置中的场地")
        .arg(broker.broker().court);
}

QString links(const RemoteLink *remote, int port, const BrokerLink *broker)
{
    // One entry for each line shown: no remote, plus a connected broker with a duplicate court and
    // a results note, gives three. With both links null the result is empty.
    QStringList lines;
    if (remote) {
        lines << (remote->isListening()
                      ? QStringLiteral("远程控制：已开启，端口 %1，观看 %2，控制 %3")
                            .arg(remote->port())
                            .arg(remote->viewerCount())
                            .arg(remote->controllerCount())
                      : remoteError(*remote, port));
    }
    if (broker) {
        lines << (broker->isConnected()
                      ? QStringLiteral("大厅发布：已连接，场地 %1").arg(broker->broker().court)
                      : QStringLiteral("大厅发布：未连接 ") + broker->errorString());
        if (broker->isDuplicate())
            lines << duplicate(*broker);
        const QString results = broker->resultsNote();
        if (!results.isEmpty())
            lines << results;
    }
    return lines.join(u'\n');
}

QString saveError(const MatchStore &store)
{
    // Both texts go in through one arg call, so a file path that itself contains %2 is left as it
    // is.
    return QStringLiteral("未能保存：%1 %2")
        .arg(QDir::toNativeSeparators(store.failedFile()), store.fileError());
}

} // namespace StatusLines
