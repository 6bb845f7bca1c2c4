#pragma once

#include "core/matchhistory.h"
#include "core/rallyfile.h"
#include "core/rallywriter.h"
#include "core/resultsrecorder.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class ConfigIni;
class Match;
class QTimer;

// What the session keeps on the disk: config.ini, the rally file beside it with its writer, and
// the court's results log, with one verdict on the last save. A save writes the result first, then
// the rally file with that save of config.ini in it, then config.ini: a crash between any two
// finds the save whole in one of them.
class MatchStore : public QObject
{
    Q_OBJECT
public:
    explicit MatchStore(const QString &configPath, QObject *parent = nullptr);
    ~MatchStore() override;

    ConfigIni &ini() { return *m_ini; }
    const ConfigIni &ini() const { return *m_ini; }
    ResultsRecorder &results() { return m_results; }
    const ResultsRecorder &results() const { return m_results; }

    // The start, before the match is read: a run that ended between the two files, or a
    // config.ini the disk refused, has its newer save in the rally file; config.ini is brought
    // level with it (and written by finishLoad()).
    void beginLoad();
    // The match read from config.ini gets the game in play from the rally file; state() is the
    // session's after it. What was wrong with the rally file (kept beside, not used), for the
    // operator; empty when nothing was.
    QString restore(Match &match, const std::function<MatchHistory::State()> &state, qint64 now);
    void finishLoad();

    // The rally file after the paint, on its thread; config.ini first if its save is owed.
    void writeRallies(const Match &match, const MatchHistory::State &state);
    // Before the call returns (an undo on the disk before it is shown); false when refused.
    bool writeRalliesNow(const Match &match, const MatchHistory::State &state);
    bool ralliesHold(const MatchHistory::State &state) const { return m_ralliesWritten == state; }
    // The confirmed 退出: the next start begins the game in play at 0 : 0.
    void quit(const Match &match, const MatchHistory::State &state);
    // Returns once the rally file holds what was handed over.
    void waitForRallies() { m_writer.wait(); }

    struct Saved
    {
        bool ok = false;           // config.ini and the log took it
        bool done = false;         // and the rally file
        QList<QJsonObject> logged; // results and withdrawals now in the log
    };
    // The results waiting, then the rally file and config.ini; matchSave numbers the save, the
    // settings alone are not (a crash between the files keeps them as they were).
    Saved save(const Match &match, const MatchHistory::State &state, bool matchSave = true);
    // A save refused (or a rally file, or a result): tried again by the owner on retryDue().
    bool owed() const;

    QString fileName() const;
    // Why the last write failed, and of which file: the results log while a result waits for it,
    // else config.ini, else rallies.json.
    QString fileError() const;
    QString failedFile() const;

    // How often a refused save is tried again while nothing else writes.
    static constexpr int kRetryMs = 5000;

signals:
    // The rally file's writes, which end after the input that asked for them.
    void saved(bool ok);
    void retryDue();

private:
    QByteArray image(const Match &match, bool quit) const;
    void written(bool ok, const QString &error);
    void scheduleRetry();
    // The rally file is what failed last: config.ini's own refusal is said first.
    bool ralliesRefused() const { return m_iniSaved && !m_ralliesError.isEmpty(); }

    std::unique_ptr<ConfigIni> m_ini;
    ResultsRecorder m_results;
    RallyFile m_rallyFile;
    RallyWriter m_writer;
    QTimer *m_retry = nullptr;
    int m_saveSeq = 0; // the number of config.ini's last save, carried by the rally file too
    bool m_rolledForward = false;
    std::optional<MatchHistory::State> m_ralliesWritten; // what the rally file holds
    QString m_ralliesError; // why the rally file was refused last; empty once it is written
    bool m_iniSaved = true; // config.ini and the log took the last save
};
