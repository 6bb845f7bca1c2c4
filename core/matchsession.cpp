#include "core/matchsession.h"

#include "core/configini.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString kSys = QStringLiteral("SYS");
// The desk's match and the last assignment answered, after every older key.
const QString kMatchId = QStringLiteral("Match_Id");
const QString kMatchNum = QStringLiteral("Match_Num");
const QString kMatchEvent = QStringLiteral("Match_Event");
const QString kMatchRound = QStringLiteral("Match_Round");
const QString kDeskSeq = QStringLiteral("Desk_Seq");

} // namespace

// An input of the session: what it changes is told once it is done, however many steps it took.
class MatchSession::Transaction
{
public:
    explicit Transaction(MatchSession *session) : m_session(session) { ++session->m_depth; }
    ~Transaction()
    {
        if (--m_session->m_depth == 0)
            m_session->finish();
    }
    Q_DISABLE_COPY_MOVE(Transaction)

private:
    MatchSession *m_session;
};

MatchSession::MatchSession(const QString &configPath, QObject *parent)
    : QObject(parent), m_ini(std::make_unique<ConfigIni>(configPath)),
      m_results(ResultsLog::beside(configPath))
{
    setObjectName(QStringLiteral("session"));
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_countdown = new CountdownClock([this] { return now(); }, this);
    connect(m_countdown, &CountdownClock::started, this,
            [this] { tell([this] { emit countdownStarted(); }); });
    connect(m_countdown, &CountdownClock::ticked, this, [this] {
        Transaction t(this);
        touch();
        tell([this] { emit countdownTicked(); });
    });
    connect(m_countdown, &CountdownClock::ended, this, [this] {
        Transaction t(this);
        touch();
        tell([this] { emit countdownEnded(); });
    });
    connect(m_countdown, &CountdownClock::timeOutTicked, this, [this] {
        Transaction t(this);
        touch();
    });

    // After the board is painted, once for however many changes came together: the feeds never
    // stand on the key path. A timer, not a queued call: Qt paints on a low-priority posted
    // event, and timers come after every posted event.
    m_publish = new QTimer(this);
    m_publish->setSingleShot(true);
    m_publish->setInterval(0);
    connect(m_publish, &QTimer::timeout, this, [this] { emit published(state()); });
    LoadMatch();
}

void MatchSession::LoadMatch()
{
    m_match.max_Game = 3;
    m_match.loadCurrentGame(*m_ini);
    adopt(BoardSettings::read(*m_ini));
    m_match.load(*m_ini);
    m_match.takeFormat(m_values.Points);
    // A hand-edited file gets no more than an assignment could have brought.
    auto text = [this](const QString &key) {
        return m_ini->readString(kSys, key, QString()).left(Assignment::kMaxText);
    };
    if (!text(kMatchId).isEmpty())
        m_identity = std::make_shared<const MatchIdentity>(
            MatchIdentity{text(kMatchId), text(kMatchNum), text(kMatchEvent), text(kMatchRound)});
    const qint64 deskSeq = std::max(0LL, text(kDeskSeq).toLongLong());
    // Only a number no desk could have sent gets that far ahead; kept, it refuses every later one.
    m_desk = DeskOffer(deskSeq > now() + Assignment::kSeqAhead ? 0 : deskSeq);
    // A run that ended between the file and the log (an older build wrote them the other way
    // round): the decided match the file holds gets its result now.
    if (m_match.matchDecided()) {
        m_results.recover(result());
        QList<QJsonObject> written;
        m_results.write(&written);
    }
}

void MatchSession::tell(std::function<void()> signal)
{
    if (m_depth > 0)
        m_told.append(std::move(signal));
    else
        signal();
}

void MatchSession::finish()
{
    if (m_dirty) {
        m_dirty = false;
        emit changed(state());
        m_publish->start();
    }
    // A listener may start another input: what it tells is its own.
    const QList<std::function<void()>> told = std::exchange(m_told, {});
    for (const auto &signal : told)
        signal();
}

MatchSession::~MatchSession() = default;

BoardState MatchSession::state() const
{
    BoardState s;
    s.setMatch(m_match);
    s.matchName = m_values.MatchName;
    s.teamA = m_values.Term1;
    s.teamB = m_values.Term2;
    s.nameA = m_values.name1;
    s.nameB = m_values.name2;
    s.swapped = m_swapped;
    s.elapsedSeconds = m_match.elapsedSeconds(now());
    s.match = identity();
    for (const CommandInfo &i : commandTable()) {
        if (i.wire[0] != '\0' && canRun(i.command))
            s.can.append(QLatin1String(i.wire));
    }
    const Countdown &count = m_countdown->count();
    if (count.timeOutSince >= 0) {
        // The countdown window shows what it showed last; every other view says what it is.
        s.countdown.showing = true;
        s.countdown.seconds = int(std::max<qint64>(0, now() - count.timeOutSince) / 1000);
    } else if (count.showing) {
        s.countdown.showing = true;
        s.countdown.kind = count.kind == Rest ? QStringLiteral("R") : QStringLiteral("T");
        s.countdown.seconds = count.secondsLeft;
        s.countdown.changeEnds = count.changeEnds;
    }
    return s;
}

void MatchSession::touch()
{
    m_dirty = true;
}

// --- commands ------------------------------------------------------------------------------

bool MatchSession::canRun(Command command) const
{
    switch (command) {
    case Command::APoint:
    case Command::BPoint:
    case Command::Serve:
        return !m_match.PlayStopped();
    case Command::ATakeBack:
        return m_match.S_A > 0;
    case Command::BTakeBack:
        return m_match.S_B > 0;
    case Command::NextGame:
        return m_match.gameComplete() && m_match.cur_Game >= 1 && m_match.cur_Game <= Match::kSlots;
    case Command::ChangeEnds:
    case Command::Reset:
        return true;
    case Command::Undo:
        return m_history.canUndo();
    case Command::Redo:
        return m_history.canRedo();
    }
    return false;
}

void MatchSession::run(Command command)
{
    Transaction t(this);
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
    }
}

MatchHistory::State MatchSession::snapshot() const
{
    MatchHistory::State s = MatchHistory::State::of(m_match, m_swapped);
    s.identity = m_identity;
    return s;
}

template <class Change>
void MatchSession::undoable(std::optional<Command> command, Change &&change,
                            std::shared_ptr<const std::pair<MatchNames, MatchNames>> names)
{
    const MatchHistory::State before = snapshot();
    m_startedCountdown = 0;
    change();
    const MatchHistory::State after = snapshot();
    if (after == before && !names)
        return; // refused: nothing to draw, keep or send
    m_history.record(command, m_startedCountdown, before, after, now(), std::move(names));
    touch();
}

void MatchSession::point(Match::Side side)
{
    undoable(side == Match::Side::A ? Command::APoint : Command::BPoint, [this, side] {
        const Match::AddResult added = m_match.addPoint(side);
        if (added == Match::AddResult::Refused)
            return;
        // The time on court runs from the first point, the game's from its own.
        Match::Times &t = m_match.times;
        if (t.started == 0)
            t.started = now();
        if (t.gameStarted == 0)
            t.gameStarted = now();
        if (added == Match::AddResult::TechPause)
            startCountdown(TechPause, m_match.changeEndsAtInterval());
    });
}

void MatchSession::nextGame()
{
    undoable(Command::NextGame, [this] {
        const int game = m_match.cur_Game;
        if (!m_match.recordGame())
            return;
        Match::Times &t = m_match.times;
        if (t.gameStarted > 0 && game <= Match::kSlots)
            t.seconds[size_t(game)] = int(std::max<qint64>(0, now() - t.gameStarted) / 1000);
        t.gameStarted = 0;
        if (m_match.matchDecided()) {
            t.ended = now();
            noteResult({});
        }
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
    m_match.save(*m_ini);
    saveIdentity();
    Match::clearPauseFlags(*m_ini);
    flush();
}

void MatchSession::restore(const MatchHistory::State &state, bool namesChanged)
{
    const bool saved = !namesChanged && snapshot().sameSaved(state);
    const QString id = identity().id;
    state.applyTo(m_match);
    m_swapped = state.swapped;
    m_identity = state.identity ? state.identity : std::make_shared<const MatchIdentity>();
    noteResult(id);
    // The file always holds the games the board shows as finished, the log every result.
    if (!saved || m_results.waiting())
        SaveMatch();
}

void MatchSession::undo()
{
    MatchHistory::State state;
    const MatchHistory::Step *step = m_history.undo(&state);
    if (!step)
        return; // nothing to undo: nothing changes, nothing is shown
    if (step->names)
        applyNames(step->names->first);
    restore(state, step->names != nullptr);
    // The countdown that command started goes with it.
    if (step->countdown != 0 && countdown().showing && countdown().kind == step->countdown)
        endCountdown();
    touch();
    const QString said = QStringLiteral("撤销：") + stepName(*step);
    tell([this, said] { emit notice(said); });
}

void MatchSession::undoTo(size_t step)
{
    Transaction t(this);
    while (m_history.done() > step)
        undo();
}

void MatchSession::redo()
{
    MatchHistory::State state;
    const MatchHistory::Step *step = m_history.redo(&state);
    if (!step)
        return;
    if (step->names)
        applyNames(step->names->second);
    restore(state, step->names != nullptr); // starts no countdown again
    touch();
    const QString said = QStringLiteral("重做：") + stepName(*step);
    tell([this, said] { emit notice(said); });
}

// --- settings and the file -----------------------------------------------------------------

void MatchSession::adopt(const BoardSettings &values)
{
    m_values = values;
    m_match.placeServe(values.fqqat1);
}

void MatchSession::applySettings(const BoardSettings &values)
{
    Transaction t(this);
    values.write(*m_ini);
    flush();
    adopt(values);
    // A format never changes under play: say so, rather than leave the choice looking ignored.
    const bool formatTaken = m_match.takeFormat(values.Points);
    touch();
    tell([this, values] { emit settingsApplied(values); });
    if (!formatTaken)
        tell([this] { emit notice(QStringLiteral("分制将在重置后生效")); });
}

bool MatchSession::SaveMatch()
{
    m_match.save(*m_ini);
    saveIdentity();
    return flush();
}

void MatchSession::saveIdentity()
{
    // Only once the desk has been heard from, so a court without one keeps its file as it was.
    const QStringList keys = m_ini->keys(kSys);
    auto put = [&](const QString &key, const QString &value) {
        if (!value.isEmpty() || keys.contains(key, Qt::CaseInsensitive))
            m_ini->writeString(kSys, key, value);
    };
    put(kMatchId, m_identity->id);
    put(kMatchNum, m_identity->num);
    put(kMatchEvent, m_identity->event);
    put(kMatchRound, m_identity->round);
    put(kDeskSeq, deskSeq() > 0 ? QString::number(deskSeq()) : QString());
}

bool MatchSession::flush()
{
    // The result first: a crash between the two writes must never leave a decided match in the
    // file whose result is nowhere.
    const bool logged = writeResults();
    const bool ok = m_ini->UpdateFile();
    tell([this, done = ok && logged] { emit saved(done); });
    return ok && logged;
}

// --- the court's results -------------------------------------------------------------------

MatchResult MatchSession::result() const
{
    auto side = [](const QString &team, const QString &names) {
        return MatchResult::Side{team, names.split(u'/', Qt::SkipEmptyParts)};
    };
    const MatchIdentity id = identity();
    const Match::Times &t = m_match.times;
    MatchResult r;
    // A match decided without a first point's time (a file from before the times were kept) is
    // named by its end.
    r.id = id.id.isEmpty() ? m_values.Court.trimmed() + u'-' +
                                 QDateTime::fromMSecsSinceEpoch(t.ended).toString(
                                     QStringLiteral("yyyyMMdd-HHmmss"))
                           : id.id;
    r.num = id.num;
    r.event = id.event;
    r.round = id.round;
    r.court = m_values.Court.trimmed();
    r.A = side(m_values.Term1, m_values.name1);
    r.B = side(m_values.Term2, m_values.name2);
    for (int g = 1; g < m_match.cur_Game && g <= Match::kSlots; ++g)
        r.games.append({m_match.scores[1][g], m_match.scores[2][g]});
    r.winner = m_match.winner() == Match::Side::B ? QStringLiteral("B") : QStringLiteral("A");
    r.format = m_match.format.Game_Points;
    r.started = t.started ? MatchResult::isoTime(t.started) : QString();
    r.ended = t.ended ? MatchResult::isoTime(t.ended) : QString();
    r.durationSeconds = m_match.elapsedSeconds(t.ended);
    return r;
}

void MatchSession::noteResult(const QString &previousId)
{
    if (m_match.matchDecided())
        m_results.record(result());
    else if (!previousId.isEmpty() && previousId == identity().id)
        m_results.withdraw(previousId, m_values.Court.trimmed(), now());
}

bool MatchSession::writeResults()
{
    QList<QJsonObject> written;
    const bool ok = m_results.write(&written);
    for (const QJsonObject &entry : written)
        tell([this, entry] { emit resultLogged(entry); });
    return ok;
}

// --- the desk's next match ----------------------------------------------------------------

QString MatchSession::stepName(const MatchHistory::Step &step)
{
    return step.command ? commandText(*step.command) : QStringLiteral("接受下一场");
}

MatchSession::StepFacts MatchSession::step(size_t index) const
{
    const MatchHistory::Step &s = m_history.step(index);
    return {s.command ? commandText(*s.command, m_values.name1, m_values.name2) : stepName(s),
            s.after.S_A, s.after.S_B, s.at};
}

MatchIdentity MatchSession::identity() const
{
    if (!m_identity->id.isEmpty() || m_match.times.started == 0)
        return *m_identity;
    // A match begun at the court is named by its court and its first point.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(m_match.times.started)
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString court = m_values.Court.trimmed();
    return {court.isEmpty() ? stamp : court + u'-' + stamp, {}, {}, {}};
}

bool MatchSession::canAcceptOffer() const
{
    return m_match.matchDecided() ||
           (m_match.cur_Game == 1 && m_match.S_A == 0 && m_match.S_B == 0);
}

void MatchSession::answer(const Assignment &a, const QString &status, const QString &reason)
{
    tell([this, reply = Assignment::answer(a.id, a.seq, status, reason)] { emit answered(reply); });
}

void MatchSession::receiveOffer(const QByteArray &bytes)
{
    const DeskOffer::Received r = m_desk.receive(bytes, now(), canAcceptOffer());
    if (r.held)
        emit offerChanged();
    if (r.answer)
        emit answered(*r.answer);
}

void MatchSession::withdrawOffer()
{
    if (const std::optional<Assignment> was = m_desk.withdraw()) {
        emit offerChanged();
        emit notice(QStringLiteral("已撤回：") + was->text());
    }
}

void MatchSession::acceptOffer()
{
    if (!m_desk.offer())
        return;
    if (!canAcceptOffer()) {
        emit notice(DeskOffer::busyText());
        emit answered(DeskOffer::waiting(*m_desk.offer()));
        return;
    }
    Transaction t(this);
    const Assignment a = m_desk.settle();
    QStringList what;
    for (const QString &text : {a.event, a.round}) {
        if (!text.isEmpty())
            what << text;
    }
    const MatchNames names{Assignment::players(a.A),
                           Assignment::players(a.B),
                           a.A.team,
                           a.B.team,
                           what.join(u' '),
                           a.format};
    const auto change =
        std::make_shared<const std::pair<MatchNames, MatchNames>>(MatchNames::of(m_values), names);
    undoable(
        std::nullopt,
        [&] {
            applyNames(names);
            m_swapped = false; // a new match starts with side A on the left, whatever ends the last
            startNewMatch(std::make_shared<const MatchIdentity>(
                MatchIdentity{a.id, a.num, a.event, a.round}));
        },
        change);
    tell([this, a] {
        emit offerChanged();
        emit notice(QStringLiteral("已接受：") + a.text());
    });
    answer(a, QLatin1String(Assignment::kAccepted));
}

void MatchSession::refuseOffer()
{
    if (!m_desk.offer())
        return;
    Transaction t(this);
    const Assignment a = m_desk.settle();
    saveIdentity();
    flush();
    tell([this, a] {
        emit offerChanged();
        emit notice(QStringLiteral("已拒绝：") + a.text());
    });
    answer(a, QLatin1String(Assignment::kRefused), QStringLiteral("操作员拒绝"));
}

void MatchSession::applyNames(const MatchNames &names)
{
    BoardSettings values = m_values;
    names.applyTo(values);
    values.write(*m_ini);
    adopt(values);
    tell([this, values] { emit namesApplied(values); });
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
    Transaction t(this);
    m_countdown->startTimeOut();
    touch();
}

void MatchSession::Timer1Timer()
{
    m_countdown->Timer1Timer();
}

void MatchSession::endCountdown()
{
    Transaction t(this);
    m_countdown->end();
}

BoardSettings MatchSession::readSettings(BoardSettings::Reader reader) const
{
    return BoardSettings::read(*m_ini, reader);
}

QString MatchSession::fileName() const
{
    return m_ini->fileName();
}

QString MatchSession::fileError() const
{
    return m_results.waiting() ? m_results.errorString() : m_ini->errorString();
}

QString MatchSession::failedFile() const
{
    return m_results.waiting() ? m_results.fileName() : m_ini->fileName();
}
