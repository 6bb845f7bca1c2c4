#pragma once

#include "core/assignment.h"
#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/countdownclock.h"
#include "core/deskoffer.h"
#include "core/match.h"
#include "core/matchhistory.h"
#include "core/resultslog.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class ConfigIni;
class QTimer;

// The match in play, apart from every window: the rules, the undo history, the countdown clock,
// the settings in force and the file they are kept in. Keys, menus, clicks and phones all come
// in as run(); every window and feed draws state(), told by changed() (at once, for the board's
// own paint) and published() (once the event loop turns, for the feeds).
class MatchSession : public QObject
{
    Q_OBJECT
public:
    // The countdowns (see CountdownClock), under the names the windows know them by.
    using CountdownKind = CountdownClock::Kind;
    using Countdown = CountdownClock::Count;
    static constexpr CountdownKind TimeOut = CountdownClock::TimeOut;
    static constexpr CountdownKind Rest = CountdownClock::Rest;
    static constexpr CountdownKind TechPause = CountdownClock::TechPause;
    // What the operator reads for a step of the history: the command's text, or 接受下一场.
    static QString stepName(const MatchHistory::Step &step);
    // Milliseconds since the epoch; tests give their own.
    using Clock = std::function<qint64()>;

    explicit MatchSession(const QString &configPath, QObject *parent = nullptr);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    qint64 now() const { return m_clock(); }
    ~MatchSession() override;

    const Match &match() const { return m_match; }
    const BoardSettings &settings() const { return m_values; }
    // The settings file: the dialog and the countdown read their own defaults from it.
    BoardSettings readSettings(BoardSettings::Reader reader) const;
    QString fileName() const;
    // Why the last write of the file failed.
    QString fileError() const;
    // The file whose write failed last: the court's results log while a result waits for it, else
    // config.ini.
    QString failedFile() const;
    // The court's results, as logged.
    const ResultsLog &results() const { return m_results; }
    bool swapped() const { return m_swapped; }
    const Countdown &countdown() const { return m_countdown->count(); }
    const MatchHistory &history() const { return m_history; }
    // The whole board: the match, its names, the ends and the countdown.
    BoardState state() const;

    // The match in play: the desk's, or the court's own (its id made from its first point).
    MatchIdentity identity() const;

    // The desk's next match for this court (the broker's bytes, read with every bound again): held
    // for the operator, answered "waiting" at once while a match is in play; refused with the
    // reason when it is not a valid assignment or is stale. A copy of the last one answered (the
    // broker keeps it) is let pass without a word.
    void receiveOffer(const QByteArray &bytes);
    // The desk took its offer back (an empty retained message).
    void withdrawOffer();
    const std::optional<Assignment> &offer() const { return m_desk.offer(); }
    // The next match may replace this one: no point played yet, or the match decided.
    bool canAcceptOffer() const;
    // The operator's key: the desk's names, teams, match name and format, as the settings' OK
    // would set them, and the match reset: one step of the undo history. During a match in play
    // it waits and says so.
    void acceptOffer();
    void refuseOffer();
    // The sequence number of the last assignment accepted or refused.
    qint64 deskSeq() const { return m_desk.lastAnswered(); }

    // Whether the command would change anything now.
    bool canRun(Command command) const;
    // Any command of the table; a reset runs at once (asking first is the window's part).
    void run(Command command);
    // Undoes every step from the last done back to this one, this one included.
    void undoTo(size_t step);
    // The settings' OK: written to the file and in force at once, but for a format that has to
    // wait for the next match (said by notice()).
    void applySettings(const BoardSettings &values);
    // Writes the match to the file; false when the file could not be written.
    bool SaveMatch();

    // The countdown clock.
    void startTimeOut();
    void Timer1Timer();  // a second has passed
    void endCountdown(); // the operator ends the count or closes the time-out

signals:
    void changed();
    void published(const BoardState &state);
    void settingsApplied(const BoardSettings &values);
    // A count started, or the time-out window opened: the countdown shows over the board.
    void countdownStarted();
    void countdownTicked();
    void countdownEnded();
    // Every write of the file: false until a write succeeds again.
    void saved(bool ok);
    // What the operator should read for a moment: an undo, a format that waits.
    void notice(const QString &text);
    // The desk's offer came, went or was answered.
    void offerChanged();
    // The court's answer for the desk: {id, seq, status, reason}.
    void answered(const QJsonObject &reply);
    // A result, or its withdrawal, is in the results log on the disk: for the broker and the
    // console.
    void resultLogged(const QJsonObject &entry);

private:
    void adopt(const BoardSettings &values);
    template <class Change> void undoable(Command command, Change &&change);
    void point(Match::Side side);
    void nextGame();
    void reset();
    void undo();
    void redo();
    void restore(const MatchHistory::State &state);
    MatchHistory::State snapshot() const;
    void applyNames(const MatchNames &names);
    void answer(const Assignment &a, const QString &status, const QString &reason = {});
    void saveIdentity();
    // The decided match's result into the log, or, where an undo took the deciding game back,
    // its withdrawal; once each, whatever undo and redo bring back.
    void noteResult(const QString &previousId);
    QJsonObject result() const;
    bool writeResults();
    void logUnloggedResult();
    void startCountdown(CountdownKind kind, bool changeEnds = false);
    bool flush();
    void touch();

    std::unique_ptr<ConfigIni> m_ini;
    Match m_match;
    BoardSettings m_values;
    MatchHistory m_history;
    CountdownClock *m_countdown = nullptr;
    Clock m_clock;
    QTimer *m_publish = nullptr;
    int m_startedCountdown = 0; // what the command in progress started
    bool m_swapped = false;     // side A drawn on the right
    // The desk's match; empty for one begun at the court. Never null.
    std::shared_ptr<const MatchIdentity> m_identity = std::make_shared<const MatchIdentity>();
    DeskOffer m_desk;
    ResultsLog m_results;
    QList<QJsonObject> m_unlogged; // refused by the disk: written with the next save
};
