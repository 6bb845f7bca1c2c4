#pragma once

#include "core/matchresult.h"
#include "core/resultslog.h"

#include <QJsonObject>
#include <QList>

// What the court has decided, on its way into the results log: each decided match once, and its
// withdrawal once when an undo takes the deciding game back, whatever undo and redo bring back
// after. What the disk refuses waits here for the next write, so no result is lost to a full
// disk; the entries written are handed back in order, for whoever publishes them.
class ResultsRecorder
{
public:
    explicit ResultsRecorder(const QString &logPath) : m_log(logPath) {}

    const ResultsLog &log() const { return m_log; }
    // The decided match: logged unless its last entry says the same already.
    void record(const MatchResult &result);
    // The match is no longer decided: its result, if one is logged, is withdrawn.
    void withdraw(const QString &id, const QString &court, qint64 msSinceEpoch);
    // A start that finds the match decided: its result is logged now unless the log has it (a
    // result that reads slightly differently now is no new result).
    void recover(const MatchResult &result);
    // Writes what waits, oldest first, each entry written appended to *written; false when the
    // disk refused one (it and those after it wait).
    bool write(QList<QJsonObject> *written);
    bool waiting() const { return !m_unlogged.isEmpty(); }
    QString errorString() const { return m_log.errorString(); }
    QString fileName() const { return m_log.fileName(); }

private:
    QJsonObject last(const QString &id) const;

    ResultsLog m_log;
    QList<QJsonObject> m_unlogged;
};
