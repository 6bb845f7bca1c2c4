#include "core/matchsession.h"

#include "core/configini.h"
#include "core/matchcommands.h"
#include "core/matchfile.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

MatchSession::MatchSession(const QString &configPath, QObject *parent)
    : QObject(parent), m_store(configPath, this), m_inputs([this] {
          // What was taken back never comes back after a crash: on the disk before it is shown,
          // once for however many steps the input took back.
          const bool refused = std::exchange(m_travelled, false) &&
                               !m_store.ralliesHold(snapshot()) &&
                               !m_store.writeRalliesNow(m_match, snapshot());
          const BoardState shown = state();
          m_shown = shown;
          emit changed(shown);
          if (refused)
              emit saved(false);
          m_publish->start();
      })
{
    setObjectName(QStringLiteral("session"));
    connect(&m_store, &MatchStore::saved, this, &MatchSession::saved);
    connect(&m_store, &MatchStore::retryDue, this, &MatchSession::retrySaves);
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_countdown = new CountdownClock([this] { return now(); }, this);
    // The clock's seconds change the board; what the clock says follows the board they changed.
    auto relay = [this](auto clockSignal, void (MatchSession::*mine)()) {
        connect(m_countdown, clockSignal, this, [this, clockSignal, mine] {
            Transactions::Scope t(m_inputs);
            if (clockSignal != &CountdownClock::started)
                m_inputs.touch();
            if (mine)
                m_inputs.tell([this, mine] { (this->*mine)(); });
        });
    };
    relay(&CountdownClock::started, &MatchSession::countdownStarted);
    relay(&CountdownClock::ticked, &MatchSession::countdownTicked);
    relay(&CountdownClock::ended, &MatchSession::countdownEnded);
    relay(&CountdownClock::timeOutTicked, nullptr);

    // After the board is painted, once for however many changes came together: the feeds never
    // stand on the key path. A timer, not a queued call: Qt paints on a low-priority posted
    // event, and timers come after every posted event.
    m_publish = new QTimer(this);
    m_publish->setSingleShot(true);
    m_publish->setInterval(0);
    connect(m_publish, &QTimer::timeout, this, [this] {
        m_store.writeRallies(m_match, snapshot());
        // The state painted, serialised once for every feed.
        const BoardState shown = m_shown;
        emit published(shown.toJson(), shown);
    });
    LoadMatch();
}

void MatchSession::LoadMatch()
{
    m_store.beginLoad();
    const ConfigIni &ini = m_store.ini();
    m_match.max_Game = 3;
    MatchFile::loadCurrentGame(m_match, ini);
    adopt(BoardSettings::read(ini));
    MatchFile::load(m_match, ini);
    m_match.takeFormat(m_values.Points);
    m_restoreNotice = m_store.restore(
        m_match, [this] { return snapshot(); }, now());
    m_store.finishLoad();
    m_identity = std::make_shared<const MatchIdentity>(MatchIdentity::read(ini));
    const qint64 deskSeq = MatchIdentity::readDeskSeq(ini);
    // Only a number no desk could have sent gets that far ahead; kept, it refuses every later one.
    m_deskSeq = deskSeq > now() + Assignment::kSeqAhead ? 0 : deskSeq;
    // A run that ended between the file and the log (an older build wrote them the other way
    // round): the decided match the file holds gets its result now.
    if (m_match.matchDecided()) {
        m_store.results().recover(result());
        QList<QJsonObject> written;
        m_store.results().write(&written);
    }
}

MatchSession::~MatchSession() = default;

BoardState MatchSession::state() const
{
    BoardState s;
    s.setMatch(m_match);
    s.setNames(m_values);
    s.swapped = m_swapped;
    s.elapsedSeconds = m_match.elapsedSeconds(now());
    s.match = identity();
    s.begun = m_match.started() || !s.match.id.isEmpty();
    for (const CommandInfo &i : commandTable()) {
        if (i.wire[0] == '\0')
            continue;
        if (canRun(i.command)) {
            s.can.append(QLatin1String(i.wire));
        } else if (const char *why = m_match.refusal(i.command); qstrcmp(why, "nothing") != 0) {
            s.refusals.append({QLatin1String(i.wire), QLatin1String(why)});
        }
    }
    s.countdown = m_countdown->view(now());
    return s;
}

// --- commands ------------------------------------------------------------------------------

bool MatchSession::doubles(Match::Side side) const
{
    const QString &names = side == Match::Side::A ? m_values.name1 : m_values.name2;
    return names.split(u'/', Qt::SkipEmptyParts).size() >= 2;
}

bool MatchSession::canRun(Command command) const
{
    if (command == Command::Undo)
        return m_history.canUndo();
    if (command == Command::Redo)
        return m_history.canRedo();
    // A card to player 2 is for a pair, as the names say.
    const CommandInfo &info = commandInfo(command);
    if (info.isCard() && info.player != 1 && !doubles(MatchCommands::side(info)))
        return false;
    return m_match.allows(command);
}

void MatchSession::run(Command command)
{
    Transactions::Scope t(m_inputs);
    switch (command) {
    case Command::APoint:
        return point(Match::Side::A);
    case Command::BPoint:
        return point(Match::Side::B);
    case Command::ATakeBack:
        return undoable(command, [this] { m_match.removePoint(Match::Side::A); });
    case Command::BTakeBack:
        return undoable(command, [this] { m_match.removePoint(Match::Side::B); });
    case Command::Serve:
        return undoable(command, [this] { m_match.toggleServe(); });
    case Command::NextGame:
        return nextGame();
    case Command::ChangeEnds:
        return undoable(command, [this] { m_swapped = !m_swapped; });
    case Command::Reset:
        // A match begun again is still the desk's; the one after a decided match is the court's.
        return undoable(command, [this] {
            startNewMatch(m_match.matchDecided() ? std::make_shared<const MatchIdentity>()
                                                 : m_identity);
        });
    case Command::Undo:
        return undo();
    case Command::Redo:
        return redo();
    default:
        break;
    }
    if (!canRun(command))
        return;
    const CommandInfo &info = commandInfo(command);
    const Match::Side side = MatchCommands::side(info);
    if (info.isPosition())
        undoable(command, [this, command, side, &info] {
            if (!(MatchCommands::isServer(command) ? m_match.placeServer(side, info.player)
                                                   : m_match.placeReceiver(side, info.player)))
                return;
            // Within a game under way it corrects the record: the sheet marks it.
            if (!m_match.gameRallies(m_match.cur_Game).empty())
                m_match.addNote(Match::Note::Positions, now());
        });
    else if (info.isNote())
        undoable(command,
                 [this, command] { m_match.addNote(MatchCommands::noteKind(command), now()); });
    else if (info.isCard())
        card(command, MatchCommands::cardKind(command), side, info.player);
    else
        undoable(command, [this, command, side] {
            const int game = m_match.cur_Game;
            if (m_match.end(MatchCommands::ending(command), side))
                decided(game);
        });
}

template <class Change>
void MatchSession::undoable(std::optional<Command> command, Change &&change,
                            std::shared_ptr<const std::pair<MatchNames, MatchNames>> names)
{
    const MatchHistory::State before = snapshot();
    m_startedCountdown.reset();
    change();
    const MatchHistory::State after = snapshot();
    if (after == before && !names)
        return; // refused: nothing to draw, keep or send
    m_history.record(command, m_startedCountdown, before, after, now(), std::move(names));
    m_inputs.touch();
}

void MatchSession::point(Match::Side side)
{
    undoable(side == Match::Side::A ? Command::APoint : Command::BPoint, [this, side] {
        const Match::AddResult added = m_match.addPoint(side, now());
        if (added == Match::AddResult::Refused)
            return;
        m_match.timePoint(now());
        if (added == Match::AddResult::TechPause)
            startCountdown(TechPause, m_match.changeEndsAtInterval());
    });
}

void MatchSession::card(Command command, Match::Card::Kind kind, Match::Side side, int player)
{
    undoable(command, [this, kind, side, player] {
        const int game = m_match.cur_Game;
        const Match::AddResult added = m_match.giveCard(kind, side, player, now());
        if (added == Match::AddResult::Refused)
            return;
        if (kind == Match::Card::Fault && !m_match.cards.back().pending)
            m_match.timePoint(now());
        if (added == Match::AddResult::TechPause)
            startCountdown(TechPause, m_match.changeEndsAtInterval());
        if (m_match.matchDecided())
            decided(game);
        else
            SaveMatch(); // the card is kept with the match
    });
}

void MatchSession::decided(int game)
{
    // Decided now, on the court: no 下一局 waits; the result is logged at once. No interval or
    // rest is left to count: the countdown would hide the decided match from the stands.
    m_match.timeGameEnd(game, now());
    if (countdown().showing)
        m_countdown->end();
    noteResult({});
    SaveMatch();
}

void MatchSession::nextGame()
{
    undoable(Command::NextGame, [this] {
        const int game = m_match.cur_Game;
        if (!m_match.recordGame(now()))
            return;
        m_match.timeGameEnd(game, now());
        if (m_match.started() && (m_match.S_A > 0 || m_match.S_B > 0))
            m_match.timePoint(now()); // a fault given between the games scored its first point
        if (m_match.matchDecided())
            noteResult({});
        SaveMatch();
        if (m_match.restAfterRecord())
            startCountdown(Rest);
    });
}

void MatchSession::startNewMatch(std::shared_ptr<const MatchIdentity> identity)
{
    m_identity = std::move(identity);
    m_match.reset();
    m_match.takeFormat(m_values.Points);
    m_match.placeServe(m_values.fqqat1); // game 1: the first server
    MatchFile::save(m_match, m_store.ini());
    saveIdentity();
    MatchFile::clearPauseFlags(m_store.ini());
    flush();
}

void MatchSession::restore(const MatchHistory::State &state, bool namesChanged)
{
    const bool saved = !namesChanged && snapshot().sameSaved(state);
    const QString id = identity().id;
    const std::shared_ptr<const MatchIdentity> was = m_identity;
    state.applyTo(m_match);
    m_swapped = state.swapped;
    m_identity = state.identity ? state.identity : std::make_shared<const MatchIdentity>();
    // Still the same match (a walkover undone has no time left to name it by): its result goes.
    noteResult(m_identity == was || id == identity().id ? id : QString());
    // The file always holds the games the board shows as finished, the log every result.
    if (!saved || m_store.results().waiting())
        SaveMatch();
}

void MatchSession::undo()
{
    travel(true);
}

void MatchSession::undoTo(size_t step)
{
    Transactions::Scope t(m_inputs);
    while (m_history.done() > step)
        undo();
}

void MatchSession::redo()
{
    travel(false);
}

void MatchSession::travel(bool back)
{
    MatchHistory::State state;
    const MatchHistory::Step *step = back ? m_history.undo(&state) : m_history.redo(&state);
    if (!step)
        return; // nothing to undo or redo: nothing changes, nothing is shown
    if (step->names)
        applyNames(back ? step->names->first : step->names->second);
    restore(state, step->names != nullptr); // a redo starts no countdown again
    m_travelled = true;
    // The countdown that command started goes with its undo.
    if (back && step->countdown && countdown().showing && countdown().kind == *step->countdown)
        endCountdown();
    m_inputs.touch();
    const QString said =
        (back ? QStringLiteral("撤销：") : QStringLiteral("重做：")) + step->name();
    m_inputs.tell([this, said] { emit notice(said); });
}

// --- settings and the file -----------------------------------------------------------------

void MatchSession::adopt(const BoardSettings &values)
{
    m_values = values;
    m_match.doubles = doubles(Match::Side::A) && doubles(Match::Side::B);
    m_match.placeServe(values.fqqat1);
}

void MatchSession::applySettings(const BoardSettings &values)
{
    Transactions::Scope t(m_inputs);
    values.write(m_store.ini());
    flush(false);
    adopt(values);
    // A format never changes under play: say so, rather than leave the choice looking ignored.
    const bool formatTaken = m_match.takeFormat(values.Points);
    m_inputs.touch();
    m_inputs.tell([this, values] { emit settingsApplied(values); });
    if (!formatTaken)
        m_inputs.tell([this] { emit notice(QStringLiteral("分制将在重置后生效")); });
}

void MatchSession::retrySaves()
{
    if (!m_store.owed())
        return;
    Transactions::Scope t(m_inputs);
    flush();
}

void MatchSession::waitForRallies()
{
    m_store.writeRallies(m_match, snapshot());
    m_store.waitForRallies();
}

void MatchSession::quit()
{
    m_store.quit(m_match, snapshot());
}

bool MatchSession::SaveMatch()
{
    MatchFile::save(m_match, m_store.ini());
    saveIdentity();
    return flush();
}

void MatchSession::saveIdentity()
{
    m_identity->write(m_store.ini(), m_deskSeq);
}

bool MatchSession::flush(bool matchSave)
{
    const MatchStore::Saved s = m_store.save(m_match, snapshot(), matchSave);
    for (const QJsonObject &entry : s.logged)
        m_inputs.tell([this, entry] { emit resultLogged(entry); });
    m_inputs.tell([this, done = s.done] { emit saved(done); });
    return s.ok;
}

// --- the court's results -------------------------------------------------------------------

MatchResult MatchSession::result() const
{
    return MatchResult::decided(m_match, identity(), m_values);
}

void MatchSession::noteResult(const QString &previousId)
{
    if (m_match.matchDecided())
        m_store.results().record(result());
    else if (!previousId.isEmpty())
        m_store.results().withdraw(previousId, m_values.Court.trimmed(), now());
}

MatchSession::StepFacts MatchSession::step(size_t index) const
{
    const MatchHistory::Step &s = m_history.step(index);
    return {s.command ? commandText(*s.command, m_values.name1, m_values.name2) : s.name(),
            s.after.S_A, s.after.S_B, s.at};
}

// --- the desk's match ----------------------------------------------------------------------

MatchIdentity MatchSession::identity() const
{
    // A match that ended before its first point (a walkover) is named by its end.
    const qint64 first = m_match.times.started ? m_match.times.started : m_match.times.ended;
    if (!m_identity->id.isEmpty() || first == 0)
        return *m_identity;
    return MatchIdentity::courts(m_values.Court.trimmed(), first);
}

void MatchSession::startDeskMatch(const Assignment &a)
{
    Transactions::Scope t(m_inputs);
    m_deskSeq = a.seq;
    const MatchNames names = a.names();
    const auto change =
        std::make_shared<const std::pair<MatchNames, MatchNames>>(MatchNames::of(m_values), names);
    undoable(
        std::nullopt,
        [&] {
            applyNames(names);
            m_swapped = false; // a new match starts with side A on the left, whatever ends the last
            startNewMatch(std::make_shared<const MatchIdentity>(
                MatchIdentity{a.id, a.num, a.event, a.round, a.umpire, a.serviceJudge}));
        },
        change);
}

void MatchSession::keepDeskSeq(qint64 seq)
{
    Transactions::Scope t(m_inputs);
    m_deskSeq = seq;
    saveIdentity();
    flush();
}

void MatchSession::applyNames(const MatchNames &names)
{
    BoardSettings values = m_values;
    names.applyTo(values);
    values.write(m_store.ini());
    adopt(values);
    m_inputs.tell([this, values] { emit namesApplied(values); });
}

// --- the countdown clock -------------------------------------------------------------------

void MatchSession::startCountdown(CountdownKind kind, bool changeEnds)
{
    const int seconds = kind == Rest ? m_values.RestSeconds : m_values.PauseSeconds;
    if (m_countdown->start(kind, seconds, changeEnds))
        m_startedCountdown = kind;
}

void MatchSession::startTimeOut()
{
    Transactions::Scope t(m_inputs);
    m_countdown->startTimeOut();
    m_inputs.touch();
}

void MatchSession::endCountdown()
{
    Transactions::Scope t(m_inputs);
    m_countdown->end();
}

BoardSettings MatchSession::readSettings(BoardSettings::Reader reader) const
{
    return BoardSettings::read(m_store.ini(), reader);
}
