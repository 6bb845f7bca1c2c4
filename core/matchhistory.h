#pragma once

#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/countdownclock.h"
#include "core/match.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Undo and redo of the operator's commands, as snapshots of the board's state: the match is a few
// integers, so a snapshot before and after each command restores exactly what the command changed
// (a reset included) with no inverse operation to get wrong for each kind of command. A step
// keeps only its after-state; the before-state is the previous step's after-state, and is kept
// apart only where something outside the commands (the settings' OK) changed the board between
// two commands. That keeps a whole day's history small.
class MatchHistory
{
public:
    struct State
    {
        Match::Format format = Match::kFormat21;
        int cur_Game = 1;
        int S_A = 0;
        int S_B = 0;
        std::array<int, 2 * Match::kSlots> games{}; // A and B of game 1, then of game 2, …
        bool serveA = true;
        // The umpire's part: how the match ended, the cards, the notes. Most steps have none
        // (null), and a step that left it as it was shares the step before's.
        struct Umpire
        {
            Match::Ending ending = Match::Ending::None;
            Match::Side endedBy = Match::Side::A;
            std::vector<Match::Card> cards;
            std::vector<Match::Note> notes;
            bool operator==(const Umpire &o) const
            {
                return ending == o.ending && endedBy == o.endedBy && cards == o.cards &&
                       notes == o.notes;
            }
        };
        std::shared_ptr<const Umpire> umpire;
        SharedList<Match::Rally> rallies; // shared with the match: a step costs no copy
        std::array<int, 2> rightCourt{1, 1};
        bool swapped = false; // side A drawn on the right
        Match::Times times;
        // Kept by the session beside the match; shared by every state of the same match, as a
        // day's history holds a state a step.
        std::shared_ptr<const MatchIdentity> identity;

        static State of(const Match &match, bool swapped,
                        std::shared_ptr<const MatchIdentity> identity = {});
        // The match this state holds, games won recounted.
        void applyTo(Match &match) const;
        // Differs in what config.ini holds: the recorded games, the match's format and identity.
        bool sameSaved(const State &other) const;
        bool sameUmpire(const State &other) const;
        bool operator==(const State &other) const;
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    struct Step
    {
        std::optional<Command> command;                // none: the desk's match accepted
        std::optional<CountdownClock::Kind> countdown; // what the command started
        State after;
        qint64 at; // when, in milliseconds since the epoch
        // A step that also replaced the names (the desk's match accepted): before and after.
        std::shared_ptr<const std::pair<MatchNames, MatchNames>> names;
        // What the operator reads for it: the command's text, or 接受下一场.
        QString name() const;
    };

    // A command that changed the board; drops whatever could have been redone.
    void record(std::optional<Command> command, std::optional<CountdownClock::Kind> countdown,
                const State &before, const State &after, qint64 at = 0,
                std::shared_ptr<const std::pair<MatchNames, MatchNames>> names = {});

    // Steps 0 … done() - 1 are done, the rest can be redone.
    size_t size() const { return m_steps.size(); }
    size_t done() const { return m_done; }
    const Step &step(size_t index) const { return m_steps[index]; }

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // The step undone or redone, and the state to put back; nullptr when there is none.
    const Step *undo(State *restore);
    const Step *redo(State *restore);

private:
    const State &before(size_t step) const;

    std::deque<Step> m_steps;
    std::map<size_t, State> m_befores; // before-states that differ from the previous after-state
    size_t m_done = 0;
};
