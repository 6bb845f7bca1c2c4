/*
 * Takes snapshots of the match, puts them back, and walks them as a list of steps for undo and
 * redo. m_done splits the list: steps below it are done, the rest can be redone. record cuts off
 * the redoable part and appends; undo and redo move m_done by one and hand out the state to
 * restore, which applyTo writes into a match.
 */
#include "core/matchhistory.h"

MatchHistory::State MatchHistory::State::of(const Match &match, bool swapped,
                                            std::shared_ptr<const MatchIdentity> identity)
{
    State s;
    s.format = match.format;
    s.cur_Game = match.cur_Game;
    s.S_A = match.S_A;
    s.S_B = match.S_B;
    for (int g = 1; g <= Match::kSlots; ++g) {
        // Two entries a game: game 2 goes to indexes 2 and 3.
        s.games[size_t(2 * (g - 1))] = match.scores[1][g];
        s.games[size_t(2 * (g - 1) + 1)] = match.scores[2][g];
    }
    s.serveA = match.serveA;
    // Left null when there is no ending, card or note; applyTo reads null as a default Umpire.
    if (match.ending != Match::Ending::None || !match.cards.empty() || !match.notes.empty())
        s.umpire = std::make_shared<const Umpire>(
            Umpire{match.ending, match.endedBy, match.cards, match.notes});
    s.rallies = match.rallies;
    s.rightCourt = match.rightCourt;
    s.swapped = swapped;
    s.times = match.times;
    s.identity = std::move(identity);
    return s;
}

void MatchHistory::State::applyTo(Match &match) const
{
    match.format = format;
    match.cur_Game = cur_Game;
    match.S_A = S_A;
    match.S_B = S_B;
    match.serveA = serveA;
    // A null umpire must still overwrite the match, or cards and notes given after the snapshot
    // would survive an undo.
    const Umpire none;
    const Umpire &u = umpire ? *umpire : none;
    match.ending = u.ending;
    match.endedBy = u.endedBy;
    match.cards = u.cards;
    match.notes = u.notes;
    match.rallies = rallies;
    match.rightCourt = rightCourt;
    match.times = times;
    for (int g = 1; g <= Match::kSlots; ++g) {
        match.scores[1][g] = games[size_t(2 * (g - 1))];
        match.scores[2][g] = games[size_t(2 * (g - 1) + 1)];
    }
    // The games won are not in the snapshot, so they are recounted, after the format and scores
    // are back.
    match.CountGames();
}

namespace {

bool sameIdentity(const std::shared_ptr<const MatchIdentity> &a,
                  const std::shared_ptr<const MatchIdentity> &b)
{
    // Equal pointers settle it without comparing contents; past that, null counts as equal to a
    // default identity.
    if (a == b)
        return true;
    const MatchIdentity none;
    return (a ? *a : none) == (b ? *b : none);
}

} // namespace

bool MatchHistory::State::sameSaved(const State &other) const
{
    // The times go to the file with the games: a point alone is never written.
    return format == other.format && cur_Game == other.cur_Game && games == other.games &&
           sameUmpire(other) && sameIdentity(identity, other.identity);
}

bool MatchHistory::State::operator==(const State &other) const
{
    return sameSaved(other) && times == other.times && S_A == other.S_A && S_B == other.S_B &&
           serveA == other.serveA && swapped == other.swapped && rallies == other.rallies &&
           rightCourt == other.rightCourt;
}

bool MatchHistory::State::sameUmpire(const State &other) const
{
    if (umpire == other.umpire)
        return true;
    const Umpire none;
    return (umpire ? *umpire : none) == (other.umpire ? *other.umpire : none);
}

void MatchHistory::record(std::optional<Command> command,
                          std::optional<CountdownClock::Kind> countdown, const State &before,
                          const State &after, qint64 at,
                          std::shared_ptr<const std::pair<MatchNames, MatchNames>> names)
{
    m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_done), m_steps.end());
    // The key m_done goes too: it belonged to the step just dropped, and before() would prefer it
    // to the previous after-state.
    m_befores.erase(m_befores.lower_bound(m_done), m_befores.end());
    // The first step has no predecessor, so its before-state is always kept; before(0) relies on
    // that.
    if (m_done == 0 || m_steps[m_done - 1].after != before)
        m_befores[m_done] = before;
    m_steps.push_back({command, countdown, after, at, std::move(names)});
    // A step that left the umpire's part as it was holds the one before's, not a copy.
    if (m_done > 0 && m_steps.back().after.sameUmpire(m_steps[m_done - 1].after))
        m_steps.back().after.umpire = m_steps[m_done - 1].after.umpire;
    ++m_done;
}

const MatchHistory::State &MatchHistory::before(size_t step) const
{
    const auto kept = m_befores.find(step);
    return kept != m_befores.end() ? kept->second : m_steps[step - 1].after;
}

const MatchHistory::Step *MatchHistory::undo(State *restore)
{
    if (!canUndo())
        return nullptr;
    // Lowered first, so m_done is the index of the step being undone: with 3 done it becomes 2,
    // and the state restored is m_befores[2] if kept, otherwise m_steps[1].after.
    --m_done;
    *restore = before(m_done);
    return &m_steps[m_done];
}

const MatchHistory::Step *MatchHistory::redo(State *restore)
{
    if (!canRedo())
        return nullptr;
    *restore = m_steps[m_done].after;
    // Returns the step at the old m_done, then counts it as done. The pointer lasts only while the
    // step stays in the list; a record after an undo erases it.
    return &m_steps[m_done++];
}

QString MatchHistory::Step::name() const
{
    return command ? commandText(*command) : QStringLiteral("接受下一场");
}
