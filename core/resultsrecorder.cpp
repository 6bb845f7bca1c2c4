/*
 * Queues an entry only where it changes what last() finds for that match; write() then moves the
 * queue into the log.
 */
#include "core/resultsrecorder.h"

QJsonObject ResultsRecorder::last(const QString &id) const
{
    // Newest first, and before the log: a result queued and then withdrawn must answer with the
    // withdrawal.
    for (auto e = m_unlogged.crbegin(); e != m_unlogged.crend(); ++e) {
        if (e->value(QLatin1String("id")).toString() == id)
            return *e;
    }
    return m_log.latest(id);
}

void ResultsRecorder::record(const MatchResult &result)
{
    const QJsonObject entry = result.toJson();
    if (last(result.id) != entry)
        m_unlogged.append(entry);
}

void ResultsRecorder::withdraw(const QString &id, const QString &court, qint64 msSinceEpoch)
{
    const QJsonObject before = last(id);
    if (!before.isEmpty() && !ResultsLog::isWithdrawal(before))
        m_unlogged.append(MatchResult::withdrawal(id, court, msSinceEpoch).toJson());
}

void ResultsRecorder::recover(const MatchResult &result)
{
    const QJsonObject before = m_log.latest(result.id);
    if (!before.isEmpty() && !ResultsLog::isWithdrawal(before))
        return;
    record(result);
}

bool ResultsRecorder::write(QList<QJsonObject> *written)
{
    while (!m_unlogged.isEmpty()) {
        if (!m_log.append(m_unlogged.first()))
            return false;
        // Taken off only once logged, so a refused entry stays first and the order holds.
        written->append(m_unlogged.takeFirst());
    }
    return true;
}
