/*
 * Carries a match's identity between memory and the SYS section of the ini file, and makes one
 * from court and time for a match begun without the desk. The match id decides whether a stored
 * identity counts. The desk's sequence number is read on its own but written together with the
 * identity.
 */
#include "core/matchidentity.h"

#include "core/assignment.h"
#include "core/configini.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace {

const QString kSys = QStringLiteral("SYS");
const QString kMatchId = QStringLiteral("Match_Id");
const QString kMatchNum = QStringLiteral("Match_Num");
const QString kMatchEvent = QStringLiteral("Match_Event");
const QString kMatchRound = QStringLiteral("Match_Round");
const QString kDeskSeq = QStringLiteral("Desk_Seq");
const QString kUmpire = QStringLiteral("Match_Umpire");
const QString kServiceJudge = QStringLiteral("Match_ServiceJudge");

// A hand-edited file gets no more than an assignment could have brought.
QString text(const ConfigIni &ini, const QString &key)
{
    return ini.readString(kSys, key, QString()).left(Assignment::kMaxText);
}

} // namespace

MatchIdentity MatchIdentity::courts(const QString &court, qint64 firstPoint)
{
    // Court "3" with a first point at 10:30:05 on 16 December 2026, local time, gives
    // "3-20261216-103005".
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(firstPoint).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return {court.isEmpty() ? stamp : court + u'-' + stamp, {}, {}, {}, {}, {}};
}

MatchIdentity MatchIdentity::read(const ConfigIni &ini)
{
    if (text(ini, kMatchId).isEmpty())
        return {};
    return {text(ini, kMatchId),    text(ini, kMatchNum), text(ini, kMatchEvent),
            text(ini, kMatchRound), text(ini, kUmpire),   text(ini, kServiceJudge)};
}

qint64 MatchIdentity::readDeskSeq(const ConfigIni &ini)
{
    // Missing or non-numeric text converts to 0, and a negative number is raised to 0.
    return std::max(0LL, text(ini, kDeskSeq).toLongLong());
}

void MatchIdentity::write(ConfigIni &ini, qint64 deskSeq) const
{
    const QStringList keys = ini.keys(kSys);
    auto put = [&](const QString &key, const QString &value) {
        // An empty value still overwrites an existing key, so the previous match's umpire cannot
        // linger.
        if (!value.isEmpty() || keys.contains(key, Qt::CaseInsensitive))
            ini.writeString(kSys, key, value);
    };
    put(kMatchId, id);
    put(kMatchNum, num);
    put(kMatchEvent, event);
    put(kMatchRound, round);
    put(kDeskSeq, deskSeq > 0 ? QString::number(deskSeq) : QString());
    put(kUmpire, umpire);
    put(kServiceJudge, serviceJudge);
}
