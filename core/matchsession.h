#pragma once

#include "core/assignment.h"
#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/countdownclock.h"
#include "core/match.h"
#include "core/matchhistory.h"
#include "core/matchstore.h"
#include "core/transactions.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class ConfigIni;
class QTimer;

// The match in play, apart from every window: the commands and their one undo history, the
// settings in force, the match's identity and the file they are kept in. The countdown clock and
// the store are parts of their own that it drives; the desk's offers start its match through
// startDeskMatch(). Keys, menus, clicks and
// phones all come in as run(); each command that changes the board ends in one changed(state),
// for the board's own paint, and one published(state) once the event loop turns, for the feeds.
// What else the command did (a save, a result logged, a countdown started, a notice) is told
// after that changed(), so nobody hears of it before the state that holds it.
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
    // The files, and why their last write failed.
    const MatchStore &store() const { return m_store; }
    // The court's results, as logged.
    const ResultsLog &results() const { return m_store.results().log(); }
    bool swapped() const { return m_swapped; }
    const Countdown &countdown() const { return m_countdown->count(); }
    // The undo history, as the operator reads it, oldest first: steps 0 … doneSteps() - 1 are
    // done, the rest can be redone.
    size_t steps() const { return m_history.size(); }
    size_t doneSteps() const { return m_history.done(); }
    struct StepFacts
    {
        QString name; // a side's point with its player's name: "石宇奇 +1"
        int pointsA = 0;
        int pointsB = 0; // the game's points after it
        qint64 at = 0;   // milliseconds since the epoch
    };
    StepFacts step(size_t index) const;
    // The whole board: the match, its names, the ends and the countdown.
    BoardState state() const;

    // The match in play: the desk's, or the court's own (its id made from its first point).
    MatchIdentity identity() const;

    // The desk's match the operator accepted: its names, teams, match name and format, as the
    // settings' OK would set them, and the match reset: one step of the undo history. Its number
    // is kept with the match, as is a refused one's.
    void startDeskMatch(const Assignment &a);
    void keepDeskSeq(qint64 seq);
    // The number of the last assignment accepted or refused.
    qint64 deskSeq() const { return m_deskSeq; }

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
    // The confirmed 退出: the rally record says so, and the next start begins the game in play at
    // 0 : 0 as it always has. Any other end brings the game in play back.
    void quit();
    // Returns once the rally file holds the last change.
    void waitForRallies();
    // What the start found wrong with the rally record (not used, kept beside), for the operator
    // to read once the board is up; empty when nothing was.
    QString restoreNotice() const { return m_restoreNotice; }

    // The countdown clock.
    void startTimeOut();
    void Timer1Timer() { m_countdown->Timer1Timer(); } // a second has passed
    void endCountdown(); // the operator ends the count or closes the time-out

signals:
    void changed(const BoardState &state);
    // The state last painted, once the board is painted: its JSON built once for every feed.
    void published(const QJsonObject &json, const BoardState &state);
    // The settings' OK took effect.
    void settingsApplied(const BoardSettings &values);
    // The desk's match brought its names, or an undo or redo took them back: the settings in
    // force, nothing of the feeds or the screens changed.
    void namesApplied(const BoardSettings &values);
    // A count started, or the time-out window opened: the countdown shows over the board.
    void countdownStarted();
    void countdownTicked();
    void countdownEnded();
    // Every write of the file: false until a write succeeds again.
    void saved(bool ok);
    // What the operator should read for a moment: an undo, a format that waits.
    void notice(const QString &text);
    // A result, or its withdrawal, is in the results log on the disk: for the broker and the
    // console.
    void resultLogged(const QJsonObject &entry);

private:
    void LoadMatch();
    void adopt(const BoardSettings &values);
    template <class Change>
    void undoable(std::optional<Command> command, Change &&change,
                  std::shared_ptr<const std::pair<MatchNames, MatchNames>> names = {});
    void point(Match::Side side);
    void card(Command command, Match::Card::Kind kind, Match::Side side, int player);
    // The match was decided by what changed game `game`: timed, logged and written.
    void decided(int game);
    bool doubles(Match::Side side) const; // the side's names are a pair: "梁伟铿/王昶"
    void nextGame();
    // 重置 and the desk's match alike: the match from 0 : 0, written with its identity.
    void startNewMatch(std::shared_ptr<const MatchIdentity> identity);
    void undo();
    void redo();
    void travel(bool back); // one step of the history, back or forth
    // The names already put back are written with it.
    void restore(const MatchHistory::State &state, bool namesChanged);
    MatchHistory::State snapshot() const
    {
        return MatchHistory::State::of(m_match, m_swapped, m_identity);
    }
    void applyNames(const MatchNames &names);
    void saveIdentity();
    // The decided match's result into the log, or, where an undo took the deciding game back,
    // its withdrawal.
    void noteResult(const QString &previousId);
    MatchResult result() const;
    void startCountdown(CountdownKind kind, bool changeEnds = false);
    bool flush(bool matchSave = true);

    MatchStore m_store;
    Match m_match;
    BoardSettings m_values;
    MatchHistory m_history;
    CountdownClock *m_countdown = nullptr;
    Clock m_clock;
    QTimer *m_publish = nullptr;
    BoardState m_shown; // what the last changed() painted, for published()
    std::optional<CountdownKind> m_startedCountdown; // what the command in progress started
    bool m_swapped = false;                          // side A drawn on the right
    // The desk's match; empty for one begun at the court. Never null.
    std::shared_ptr<const MatchIdentity> m_identity = std::make_shared<const MatchIdentity>();
    qint64 m_deskSeq = 0;  // the last assignment answered, kept with the match
    Transactions m_inputs; // each input: changed() once at its end, then what it told
    // A refused save tried again: at every later write, and now and then while nothing writes.
    void retrySaves();
    bool m_travelled = false; // an undo or redo in the input: the rally file before its paint
    QString m_restoreNotice;
};
