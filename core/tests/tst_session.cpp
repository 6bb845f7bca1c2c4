/*
 * Drives a MatchSession, and the DeskOffer built on it, without any window: steps go in as a
 * string of letters, and the resulting board is compared as one line of text. The play() helper
 * turns each letter into a command, a settings change or a countdown call, and describe() flattens
 * the BoardState, so a data row can be read as a game. Each test works on a config.ini in a
 * temporary folder of its own; opening a second session on that path stands for a restart and
 * shows what was really saved. Time comes from an injected clock or from explicit ticks, so
 * expected seconds are exact. Signal spies and the results log beside the config check what was
 * announced and recorded, and in which order.
 */
#include "core/configini.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The board in one line: "points games G:G [finished] serve X format N left X countdown C".
QString describe(const BoardState &s)
{
    // Joined with spaces between the brackets: two games recorded 21-0 and 0-21 read "[21-0
    // 0-21]", and no recorded game leaves "[]".
    QStringList finished;
    for (const auto &[a, b] : s.finished)
        finished << QStringLiteral("%1-%2").arg(a).arg(b);
    // A dash stands for no countdown. A running one is its kind followed by its seconds, as in
    // "T60" or "R120"; a time-out has an empty kind and reads as the bare number.
    QString clock = QStringLiteral("-");
    if (s.countdown.showing)
        clock = s.countdown.kind + QString::number(s.countdown.seconds);
    // Each arg() fills the lowest marker still left, so the calls must stay in the order of %1 to
    // %9. The expected strings in the data tables copy this layout character for character.
    return QStringLiteral("%1:%2 games %3:%4 [%5] serve %6 format %7 left %8 countdown %9")
        .arg(s.pointsA)
        .arg(s.pointsB)
        .arg(s.gamesA)
        .arg(s.gamesB)
        .arg(finished.join(u' '))
        .arg(QLatin1Char(s.serveA ? 'A' : 'B'))
        .arg(s.format)
        .arg(QLatin1Char(s.swapped ? 'B' : 'A'))
        .arg(clock);
}

// One letter a step: a/b point, x/y take back, f serve, j next game, c change ends, r reset,
// u undo, d redo, t a second of the countdown, e the countdown ended by a click, o a time-out;
// settings' OK: 1/2 side 1/2 serves first, 5/0 the 15/21-point format.
void play(MatchSession &session, const QString &steps)
{
    // Built once, at the first call. The keys are case sensitive: for cards and endings the small
    // letter means side A and the capital side B.
    static const QHash<QChar, Command> commands{
        {u'a', Command::APoint},
        {u'b', Command::BPoint},
        {u'x', Command::ATakeBack},
        {u'y', Command::BTakeBack},
        {u'f', Command::Serve},
        {u'j', Command::NextGame},
        {u'c', Command::ChangeEnds},
        {u'r', Command::Reset},
        {u'u', Command::Undo},
        {u'd', Command::Redo},
        // The umpire's: w/W warning to A1/B1, v/V fault to A1/B1, p/P fault to A2/B2, k/K
        // disqualified A1/B1, q/Q retired A/B, g/G walkover A/B, n not played.
        {u'w', Command::WarningA1},
        {u'W', Command::WarningB1},
        {u'v', Command::FaultA1},
        {u'V', Command::FaultB1},
        {u'p', Command::FaultA2},
        {u'P', Command::FaultB2},
        {u'k', Command::DisqualifiedA1},
        {u'K', Command::DisqualifiedB1},
        {u'q', Command::RetiredA},
        {u'Q', Command::RetiredB},
        {u'g', Command::WalkoverA},
        {u'G', Command::WalkoverB},
        {u'n', Command::NoMatch},
    };
    for (const QChar step : steps) {
        // Letters in the table go through run(), which may refuse them. A refused step is not an
        // error here, and several rows rely on that.
        if (commands.contains(step)) {
            session.run(commands.value(step));
            continue;
        }
        // A copy of the settings as they stand now. The cases 1, 2, 5 and 0 change one field of it
        // and hand the whole set back, as the settings' OK would, so the other fields keep their
        // values.
        BoardSettings values = session.settings();
        switch (step.unicode()) {
        case u't':
            // The tick is called directly, so "tt" takes two seconds off the count without any
            // waiting.
            session.Timer1Timer();
            break;
        case u'e':
            session.endCountdown();
            break;
        case u'o':
            session.startTimeOut();
            break;
        case u'1':
        case u'2':
            // True for 1 and false for 2: which side serves first in game 1, from which later
            // games alternate.
            values.fqqat1 = step == u'1';
            session.applySettings(values);
            break;
        case u'5':
        case u'0':
            values.Points = step == u'5' ? 15 : 21;
            session.applySettings(values);
            break;
        default:
            // QFAIL returns from play() alone. The test that called it is marked as failed but
            // runs on, so a mistyped step may bring further failures after it.
            QFAIL(qPrintable(QStringLiteral("unknown step %1").arg(step)));
        }
    }
}

// Repeats one step: times(3, 'a') is "aaa", and times(21, 'a') wins a 21-point game to nil.
QString times(int n, char step)
{
    return QString(n, QLatin1Char(step));
}

} // namespace

// The match session alone, with no window: command sequences in, the board's state out.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row, so no row
    // sees files left by another.
    void init();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row.
    void commandSequences_data();
    void commandSequences();
    void canRun_followsTheRules();
    void endingsAndCards_data();
    void endingsAndCards();
    void endingsAndCards_handEditedFile_bounded();
    void recordedGames_survive_aNewSession_data();
    void recordedGames_survive_aNewSession();
    void signals_onlyWhenSomethingChanged();
    void state_timeOnCourt_keptAndRunning_data();
    void state_timeOnCourt_keptAndRunning();
    void signals_afterTheStateThatHoldsThem_data();
    void signals_afterTheStateThatHoldsThem();
    void saveFailure_saidUntilAWriteSucceeds();
    void timeOut_countsUpFromItsStart_data();
    void timeOut_countsUpFromItsStart();
    void phase_andWinner_data();
    void phase_andWinner();
    void whereTheMatchStands_data();
    void whereTheMatchStands();
    void timeOnCourt_fromTheFirstPoint_toTheDecidingGame();
    void timeOnCourt_handEditedFile_bounded_data();
    void timeOnCourt_handEditedFile_bounded();
    void deskOffer_answeredAsTheMatchStands_data();
    void deskOffer_answeredAsTheMatchStands();
    void deskOffer_acceptIsOneUndoStep();
    void deskOffer_staleAndRepeatedCopies_data();
    void deskOffer_staleAndRepeatedCopies();
    void deskOffer_numberOutOfReach_answeredAndNeverStuck();
    void deskOffer_afterChangeOfEnds_newMatchStartsWithALeft();
    void matchIdentity_desksOrTheCourtsOwn();

private:
    // Writes config.ini into m_dir and returns its path. The name is fixed, so a second call
    // within one test overwrites the first file.
    QString writeConfig(const QStringList &lines = {});
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSession::init()
{
    // Replacing the pointer destroys the former QTemporaryDir, which deletes its folder with the
    // config and the log in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestSession::writeConfig(const QStringList &lines)
{
    const QString path = m_dir->filePath(QStringLiteral("config.ini"));
    QFile file(path);
    // WriteOnly truncates, so settings and games saved by an earlier session under this path are
    // gone. On failure the empty path goes back to the caller.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // These two lengths are where T60 and R120 in the expected boards come from: 60 seconds for
    // the pause at 11 points, 120 for the rest between games.
    file.write(QStringList({QStringLiteral("[SYS]"), QStringLiteral("PauseSeconds=60"),
                            QStringLiteral("RestSeconds=120")})
                   .join(QStringLiteral("\r\n"))
                   .toUtf8());
    // The extra lines follow the [SYS] header and so land in that section. Each brings its line
    // break in front, and the last break is written after the loop.
    for (const QString &line : lines)
        file.write("\r\n" + line.toUtf8());
    file.write("\r\n");
    // The QFile is closed as the function returns, which flushes it before the caller's session
    // opens the path.
    return path;
}

void TestSession::commandSequences_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("notice"); // the last notice said, if any

    const QString a21 = times(21, 'a');
    const QString b21 = times(21, 'b');
    // A null string, equal to what the test's notice variable holds when nothing was said.
    const QString none;
    QTest::newRow("the rally winner serves")
        << "ab"
        << "1:1 games 0:0 [] serve B format 21 left A countdown -" << none;
    // The T60 dates from the 11th point. No step ticks it, so it still reads 60 at 21 : 0, and the
    // refused f leaves the serve with A.
    QTest::newRow("no serve change once play stopped")
        << a21 + "f"
        << "21:0 games 0:0 [] serve A format 21 left A countdown T60" << none;
    QTest::newRow("alternation at the start: side 2 first")
        << "2"
        << "0:0 games 0:0 [] serve B format 21 left A countdown -" << none;
    // R120 has taken the place of the T60 that game 1 left running.
    QTest::newRow("alternation does not follow a new game: the winner serves")
        << a21 + "j"
        << "0:0 games 1:0 [21-0] serve A format 21 left A countdown R120" << none;
    // With side 1 first in game 1, the alternation gives game 2 to side 2. Pressing OK at 0 : 0
    // applies it, so the serve goes from the winner A to B.
    QTest::newRow("alternation at the settings' OK in game 2")
        << a21 + "je1"
        << "0:0 games 1:0 [21-0] serve B format 21 left A countdown -" << none;
    QTest::newRow("format: at 0 : 0 at once")
        << "5"
        << "0:0 games 0:0 [] serve A format 15 left A countdown -" << none;
    // At 1 : 1 the board stays at 21 points, and the operator is told that the new format waits
    // for the reset.
    QTest::newRow("format: waits under play")
        << "ab5"
        << "1:1 games 0:0 [] serve A format 21 left A countdown -"
        << "分制将在重置后生效";
    // The reset takes the waiting 15 and says nothing itself, so the notice compared is still the
    // one from the 5.
    QTest::newRow("format: taken at the reset")
        << "ab5r"
        << "0:0 games 0:0 [] serve A format 15 left A countdown -"
        << "分制将在重置后生效";
    QTest::newRow("the interval pauses, ends stay")
        << times(11, 'a') << "11:0 games 0:0 [] serve A format 21 left A countdown T60" << none;
    QTest::newRow("the deciding game's interval")
        << a21 + "j" + b21 + "j" + times(11, 'a')
        << "11:0 games 1:1 [21-0 0-21] serve A format 21 left A countdown T60" << none;
    // The first e ends the rest and the second ends game 2's pause. No count is left before the
    // last j, so the dash shows that j started none.
    QTest::newRow("no rest after the deciding game")
        << a21 + "je" + a21 + "ej"
        << "0:0 games 2:0 [21-0 21-0] serve A format 21 left A countdown -" << none;
    QTest::newRow("the countdown ticks and ends")
        << times(11, 'a') + "tt"
        << "11:0 games 0:0 [] serve A format 21 left A countdown T58" << none;
    QTest::newRow("a click ends it")
        << times(11, 'a') + "e"
        << "11:0 games 0:0 [] serve A format 21 left A countdown -" << none;
    // Three ticks take 60 to 57. The time-out does not replace a count that is already running.
    QTest::newRow("a time-out over a running count")
        << times(11, 'a') + "ttto"
        << "11:0 games 0:0 [] serve A format 21 left A countdown T57" << none;
    QTest::newRow("a click on the time-out ends the count under it")
        << times(11, 'a') + "tttoe"
        << "11:0 games 0:0 [] serve A format 21 left A countdown -" << none;
    // At 11 : 0 B scores, the point is taken back, and the undo restores 11 : 1. The T60 belongs
    // to the 11th point, not to the undone step, so it survives.
    QTest::newRow("undoing a correction during the pause leaves the pause running")
        << times(11, 'a') + "byu"
        << "11:1 games 0:0 [] serve B format 21 left A countdown T60"
        << "撤销：B-1分";
    // The rest after game 1 was never ended. B's 11th point in game 2 starts the pause over it,
    // and one count is shown, not two.
    QTest::newRow("the pause replaces the rest")
        << a21 + "j" + times(11, 'b')
        << "0:11 games 1:0 [21-0] serve B format 21 left A countdown T60" << none;

    // Undo and redo of each command.
    QTest::newRow("undo a point") << "aab" + QString("u")
                                  << "2:0 games 0:0 [] serve A format 21 left A countdown -"
                                  << "撤销：B+1分";
    QTest::newRow("redo it") << "aabud"
                             << "2:1 games 0:0 [] serve B format 21 left A countdown -"
                             << "重做：B+1分";
    QTest::newRow("undo a take-back") << "aaxu"
                                      << "2:0 games 0:0 [] serve A format 21 left A countdown -"
                                      << "撤销：A-1分";
    QTest::newRow("undo the serve") << "afu"
                                    << "1:0 games 0:0 [] serve A format 21 left A countdown -"
                                    << "撤销：交换发球权";
    QTest::newRow("undo the change of ends")
        << "acu"
        << "1:0 games 0:0 [] serve A format 21 left A countdown -"
        << "撤销：交换场地";
    QTest::newRow("the change of ends")
        << "c"
        << "0:0 games 0:0 [] serve A format 21 left B countdown -" << none;
    // The undo removes the rest that j started but does not bring back the T60 which that rest had
    // replaced, so the board shows no count at 21 : 0.
    QTest::newRow("undo the next game takes its rest along")
        << a21 + "ju"
        << "21:0 games 0:0 [] serve A format 21 left A countdown -"
        << "撤销：下一局";
    QTest::newRow("undo the point that paused takes the pause along")
        << times(11, 'a') + "u"
        << "10:0 games 0:0 [] serve A format 21 left A countdown -"
        << "撤销：A+1分";
    // The 11th point started T60, the undo took it away, and the redo restores the score alone.
    QTest::newRow("redo starts no countdown again")
        << times(11, 'a') + "ud"
        << "11:0 games 0:0 [] serve A format 21 left A countdown -"
        << "重做：A+1分";
    // The undo returns everything the reset cleared: the score 1 : 1, B's serve and the changed
    // ends.
    QTest::newRow("undo the reset") << "abcru"
                                    << "1:1 games 0:0 [] serve B format 21 left B countdown -"
                                    << "撤销：重置";
    // The OK is no undo step of its own. The first u takes back B's point, the second A's, and
    // with that the serve returns to A as it was before either.
    QTest::newRow("the settings' OK between two commands")
        << "a2buu"
        << "0:0 games 0:0 [] serve A format 21 left A countdown -"
        << "撤销：A+1分";
    // One undo goes back to just before B's point, which is after the OK, so the serve the OK gave
    // to B stays.
    QTest::newRow("undo stops at the settings' OK")
        << "a2bu"
        << "1:0 games 0:0 [] serve B format 21 left A countdown -"
        << "撤销：B+1分";
    QTest::newRow("nothing to undo")
        << "u"
        << "0:0 games 0:0 [] serve A format 21 left A countdown -" << none;
    // After 21 : 0 another point is refused and leaves nothing in the history, so the undo takes
    // back the 21st point and ends at 20 : 0.
    QTest::newRow("a refused command is no step")
        << a21 + "eau"
        << "20:0 games 0:0 [] serve A format 21 left A countdown -"
        << "撤销：A+1分";
}

void TestSession::commandSequences()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QFETCH(QString, notice);
    MatchSession session(writeConfig());
    QString said;
    // Each notice overwrites the one before, so what is compared at the end is the last one said.
    connect(&session, &MatchSession::notice, this, [&said](const QString &t) { said = t; });
    play(session, steps);
    QCOMPARE(describe(session.state()), expected);
    QCOMPARE(said, notice);
}

void TestSession::canRun_followsTheRules()
{
    MatchSession session(writeConfig());
    // One digit for each command in table order, so a whole rule set is compared at once. A
    // command added to the table or moved in it shifts the digits and needs the strings below
    // changed.
    const auto runnable = [&session] {
        QString out;
        for (const CommandInfo &c : commandTable())
            out += session.canRun(c.command) ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    // Order of the table: A+1, A-1, B+1, B-1, serve, next game, ends, reset, undo, redo; then
    // warning, fault and disqualified to A1 A2 B1 B2 (singles: no A2, B2); retired A B, walkover
    // A B (before the first point only), not played (likewise); the four notes; who serves and
    // receives (singles: the serve to the other side alone, no receiver to place).
    const QString cards = QStringLiteral("101010101010");
    // At 0 : 0 there is no point to take back, no game to record and no history, so A-1, B-1, next
    // game, undo and redo are 0. Walkover and not played are still open.
    QCOMPARE(runnable(), QStringLiteral("1010101100") + cards + "11111" + "1111" + "00100000");
    play(session, QStringLiteral("ab"));
    // At 1 : 1 both take-backs and undo open, while walkover and not played close. B serves now,
    // so the one serve that can be handed over has moved to the other side.
    QCOMPARE(runnable(), QStringLiteral("1111101110") + cards + "11000" + "1111" + "10000000");
    play(session, times(20, 'a'));
    // 21 : 1 is a game won: no point and no serve, but next game opens. Cards may still be given.
    QCOMPARE(runnable(), QStringLiteral("0101011110") + cards + "11000" + "1111" + "00000000");
    play(session, QStringLiteral("u"));
    // The undo returns to 20 : 1 with A serving, and redo is possible for the first time.
    QCOMPARE(runnable(), QStringLiteral("1111101111") + cards + "11000" + "1111" + "00100000");
    play(session, QStringLiteral("Q")); // decided: nothing scores, no card, no ending, no note
    // What remains is to change ends, reset or undo. Redo is gone, because the retirement is a new
    // step after an undo.
    QCOMPARE(runnable(),
             QStringLiteral("0000001110") + QString(12, u'0') + "00000" + "0000" + "00000000");
    // Every command the session says it can run changes the board; every other changes nothing.
    for (const CommandInfo &c : commandTable()) {
        // A new file and session for each command, so that what one command does cannot change the
        // answer for the next.
        MatchSession fresh(writeConfig());
        // At 20 : 1 after an undo, both undo and redo can run, so their permitted side is tested
        // too.
        play(fresh, QStringLiteral("ab") + times(20, 'a') + QStringLiteral("u"));
        // Asked before the command runs, since running it may change the answer. The spy is made
        // after the setup steps and so counts this command's signals alone.
        const bool can = fresh.canRun(c.command);
        QSignalSpy changed(&fresh, &MatchSession::changed);
        fresh.run(c.command);
        QCOMPARE(changed.count() > 0, can);
    }
}

namespace {

// What the board says of the match's end and cards: "ending retired winner A cards [B1 fault
// 2 3:5]".
QString describeEnd(const BoardState &s)
{
    QStringList cards;
    // One card reads "B1 fault 2 3:5": to whom, which card, the game, then the score when it was
    // given.
    for (const MatchResult::Card &c : s.cards)
        cards << QStringLiteral("%1 %2 %3 %4:%5").arg(c.to, c.card).arg(c.game).arg(c.a).arg(c.b);
    // An empty ending or winner still leaves the spaces around it, so an undecided match reads
    // "ending  winner  cards" with double spaces. The expected strings must keep them.
    return QStringLiteral("%1 phase %2 ending %3 winner %4 cards [%5]")
        .arg(describe(s), s.phase, s.ending, s.winner, cards.join(QStringLiteral(", ")));
}

// The log's lines, each as "status [games] winner" or "withdrawn".
QStringList logLines(const QString &configPath)
{
    QFile file(ResultsLog::beside(configPath));
    QStringList out;
    // No log file yet means that nothing was logged, so the empty list is a valid answer.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline that ends the last entry leaves an empty piece after the split.
        if (line.isEmpty())
            continue;
        // Read back through MatchResult, so the comparison covers what a reader of the log gets
        // and not the raw JSON text.
        const MatchResult r = MatchResult::fromJson(QJsonDocument::fromJson(line).object());
        QStringList games;
        for (qsizetype g = 0; g < r.games.size(); ++g)
            games << r.gameText(g);
        // A retirement in game 2 reads "retired [21-0 11-6] A cards 0"; a withdrawal is the one
        // word, whatever else its line holds.
        out << (r.withdrawn ? QStringLiteral("withdrawn")
                            : QStringLiteral("%1 [%2] %3 cards %4")
                                  .arg(r.status, games.join(u' '), r.winner)
                                  .arg(r.cards.size()));
    }
    return out;
}

} // namespace

void TestSession::endingsAndCards_data()
{
    QTest::addColumn<QString>("names"); // side A's players
    QTest::addColumn<QString>("steps"); // the last is the card or ending looked at
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged"); // the log's line for it; empty: nothing logged

    const QString singles = QStringLiteral("石宇奇");
    // The slash separates two players, which is what makes the commands for A2 and B2 possible.
    const QString doubles = QStringLiteral("梁伟铿/王昶");
    const QString a21 = times(21, 'a');
    const QString none;
    // The tail of describeEnd() for a match still in play; the double spaces are its empty ending
    // and winner.
    const QString undecided = QStringLiteral(" phase playing ending  winner  cards ");
    QTest::newRow("warning before the first point")
        << singles << "w"
        << "0:0 games 0:0 [] serve A format 21 left A countdown -" + undecided +
               "[A1 warning 1 0:0]"
        << none;
    // The score is 2 : 1 when the fault is given. The card keeps that score, and the rally it
    // gives to B makes 2 : 2 with B serving.
    QTest::newRow("fault in play: a rally to the other side")
        << singles << "aabv"
        << "2:2 games 0:0 [] serve B format 21 left A countdown -" + undecided + "[A1 fault 1 2:1]"
        << none;
    // The fault gives A its 21st point, so the game is over while the card still says 20 : 0.
    QTest::newRow("fault at game point wins the game")
        << singles << times(20, 'a') + "V"
        << "21:0 games 0:0 [] serve A format 21 left A countdown T60 phase gameOver ending  winner "
           " "
           "cards [B1 fault 1 20:0]"
        << none;
    // B's 11th point comes from the card and starts the pause just as a played rally would.
    QTest::newRow("fault at 10 brings the interval")
        << singles << times(10, 'b') + "v"
        << "0:11 games 0:0 [] serve B format 21 left A countdown T60" + undecided +
               "[A1 fault 1 0:10]"
        << none;
    // The game is already won, so the fault cannot score in it: the card is listed and the board
    // stays at 21 : 0.
    QTest::newRow("fault between games: waits for the game")
        << singles << a21 + "v"
        << "21:0 games 0:0 [] serve A format 21 left A countdown T60 phase gameOver ending  winner "
           " cards [A1 fault 1 21:0]"
        << none;
    // The step looked at is the j. It opens game 2 and pays out the waiting fault at once, giving
    // 0 : 1 with B serving, while the card stays under game 1 at 21 : 0.
    QTest::newRow("fault between games: the next game's first rally")
        << singles << a21 + "vj"
        << "0:1 games 1:0 [21-0] serve B format 21 left A countdown R120" + undecided +
               "[A1 fault 1 21:0]"
        << none;
    QTest::newRow("fault in doubles to the second player")
        << doubles << "p"
        << "0:1 games 0:0 [] serve B format 21 left A countdown -" + undecided + "[A2 fault 1 0:0]"
        << none;
    // An ending ends the interval or rest running: the decided match shows, not a count.
    QTest::newRow("retired in game 2: the unfinished game kept")
        << singles << a21 + "j" + times(11, 'a') + times(6, 'b') + "Q"
        << "0:0 games 1:0 [21-0 11-6] serve B format 21 left A countdown - phase matchOver "
           "ending retired winner A cards []"
        << "retired [21-0 11-6] A cards 0";
    // Game 2 stands at 0 : 0 and adds no unfinished game to the list, so the result holds the one
    // recorded game.
    QTest::newRow("retired between games")
        << singles << a21 + "jq"
        << "0:0 games 1:0 [21-0] serve A format 21 left A countdown - phase matchOver ending "
           "retired winner B cards []"
        << "retired [21-0] B cards 0";
    // The won game was not yet recorded with j. The retirement records it, so A has 1 : 0 and the
    // log holds 21-0.
    QTest::newRow("retired at game point's end: the won game counts")
        << singles << a21 + "Q"
        << "0:0 games 1:0 [21-0] serve A format 21 left A countdown - phase matchOver ending "
           "retired winner A cards []"
        << "retired [21-0] A cards 0";
    QTest::newRow("walkover before the first point")
        << singles << "G"
        << "0:0 games 0:0 [] serve A format 21 left A countdown - phase matchOver ending walkover "
           "winner A cards []"
        << "walkover [] A cards 0";
    QTest::newRow("walkover refused after a point")
        << singles << "ag"
        << "1:0 games 0:0 [] serve A format 21 left A countdown -" + undecided + "[]" << none;
    // A match that was not played has no winner. Its log line therefore has two spaces between the
    // empty brackets and "cards".
    QTest::newRow("not played")
        << singles << "n"
        << "0:0 games 0:0 [] serve A format 21 left A countdown - phase matchOver ending noMatch "
           "winner  cards []"
        << "noMatch []  cards 0";
    QTest::newRow("not played refused after a game")
        << singles << a21 + "jen"
        << "0:0 games 1:0 [21-0] serve A format 21 left A countdown -" + undecided + "[]" << none;
    // The game at 1 : 2 is listed as it stood but counts for neither side, so the games remain 0 :
    // 0.
    QTest::newRow("disqualified in play")
        << singles << "abbk"
        << "0:0 games 0:0 [1-2] serve B format 21 left A countdown - phase matchOver ending "
           "disqualified winner B cards [A1 disqualified 1 1:2]"
        << "disqualified [1-2] B cards 1";
    QTest::newRow("a warning, then disqualified: both cards in the result")
        << singles << "bWK"
        << "0:0 games 0:0 [0-1] serve B format 21 left A countdown - phase matchOver ending "
           "disqualified winner A cards [B1 warning 1 0:1, B1 disqualified 1 0:1]"
        << "disqualified [0-1] A cards 2";
    // The G did log a result. This column is about the last step, and the refused card adds
    // nothing to the log.
    QTest::newRow("nothing once decided: a card")
        << singles << "Gw"
        << "0:0 games 0:0 [] serve A format 21 left A countdown - phase matchOver ending walkover "
           "winner A cards []"
        << none;
    QTest::newRow("nothing once decided: a point")
        << singles << "Ga"
        << "0:0 games 0:0 [] serve A format 21 left A countdown - phase matchOver ending walkover "
           "winner A cards []"
        << none;
    QTest::newRow("singles has no second player")
        << singles << "p"
        << "0:0 games 0:0 [] serve A format 21 left A countdown -" + undecided + "[]" << none;
    // The board calls this ending "points", while the log's status for it is "played".
    QTest::newRow("decided on points")
        << singles << a21 + "je" + a21 + "ej"
        << "0:0 games 2:0 [21-0 21-0] serve A format 21 left A countdown - phase matchOver ending "
           "points winner A cards []"
        << "played [21-0 21-0] A cards 0";
}

void TestSession::endingsAndCards()
{
    // Each card or ending is one step: what it leaves, what its undo and redo bring back, what the
    // log holds, and what a new session on the same file finds.
    QFETCH(QString, names);
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    // The column heading says players of side A; side B keeps its default name, so B is singles
    // unless a row changes it.
    const QString path = writeConfig({QStringLiteral("name1=") + names, QStringLiteral("Court=3")});
    qint64 now = 1765872000000;
    // Held by pointer so that the session can be destroyed further down, before a second one opens
    // the same file.
    auto session = std::make_unique<MatchSession>(path);
    // The clock moves a second each time it is read, so even asking for the state can change the
    // time on court.
    session->setClock([&now] { return now += 1000; });
    // The state without what runs on by itself or follows the history.
    const auto comparable = [&session] {
        QJsonObject o = session->state().toJson();
        // These three would differ after an undo that is otherwise exact: the time has moved on,
        // an ended count is not restarted, and redo has become possible.
        for (const char *key : {"elapsedSeconds", "countdown", "can"})
            o.remove(QLatin1String(key));
        return o;
    };
    // Everything but the last letter is setup. The last is played on its own, so the state and the
    // log can be taken on both sides of it.
    play(*session, steps.chopped(1));
    const QJsonObject before = comparable();
    const QStringList logBefore = logLines(path);
    play(*session, steps.right(1));
    const BoardState after = session->state();
    QCOMPARE(describeEnd(after), expected);
    const QStringList log = logLines(path);
    // One line more if this step decides the match, otherwise none. This also catches a step
    // logged twice.
    QCOMPARE(log.size(), logBefore.size() + (logged.isEmpty() ? 0 : 1));
    if (!logged.isEmpty())
        QCOMPARE(log.last(), logged);
    // A refused step left the state as it was. An undo now would take back an earlier setup step,
    // so the checks below would not apply.
    if (comparable() == before)
        return; // refused: nothing to undo of it

    play(*session, QStringLiteral("u"));
    QCOMPARE(comparable(), before);
    // The log is appended to and never cut: the undo of a result adds a withdrawal behind it.
    if (!logged.isEmpty())
        QCOMPARE(logLines(path).last(), QStringLiteral("withdrawn"));
    play(*session, QStringLiteral("d"));
    // Compared from the phase on. The part before it holds the countdown, which a redo does not
    // start again: a fault that brought T60 shows a dash here.
    QCOMPARE(describeEnd(session->state()).section(QStringLiteral(" phase "), 1),
             expected.section(QStringLiteral(" phase "), 1));
    if (!logged.isEmpty()) {
        QCOMPARE(logLines(path).last(), logged);
        QCOMPARE(logLines(path).size(), log.size() + 2); // withdrawn, then logged again, once
    }

    // The decided match and its cards come back from the file; the points in play do not.
    const QString kept = describeEnd(session->state());
    // The first session ends before the next one opens, so the new one knows just what is in the
    // files.
    session.reset();
    MatchSession again(path);
    if (after.phase == QLatin1String("matchOver")) {
        // Again from the phase on, since the part before it holds serve and countdown, which a
        // restart may show differently.
        QCOMPARE(describeEnd(again.state()).section(QStringLiteral(" phase "), 1),
                 kept.section(QStringLiteral(" phase "), 1));
        QCOMPARE(again.state().finished, after.finished);
        QCOMPARE(logLines(path).size(), log.size() + 2); // nothing logged again at the start
    } else {
        // For a match still in play the points are not kept, so the cards are what can be
        // compared.
        QCOMPARE(again.state().cards.size(), after.cards.size());
    }
}

void TestSession::endingsAndCards_handEditedFile_bounded()
{
    // Whatever a hand wrote: a card that does not read is left out, at most kMaxCards are kept,
    // an ending without its side is none.
    QStringList cards{QStringLiteral("B1,fault,2,3,5,1765872000000,0"),
                      QStringLiteral("C1,fault,1,0,0,0,0"),
                      QStringLiteral("A3,warning,1,0,0,0,0"),
                      QStringLiteral("A1,yellow,1,0,0,0,0"),
                      QStringLiteral("A1,warning,9,0,0,0,0"),
                      QStringLiteral("A1,warning,1,-1,0,0,0"),
                      QStringLiteral("A1,warning,1,0,99,0,0"),
                      QStringLiteral("A1,warning,1,0,0,x,0"),
                      QStringLiteral("A1,warning,1,0,0,0"),
                      QStringLiteral("A2,disqualified,1,0,0,0,7")};
    // Of the ten cards the first alone reads. The others fail one by one on the side, the player,
    // the card's name, the game number, a negative or too high score, a letter for a number, a
    // missing field, and a last field of 7.
    MatchSession few(writeConfig(
        {QStringLiteral("Cards=") + cards.join(u';'), QStringLiteral("Match_Ending=retired")}));
    QCOMPARE(few.state().cards.size(), 1);
    QCOMPARE(few.state().cards[0].to, QStringLiteral("B1"));
    // "retired" without Match_Ending_Side does not say who retired, so the match goes on and a
    // point can still be scored.
    QCOMPARE(few.state().phase, QStringLiteral("playing"));
    QVERIFY(few.canRun(Command::APoint));

    // Each of these 100000 cards is well formed, so the bound alone cuts the list, not the check
    // of each card.
    QStringList many(100000, QStringLiteral("A1,warning,1,0,0,0,0"));
    // Overwrites the file the session above was opened on; that session is not used again. Side B
    // gives the walkover, so A is the winner.
    MatchSession lots(writeConfig({QStringLiteral("Cards=") + many.join(u';'),
                                   QStringLiteral("Match_Ending=walkover"),
                                   QStringLiteral("Match_Ending_Side=B")}));
    QCOMPARE(lots.state().cards.size(), Match::kMaxCards);
    QCOMPARE(lots.state().ending, QStringLiteral("walkover"));
    QCOMPARE(lots.state().winner, QStringLiteral("A"));

    // A phone or a hand giving card after card: the bound holds, the match plays on and is kept.
    const QString path = writeConfig();
    {
        MatchSession flood(path);
        for (int i = 0; i < 1000; ++i)
            flood.run(Command::WarningB1);
        // 1000 warnings were sent through run(), and the ones past the bound were refused.
        QCOMPARE(flood.state().cards.size(), Match::kMaxCards);
        // Faults fall under the same bound: with the list full no card can be given, although
        // points still can.
        QVERIFY(!flood.canRun(Command::FaultA1));
        play(flood, QStringLiteral("a"));
        QCOMPARE(flood.state().pointsA, 1);
    }
    // The block above has destroyed its session, so this count comes from the file.
    QCOMPARE(MatchSession(path).state().cards.size(), Match::kMaxCards);
}

void TestSession::recordedGames_survive_aNewSession_data()
{
    QTest::addColumn<QString>("steps");
    // What a session on the same file starts with: game 2 starts with the alternation's server.
    QTest::addColumn<QString>("expected");
    const QString a21 = times(21, 'a');
    // The two points played after the game was recorded are lost, and so is the rest. The winner A
    // served before the restart; the new session starts game 2 with B by the alternation.
    QTest::newRow("a recorded game") << a21 + "jaa"
                                     << "0:0 games 1:0 [21-0] serve B format 21 left A countdown -";
    // The undo is on the disk before it is shown: the won game is back in play, 21 : 0.
    QTest::newRow("an undone game") << a21 + "juaa"
                                    << "21:0 games 0:0 [] serve A format 21 left A countdown -";
    // The redo writes the recorded game again, so the restart finds 1 : 0 as if nothing had been
    // undone.
    QTest::newRow("a redone game") << a21 + "jud"
                                   << "0:0 games 1:0 [21-0] serve B format 21 left A countdown -";
    QTest::newRow("a reset") << a21 + "jr"
                             << "0:0 games 0:0 [] serve A format 21 left A countdown -";
    // The reset had cleared the recorded game from the file, and its undo must write it back.
    QTest::newRow("an undone reset") << a21 + "jru"
                                     << "0:0 games 1:0 [21-0] serve B format 21 left A countdown -";
    // The format is kept with the game. Without it a 15-point game would be read back under the
    // 21-point rules.
    QTest::newRow("a 15-point match")
        << "5" + times(15, 'b') + "j"
        << "0:0 games 0:1 [0-15] serve B format 15 left A countdown -";
}

void TestSession::recordedGames_survive_aNewSession()
{
    QFETCH(QString, steps);
    const QString path = writeConfig();
    {
        MatchSession session(path);
        play(session, steps);
    }
    MatchSession again(path);
    // QTEST fetches the column "expected" itself and compares it with the value given.
    QTEST(describe(again.state()), "expected");
}

void TestSession::state_timeOnCourt_keptAndRunning_data()
{
    // What every view's clock of the time on court follows, and whether the court can take its
    // next match, as the state publishes them.
    QTest::addColumn<QString>("played");
    // Four digits in this order: "1110" is a clock that has a time, runs, a match begun, and a
    // court that cannot take another.
    QTest::addColumn<QString>("facts"); // timed, timeRuns, begun, canTake
    QTest::newRow("nothing yet") << QString() << "0001";
    QTest::newRow("a point") << "a"
                             << "1110";
    // With the point taken back there is no time to show and the court may take a match, yet the
    // match still counts as begun.
    QTest::newRow("the point taken back") << "ax"
                                          << "0011";
    // The board shows 0 : 0 again, but a recorded game means the match goes on, so the court is
    // not free.
    QTest::newRow("a game recorded, 0:0") << times(21, 'a') + u'j' << "1110";
    // The time is still shown but stands still, and the court is free for the next match.
    QTest::newRow("decided") << times(21, 'a') + u'j' + times(21, 'a') + u'j' << "1011";
}

void TestSession::state_timeOnCourt_keptAndRunning()
{
    QFETCH(QString, played);
    QFETCH(QString, facts);
    MatchSession session(writeConfig());
    play(session, played);
    const QJsonObject json = session.state().toJson();
    QString got;
    // A key that is absent reads as false and would show as 0, so a renamed key fails the rows
    // that expect a 1 there.
    for (const char *key : {"timed", "timeRuns", "begun", "canTake"})
        got += json.value(QLatin1String(key)).toBool() ? u'1' : u'0';
    QCOMPARE(got, facts);
}

void TestSession::signals_onlyWhenSomethingChanged()
{
    MatchSession session(writeConfig());
    QSignalSpy changed(&session, &MatchSession::changed);
    QSignalSpy published(&session, &MatchSession::published);
    // The take-backs at 0 : 0 and the undo without history are refused, and a refusal must not
    // wake the views.
    play(session, QStringLiteral("xyu")); // nothing to take back, nothing to undo
    QCOMPARE(changed.count(), 0);
    play(session, QStringLiteral("aab"));
    QCOMPARE(changed.count(), 3);
    // The feeds get the state once for however many changes came together, after they came.
    QCOMPARE(published.count(), 0);
    // No event has been processed so far, hence the 0 above. QTRY_COMPARE runs the event loop,
    // which is when the one publication arrives.
    QTRY_COMPARE(published.count(), 1);
    // The state is the signal's second argument. It must be the board after all three points, not
    // after the first.
    QCOMPARE(describe(published.at(0).at(1).value<BoardState>()), describe(session.state()));
}

void TestSession::saveFailure_saidUntilAWriteSucceeds()
{
    const QString path = writeConfig();
    MatchSession session(path);
    QSignalSpy saved(&session, &MatchSession::saved);
    // A directory where the file should be: no write can succeed.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    // Recording a game is a step that saves, so this is where the failure shows.
    play(session, times(21, 'a') + "j");
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.last().at(0).toBool(), false);
    // The first 20 characters cover the score, the games and "[21-0]". The match goes on in memory
    // even though it could not be written.
    QCOMPARE(describe(session.state()).left(20), QStringLiteral("0:0 games 1:0 [21-0]"));
    QVERIFY(QDir().rmdir(path));
    // The undo of a recorded game writes the file again. With the folder gone this succeeds and
    // must be reported.
    play(session, QStringLiteral("u"));
    QCOMPARE(saved.last().at(0).toBool(), true);
}

// Runs without a GUI application but still has an event loop for the publications waited for
// above. The test functions defined further down may follow it, since main() needs just the class
// declaration.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"

void TestSession::timeOut_countsUpFromItsStart_data()
{
    // Steps, then the seconds the clock moves on, then more steps: the views' countdown.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected"); // kind + seconds, "-" for none
    // Unlike the pause and the rest, a time-out counts up, and it follows the injected clock: 42
    // seconds later it reads 42 without a tick.
    QTest::newRow("a time-out counts up from its start") << "o" << 42 << ""
                                                         << "42";
    QTest::newRow("a second Ctrl+Alt+Z does not restart it") << "o" << 42 << "o"
                                                             << "42";
    // The e ended the T60. The time-out after it must have an empty kind, or the views would go on
    // calling it a technical pause.
    QTest::newRow("after an interval ended early: a time-out, not a stale T")
        << times(11, 'a') + "eo" << 5 << ""
        << "5";
    QTest::newRow("after a rest ended early: a time-out, not a stale R")
        << times(21, 'a') + "jeo" << 3 << ""
        << "3";
    // One tick takes 60 to 59. The 7 seconds of the clock change nothing, because this count moves
    // by ticks alone.
    QTest::newRow("over a running count the count carries on") << times(11, 'a') + "to" << 7 << ""
                                                               << "T59";
    QTest::newRow("ended by the operator") << "o" << 42 << "e"
                                           << "-";
    // At 10 points the time-out has run for 9 seconds. The 11th point starts the pause, which
    // counts down from 60 and not from what the time-out had reached.
    QTest::newRow("the interval reached during a time-out replaces it")
        << times(10, 'a') + "o" << 9 << "a"
        << "T60";
    QTest::newRow("a new time-out starts from 0") << "o" << 42 << "eo"
                                                  << "0";
}

void TestSession::timeOut_countsUpFromItsStart()
{
    QFETCH(QString, before);
    QFETCH(int, seconds);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    MatchSession session(writeConfig());
    qint64 now = 1'800'000'000'000;
    // The clock reads the variable by reference, so moving it on between two calls of play() is
    // all it takes to let time pass.
    session.setClock([&now] { return now; });
    play(session, before);
    now += seconds * 1000;
    play(session, after);
    const BoardState s = session.state();
    QCOMPARE(s.countdown.showing ? s.countdown.kind + QString::number(s.countdown.seconds)
                                 : QStringLiteral("-"),
             expected);
    if (s.countdown.showing && s.countdown.kind.isEmpty()) {
        // The seconds are padded to two digits: 5 gives "0:05". The fixed "0:" holds because each
        // row stays under a minute.
        QCOMPARE(s.clockText(),
                 QStringLiteral("暂停 0:%1").arg(expected.toInt(), 2, 10, QLatin1Char('0')));
        // The kind must be there as an empty string. A missing key would read as undefined and not
        // compare equal.
        QCOMPARE(
            s.toJson().value(QStringLiteral("countdown")).toObject().value(QStringLiteral("kind")),
            QJsonValue(QString()));
    }
    // The texts every view shows, published with the count.
    const QJsonObject clock = s.toJson().value(QStringLiteral("countdown")).toObject();
    QCOMPARE(clock.value(QStringLiteral("text")).toString(), s.clockText());
    QCOMPARE(clock.value(QStringLiteral("longText")).toString(), s.clockLongText());
    if (s.countdown.showing) {
        // The names a view shows: R is the rest between games, T the technical pause, and an empty
        // kind the time-out.
        const QString name = s.countdown.kind == QLatin1String("R") ? QStringLiteral("局间休息")
                             : s.countdown.kind == QLatin1String("T") ? QStringLiteral("技术暂停")
                                                                      : QStringLiteral("暂停");
        QCOMPARE(s.clockLongText(), name + u' ' + s.clockTime());
    }
}

void TestSession::phase_andWinner_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected"); // phase, winner, the phone's commands
    const QString a21 = times(21, 'a');
    const QString b21 = times(21, 'b');
    QTest::newRow("at the start") << ""
                                  << "playing - A+1 B+1 serve";
    QTest::newRow("in play") << "ab"
                             << "playing - A+1 A-1 B+1 B-1 serve undo";
    // A-1 is offered, to correct a wrong last point, but not B-1, since B has none to take back.
    QTest::newRow("a game won, not recorded") << a21 << "gameOver - A-1 next undo";
    QTest::newRow("a point taken back out of game over") << a21 + "x"
                                                         << "playing - A+1 A-1 B+1 serve undo";
    // At 29 : 29 neither side has won although both are past 21, because no side ever led by two
    // from there.
    QTest::newRow("29 : 29 plays on")
        << QString(QStringLiteral("ab")).repeated(29) << "playing - A+1 A-1 B+1 B-1 serve undo";
    // 30 points end a 21-point game with a lead of one. Both sides have points, so both take-backs
    // are offered.
    QTest::newRow("the 30th point wins") << QString(QStringLiteral("ab")).repeated(29) + "b"
                                         << "gameOver - A-1 B-1 next undo";
    QTest::newRow("the deciding game won, not recorded")
        << a21 + "je" + b21 + "je" + a21 << "gameOver - A-1 next undo";
    // After the deciding j no point can be scored or taken back on the board; undo is the way back
    // into the game.
    QTest::newRow("the match decided in two") << a21 + "je" + a21 + "j"
                                              << "matchOver A undo";
    QTest::newRow("the match decided in three") << a21 + "je" + b21 + "je" + b21 + "j"
                                                << "matchOver B undo";
    QTest::newRow("undo across the deciding 下一局") << a21 + "je" + a21 + "ju"
                                                     << "gameOver - A-1 next undo redo";
    QTest::newRow("15 points: 20 : 20 plays on") << "5" + QString(QStringLiteral("ab")).repeated(20)
                                                 << "playing - A+1 A-1 B+1 B-1 serve undo";
    // The 15-point format has its cap at 21, so 21 : 20 wins where 20 : 20 still played on.
    QTest::newRow("15 points: the 21st point wins")
        << "5" + QString(QStringLiteral("ab")).repeated(20) + "a"
        << "gameOver - A-1 B-1 next undo";
    QTest::newRow("a reset") << a21 + "je" + a21 + "jr"
                             << "playing - A+1 B+1 serve undo";
}

void TestSession::phase_andWinner()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    MatchSession session(writeConfig());
    play(session, steps);
    const BoardState s = session.state();
    // The points and the game's commands; the cards and endings have a test of their own.
    QStringList can = s.can;
    // Drops the commands named with a colon and "noMatch", which would otherwise appear in nearly
    // each row and bury the ones looked at here.
    can.removeIf(
        [](const QString &c) { return c.contains(u':') || c == QLatin1String("noMatch"); });
    // No winner is written as a dash, and an empty command list adds no trailing space.
    QCOMPARE(
        QStringList({s.phase, s.winner.isEmpty() ? QStringLiteral("-") : s.winner}).join(u' ') +
            (can.isEmpty() ? QString() : u' ' + can.join(u' ')),
        expected);
}

void TestSession::whereTheMatchStands_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected"); // phase, winner, game point, match point, service court
    const QString a21 = times(21, 'a');
    const QString b21 = times(21, 'b');
    // One game each. Both rests are ended with e, so game 3 starts without a count.
    const QString oneAll = a21 + "je" + b21 + "je";
    // Brings the game to n : n without a lead of more than one. B scores last, so B serves.
    auto all = [](int n) { return QString(QStringLiteral("ab")).repeated(n); };
    QTest::newRow("at the start") << ""
                                  << "playing - - - right";
    // The service court follows the server's own score: odd is left, even is right.
    QTest::newRow("1 : 0, an odd score") << "a"
                                         << "playing - - - left";
    // B's points come first, so A scores last and serves. At 20 : 18 one more point wins the game
    // for A.
    QTest::newRow("20 : 18") << times(18, 'b') + times(20, 'a') << "playing - A - right";
    // 21 : 20 would not win, as a lead of two is needed, so nobody has a game point.
    QTest::newRow("20 : 20, no game point") << all(20) << "playing - - - right";
    // The next point is the 30th for either side and wins, so both have game point at once.
    QTest::newRow("29 : 29, both") << all(29) << "playing - AB - left";
    QTest::newRow("the 30th point wins") << all(29) + "b"
                                         << "gameOver - - - right";
    QTest::newRow("15 points: 14 : 14, none") << "5" + all(14) << "playing - - - right";
    QTest::newRow("15 points: 14 : 13")
        << "5" + times(13, 'b') + times(14, 'a') << "playing - A - right";
    // With the cap at 21 the next point wins for either side, while 20 : 20 in the 21-point format
    // gives nobody a game point.
    QTest::newRow("15 points: 20 : 20, both") << "5" + all(20) << "playing - AB - right";
    QTest::newRow("game 2 at 1 : 0, the game point is the match point")
        << a21 + "je" + times(20, 'a') << "playing - A A right";
    // B would win its first game, not the match, so the game point stands without a match point.
    QTest::newRow("game 2 at 1 : 0, the other side's game point is not")
        << a21 + "je" + times(20, 'b') << "playing - B - right";
    // In game 3 a game point is a match point too. B scored last and serves with 20, an even
    // score, hence the right court.
    QTest::newRow("game 3, 19 : 20")
        << oneAll + times(19, 'a') + times(20, 'b') << "playing - B B right";
    QTest::newRow("game 3, 29 : 29") << oneAll + all(29) << "playing - AB AB left";
    // Once the game is won there is no game point any more, but the service court still follows
    // A's 21 points.
    QTest::newRow("a game won, not recorded") << a21 << "gameOver - - - left";
    QTest::newRow("a point taken back out of game over") << a21 + "x"
                                                         << "playing - A - right";
    QTest::newRow("the match decided") << a21 + "je" + a21 + "j"
                                       << "matchOver A - - right";
    QTest::newRow("undo back across the deciding 下一局") << a21 + "je" + a21 + "ju"
                                                          << "gameOver - - - left";
    QTest::newRow("undo back across 下一局 into game 1") << a21 + "jeu"
                                                         << "gameOver - - - left";
    QTest::newRow("a reset") << a21 + "je" + times(20, 'a') + "r"
                             << "playing - - - right";
}

void TestSession::whereTheMatchStands()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    MatchSession session(writeConfig());
    play(session, steps);
    const QJsonObject s = session.state().toJson();
    auto field = [&s](const char *key) {
        // An absent or empty field reads as a dash, which is how a row says none.
        const QString v = s.value(QLatin1String(key)).toString();
        return v.isEmpty() ? QStringLiteral("-") : v;
    };
    QCOMPARE(QStringList({field("phase"), field("winner"), field("gamePoint"), field("matchPoint"),
                          field("serviceCourt")})
                 .join(u' '),
             expected);
}

void TestSession::timeOnCourt_fromTheFirstPoint_toTheDecidingGame()
{
    // An injected clock, in ms; no sleeping.
    qint64 now = 1'800'000'000'000;
    const QString path = writeConfig();
    auto session = std::make_unique<MatchSession>(path);
    session->setClock([&now] { return now; });
    auto elapsed = [&session] { return session->state().toJson().value("elapsedSeconds").toInt(); };
    auto gameSeconds = [&session] {
        QList<int> seconds;
        for (const QJsonValue g : session->state().toJson().value("finished").toArray())
            seconds << g.toObject().value("seconds").toInt();
        return seconds;
    };
    now += 90'000; // warming up: no time on court before the first point
    // Ninety seconds have passed since the clock was set, but the time on court starts with the
    // first point.
    QCOMPARE(elapsed(), 0);
    play(*session, "a");
    now += 60'000;
    QCOMPARE(elapsed(), 60);
    // All 20 points fall in the same instant. The clock stands still unless the test moves it, so
    // the sums below stay exact.
    play(*session, times(20, 'a'));
    now += 540'000; // game 1 recorded 10 minutes after its first point
    play(*session, "je");
    // 60 + 540 seconds, from the first point of game 1 to the j that records it.
    QCOMPARE(gameSeconds(), QList<int>({600}));
    now += 120'000; // the interval
    play(*session, "a");
    now += 300'000;
    // 600 for game 1, 120 for the rest and 300 in game 2: the rest counts as time on court.
    QCOMPARE(elapsed(), 1020);
    // A restart keeps the times with the games.
    session = std::make_unique<MatchSession>(path);
    // The clock belongs to the session object, so the new one has to be given it again before it
    // is asked for a time.
    session->setClock([&now] { return now; });
    QCOMPARE(elapsed(), 1020);
    QCOMPARE(gameSeconds(), QList<int>({600}));
    // A full 21 points, since the point of game 2 played before the restart was not kept.
    play(*session, times(21, 'a'));
    now += 60'000;
    play(*session, "j"); // the deciding 下一局: the match's end
    QCOMPARE(session->state().phase, QStringLiteral("matchOver"));
    // 1020 and the last 60 seconds, taken at the j.
    QCOMPARE(elapsed(), 1080);
    QCOMPARE(gameSeconds().size(), 2);
    now += 3'600'000;
    QCOMPARE(elapsed(), 1080); // stopped at the end
    play(*session, "u");       // the end taken back: the clock runs on
    // The undo removes the end but keeps the start, so the hour spent in the decided state now
    // counts: 4680 seconds.
    QCOMPARE(elapsed(), 1080 + 3600);
    play(*session, "r");
    QCOMPARE(elapsed(), 0);
}

void TestSession::timeOnCourt_handEditedFile_bounded_data()
{
    // Times as a hand or another program may leave them, in a decided match (2 : 0).
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("game1");
    // Two recorded games at 21-5 and the third as the current one: a match won 2 : 0, so its end
    // time is what counts and not the running clock.
    const QStringList decided{QStringLiteral("cur_Game=3"), QStringLiteral("Score_Game1A=21"),
                              QStringLiteral("Score_Game1B=5"), QStringLiteral("Score_Game2A=21"),
                              QStringLiteral("Score_Game2B=5")};
    QTest::newRow("not numbers") << decided + QStringList{"Match_Start=abc", "Match_End=1e9x",
                                                          "Seconds_Game1=zz"}
                                 << 0 << 0;
    QTest::newRow("negative") << decided + QStringList{"Match_Start=-5000", "Match_End=-1",
                                                       "Seconds_Game1=-60"}
                              << 0 << 0;
    // The difference would be negative, so the time shown is 0. No seconds are given for game 1,
    // which reads as 0 too.
    QTest::newRow("the end before the start")
        << decided + QStringList{"Match_Start=2000000000000", "Match_End=1000000000000"} << 0 << 0;
    // The difference in seconds does not fit an int, so it stops at INT_MAX. A game's seconds have
    // a bound of their own, 2^30.
    QTest::newRow("an end past any clock")
        << decided + QStringList{"Match_Start=1", "Match_End=9223372036854775807",
                                 "Seconds_Game1=99999999999999"}
        << INT_MAX << (1 << 30);
}

void TestSession::timeOnCourt_handEditedFile_bounded()
{
    QFETCH(QStringList, lines);
    QFETCH(int, elapsed);
    QFETCH(int, game1);
    MatchSession session(writeConfig(lines));
    const BoardState s = session.state();
    QCOMPARE(s.phase, QStringLiteral("matchOver"));
    QCOMPARE(s.elapsedSeconds, elapsed);
    QCOMPARE(s.finishedSeconds.value(0), game1);
    // The odd values must not make the save fail.
    QVERIFY(session.SaveMatch()); // and the match is saved as ever
}

namespace {

QByteArray offerBytes(qint64 seq, int format = 21, const QString &name = QStringLiteral("石宇奇"))
{
    // The desk's message with the number, the format and A's player filled in; the rest is fixed,
    // so the tests can name the teams and the event they expect.
    return QStringLiteral(R"({"seq": %1, "id": "MS-SF-1", "num": "37", "event": "男子单打",
        "round": "半决赛", "format": %2, "A": {"team": "中国队", "players": ["%3"]},
        "B": {"team": "丹麦队", "players": ["安赛龙"]}})")
        .arg(seq)
        .arg(format)
        .arg(name)
        .toUtf8();
}

// The answers the desk heard, "status" or "status:reason".
QStringList answers(const QSignalSpy &spy)
{
    QStringList out;
    // A spy is a list of calls, each a list of arguments. The answer is the first argument, as a
    // JSON object.
    for (const QList<QVariant> &args : spy) {
        const QJsonObject o = args.at(0).toJsonObject();
        const QString reason = o.value(QLatin1String("reason")).toString();
        // A refusal by the operator reads "refused:操作员拒绝", an acceptance just "accepted".
        out << o.value(QLatin1String("status")).toString() +
                   (reason.isEmpty() ? QString() : u':' + reason);
    }
    return out;
}

// The answer to an offer that meets a match in play. It is given when the offer arrives and again
// when the operator tries to accept too early.
const QString kBusy = QStringLiteral("waiting:比赛进行中，本场结束后可接受");

} // namespace

void TestSession::deskOffer_answeredAsTheMatchStands_data()
{
    QTest::addColumn<QString>("before");  // played before the offer comes
    QTest::addColumn<QString>("between"); // the operator's keys: A accept, R refuse, else play
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<QString>("board"); // describe() after
    QTest::addColumn<QString>("nameA");

    const QString won = times(21, 'a') + u'j' + times(21, 'a') + u'j';
    // The board after an accepted offer. The 15 comes from the offer, as the config leaves the
    // court at 21, and the text stops before the countdown, which this test cuts off.
    const QString fresh = QStringLiteral("0:0 games 0:0 [] serve A format 15 left A");
    QTest::newRow("a court not yet started") << ""
                                             << "A" << QStringList{"accepted"} << fresh << "石宇奇";
    // At 0 : 0 with no game recorded the court is free again, even though the match had begun.
    QTest::newRow("points taken back to 0:0")
        << "ax"
        << "A" << QStringList{"accepted"} << fresh << "石宇奇";
    QTest::newRow("the match decided")
        << won << "A" << QStringList{"accepted"} << fresh << "石宇奇";
    // Two answers: one when the offer arrives, one for the operator's A. The board and the name
    // stay as they were.
    QTest::newRow("a match in play waits")
        << "aab"
        << "A" << QStringList{kBusy, kBusy} << "2:1 games 0:0 [] serve B format 21 left A"
        << "选手1";
    QTest::newRow("0:0 after a recorded game waits")
        << times(21, 'a') + u'j' << "A" << QStringList{kBusy, kBusy}
        << "0:0 games 1:0 [21-0] serve A format 21 left A"
        << "选手1";
    // The second game is won but not recorded, so the match is not decided yet and its result
    // could still be lost to a new one.
    QTest::newRow("the game won, 下一局 not pressed, waits")
        << times(21, 'a') + u'j' + times(21, 'a') << "A" << QStringList{kBusy, kBusy}
        << "21:0 games 1:0 [21-0] serve A format 21 left A"
        << "选手1";
    // The offer outlives the refused A. From 2 : 1, 19 more points make 21 : 1, and after the
    // second game is recorded the same offer can be accepted.
    QTest::newRow("accepted once the last game is recorded")
        << "aab"
        << "A" + times(19, 'a') + u'j' + times(21, 'a') + u'j' + u'A'
        << QStringList{kBusy, kBusy, "accepted"} << fresh << "石宇奇";
    QTest::newRow("the operator refuses")
        << ""
        << "R" << QStringList{"refused:操作员拒绝"} << "0:0 games 0:0 [] serve A format 21 left A"
        << "选手1";
    // The R settles the offer, so the A after it finds none and sends no second answer.
    QTest::newRow("a key with nothing offered does nothing")
        << ""
        << "RA" << QStringList{"refused:操作员拒绝"} << "0:0 games 0:0 [] serve A format 21 left A"
        << "选手1";
}

void TestSession::deskOffer_answeredAsTheMatchStands()
{
    QFETCH(QString, before);
    QFETCH(QString, between);
    QFETCH(QStringList, answered);
    QFETCH(QString, board);
    QFETCH(QString, nameA);
    MatchSession session(writeConfig());
    play(session, before);
    DeskOffer offers(session);
    // Listens before the offer arrives, since a court in play answers at once.
    QSignalSpy spy(&offers, &DeskOffer::answered);
    offers.receive(offerBytes(7, 15));
    // The offer is held whether or not the court can take it now.
    QVERIFY(offers.offer());
    for (const QChar k : between) {
        if (k == u'A')
            offers.accept();
        else if (k == u'R')
            offers.refuse();
        else
            play(session, k);
    }
    QCOMPARE(answers(spy), answered);
    // The count a game left running is not the offer's business.
    QCOMPARE(describe(session.state()).section(QStringLiteral(" countdown"), 0, 0), board);
    QCOMPARE(session.settings().name1, nameA);
    // What the board shows is what a restart shows.
    QCOMPARE(MatchSession(session.store().fileName()).settings().name1, nameA);
}

void TestSession::deskOffer_acceptIsOneUndoStep()
{
    MatchSession session(writeConfig({QStringLiteral("name1=甲"), QStringLiteral("name2=乙"),
                                      QStringLiteral("Term1=一队"), QStringLiteral("Term2=二队"),
                                      QStringLiteral("MatchName=友谊赛")}));
    play(session, times(21, 'a') + u'j' + times(21, 'a') + u'j');
    const QString decided = describe(session.state());
    const MatchIdentity own = session.state().match;
    DeskOffer offers(session);
    offers.receive(offerBytes(3, 15, QStringLiteral("梁伟铿")));
    offers.accept();
    // The six settings an offer replaces, in one list, so that the window's session and one read
    // from the file can be compared in the same way.
    auto names = [](const MatchSession &s) {
        const BoardSettings &v = s.settings();
        return QStringList{v.name1, v.name2,     v.Term1,
                           v.Term2, v.MatchName, QString::number(v.Points)};
    };
    // The match name is the offer's event and round with a space between them.
    const QStringList desk{"梁伟铿", "安赛龙", "中国队", "丹麦队", "男子单打 半决赛", "15"};
    QCOMPARE(names(session), desk);
    QCOMPARE(session.state().match.id, QStringLiteral("MS-SF-1"));

    // One Ctrl+Z: the decided match and its names, in the window and in the file.
    session.run(Command::Undo);
    // The names were settings before the offer, not moves in a match, yet one undo has to bring
    // them back together with the decided score.
    const QStringList were{"甲", "乙", "一队", "二队", "友谊赛", "21"};
    QCOMPARE(names(session), were);
    QCOMPARE(describe(session.state()), decided);
    // The former match's identity returns too, so a result logged after the undo is not put under
    // the desk's match.
    QCOMPARE(session.state().match, own);
    QCOMPARE(names(MatchSession(session.store().fileName())), were);
    session.run(Command::Redo);
    QCOMPARE(names(session), desk);
    QCOMPARE(names(MatchSession(session.store().fileName())), desk);

    // Any other undo leaves names alone, as it always has: a rename in 设置 stays.
    play(session, QStringLiteral("a"));
    BoardSettings renamed = session.settings();
    renamed.name1 = QStringLiteral("改名");
    // The rename comes after the point. The undo that follows takes back the point and must not
    // touch the name.
    session.applySettings(renamed);
    session.run(Command::Undo);
    QCOMPARE(session.settings().name1, QStringLiteral("改名"));
    QCOMPARE(session.state().pointsA, 0);
}

void TestSession::deskOffer_staleAndRepeatedCopies_data()
{
    QTest::addColumn<bool>("refused");       // seq 7 was refused by the operator, not accepted
    // Offered to a session opened after the restart, so what was settled is known from the file
    // alone.
    QTest::addColumn<QList<qint64>>("seqs"); // offered in turn after seq 7 was settled
    QTest::addColumn<QStringList>("answered");
    QTest::addColumn<qint64>("offered"); // 0: none

    // The same number again is no news: it is neither offered nor answered.
    QTest::newRow("the broker's copy of the accepted one, after a restart")
        << false << QList<qint64>{7} << QStringList{} << qint64(0);
    // An older number is answered, so the desk learns that it came too late.
    QTest::newRow("an older one") << false << QList<qint64>{6} << QStringList{"refused:序号已过时"}
                                  << qint64(0);
    QTest::newRow("a newer one") << false << QList<qint64>{8} << QStringList{} << qint64(8);
    // A second copy of the waiting offer leaves it in place and is not answered.
    QTest::newRow("the same newer one again (a reconnect)")
        << false << QList<qint64>{8, 8} << QStringList{} << qint64(8);
    QTest::newRow("a newer one replaces the one waiting")
        << false << QList<qint64>{8, 9} << QStringList{} << qint64(9);
    // The comparison is with the offer waiting, not just with the last one settled: 8 is newer
    // than 7 but older than 9.
    QTest::newRow("one older than the one waiting")
        << false << QList<qint64>{9, 8} << QStringList{"refused:序号已过时"} << qint64(9);
    // A refusal settles it as an acceptance does, kept across the restart.
    QTest::newRow("the broker's copy of the refused one, after a restart")
        << true << QList<qint64>{7} << QStringList{} << qint64(0);
    QTest::newRow("older than the refused one")
        << true << QList<qint64>{6} << QStringList{"refused:序号已过时"} << qint64(0);
}

void TestSession::deskOffer_staleAndRepeatedCopies()
{
    QFETCH(bool, refused);
    QFETCH(QList<qint64>, seqs);
    QFETCH(QStringList, answered);
    QFETCH(qint64, offered);
    const QString path = writeConfig();
    {
        MatchSession first(path);
        DeskOffer firstOffers(first);
        firstOffers.receive(offerBytes(7));
        if (refused)
            firstOffers.refuse();
        else
            firstOffers.accept();
        // Accepting and refusing both keep the number, which is how the next session recognises
        // old copies.
        QCOMPARE(first.deskSeq(), 7);
    }
    MatchSession session(path); // a restart
    QCOMPARE(session.deskSeq(), 7);
    DeskOffer offers(session);
    QSignalSpy spy(&offers, &DeskOffer::answered);
    for (const qint64 seq : seqs)
        offers.receive(offerBytes(seq));
    QCOMPARE(answers(spy), answered);
    // An offer that is waiting shows its number; 0 stands for none.
    QCOMPARE(offers.offer() ? offers.offer()->seq : 0, offered);
    // Withdrawn by the desk: gone, and nothing said to it.
    offers.withdraw();
    QVERIFY(!offers.offer());
    // The count of answers has not grown, so the withdrawal was silent.
    QCOMPARE(spy.size(), answered.size());
}

void TestSession::deskOffer_numberOutOfReach_answeredAndNeverStuck()
{
    // An older build kept 2^53 once it had answered it: every number of the desk's clock after it
    // was stale for ever.
    const QString path = writeConfig({QStringLiteral("Desk_Seq=9007199254740992")});
    MatchSession session(path);
    // The kept number lies far beyond the clock and is dropped on reading; otherwise each later
    // offer would look older than it.
    QCOMPARE(session.deskSeq(), 0);
    DeskOffer offers(session);
    QSignalSpy spy(&offers, &DeskOffer::answered);
    offers.receive(offerBytes(9007199254740992LL));            // 2^53: far beyond the clock
    offers.receive(QByteArray(R"({"seq": 1e16, "id": "X"})")); // no number at all
    QCOMPARE(answers(spy), (QStringList{"refused:序号超出时钟一天以上", "refused:序号无效"}));
    // Neither refusal may store its number, or the court would be stuck as before.
    QCOMPARE(session.deskSeq(), 0);
    // The desk's next number, by its clock, is taken.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The real clock is used because this session was given no other, and the number must lie
    // close to the session's own time.
    offers.receive(offerBytes(now));
    QVERIFY(offers.offer());
    offers.accept();
    QCOMPARE(MatchSession(path).deskSeq(), now);
}

void TestSession::deskOffer_afterChangeOfEnds_newMatchStartsWithALeft()
{
    MatchSession session(writeConfig());
    play(session, times(21, 'a') + u'j' + times(21, 'a') + u'j');
    // The ends can still be changed after the match is decided, so an offer may find the court
    // swapped.
    session.run(Command::ChangeEnds);
    QVERIFY(session.state().swapped);
    DeskOffer offers(session);
    offers.receive(offerBytes(1));
    offers.accept();
    // A new match starts with side A on the left, whatever the last one left behind.
    QVERIFY(!session.state().swapped);
    session.run(Command::Undo); // the ends as they were, with the match before
    QVERIFY(session.state().swapped);
    session.run(Command::Redo);
    QVERIFY(!session.state().swapped);
}

void TestSession::matchIdentity_desksOrTheCourtsOwn()
{
    MatchSession session(writeConfig({QStringLiteral("Court=3号场")}));
    // A fixed local time, so the number built from it does not depend on when or in which time
    // zone the test runs.
    session.setClock(
        [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5)).toMSecsSinceEpoch(); });
    QCOMPARE(session.state().match.id, QString()); // no match yet
    play(session, QStringLiteral("a"));
    // The court's name, the date and the time of the first point, joined by dashes.
    QCOMPARE(session.state().match.id, QStringLiteral("3号场-20261216-093005"));
    const QJsonObject json = session.state().toJson().value(QLatin1String("match")).toObject();
    QCOMPARE(json.value(QLatin1String("id")).toString(), QStringLiteral("3号场-20261216-093005"));

    // The court's own match has to be back at 0 : 0 before an offer can be accepted.
    play(session, QStringLiteral("x"));
    DeskOffer offers(session);
    offers.receive(offerBytes(1));
    offers.accept();
    // The two last fields are empty, as the offer does not carry them.
    const MatchIdentity desk{"MS-SF-1", "37", "男子单打", "半决赛", {}, {}};
    QCOMPARE(session.state().match, desk);
    // Begun again mid-match: still the desk's match. A reset once it is decided: the court's own.
    play(session, QStringLiteral("aar"));
    QCOMPARE(session.state().match, desk);
    QCOMPARE(MatchSession(session.store().fileName()).state().match, desk);
    // Here the reset follows a decided match, so the desk's identity ends with it. It must not
    // pass to whatever is played next.
    play(session, times(21, 'a') + u'j' + times(21, 'a') + QStringLiteral("jr"));
    QCOMPARE(session.state().match, MatchIdentity());
    // The cleared identity is in the file as well, so a restart does not bring the desk's match
    // back.
    QCOMPARE(MatchSession(session.store().fileName()).state().match, MatchIdentity());
}

void TestSession::signals_afterTheStateThatHoldsThem_data()
{
    // Steps played first, then the input listened to: every signal it gives, in order, each
    // changed() with the board it carries.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("heard");
    // One point short of the match. The e ends game 2's pause, so no row built on it carries a
    // count along.
    const QString decided = times(21, 'a') + "j" + times(20, 'a') + "e";
    QTest::newRow("a point") << QString() << "a" << QStringList{"changed 1:0"};
    // The board with T60 comes first and the countdown's own signal after it, so a listener finds
    // the count already in the state.
    QTest::newRow("11 points: the technical pause")
        << times(10, 'a') << "a" << QStringList{"changed 11:0 T60", "countdown"};
    QTest::newRow("a game: saved, the rest")
        << times(21, 'a') << "j" << QStringList{"changed 0:0 games 1:0 R120", "saved", "countdown"};
    // The result is announced before the save is reported, and after the board that shows the
    // match decided.
    QTest::newRow("the deciding game: the result after the board that holds it")
        << decided + "a"
        << "j" << QStringList{"changed matchOver", "result M", "saved"};
    // The same order backwards: a listener sees the game in play again before it hears that the
    // result is withdrawn.
    QTest::newRow("its undo: the withdrawal after the board again in play")
        << decided + "aj"
        << "u" << QStringList{"changed 21:0 games 1:0", "withdrawn", "saved", "notice 撤销：下"};
    QTest::newRow("a reset") << "aab"
                             << "r" << QStringList{"changed 0:0", "saved"};
    // The session's signals all come before the offer's own: the board, the names and the save
    // first, then the offer gone, the notice and last the answer to the desk.
    QTest::newRow("the desk's match accepted")
        << QString() << "accept"
        << QStringList{"changed 0:0 石宇奇", "names 石宇奇",     "saved", "offer",
                       "notice 已接受：",    "answered accepted"};
    QTest::newRow("a command that changes nothing: nothing heard")
        << QString() << "x" << QStringList{};
}

void TestSession::signals_afterTheStateThatHoldsThem()
{
    QFETCH(QString, before);
    QFETCH(QString, input);
    QFETCH(QStringList, heard);
    MatchSession session(
        writeConfig({QStringLiteral("PauseSeconds=60"), QStringLiteral("RestSeconds=120")}));
    // Played before anything is connected, so the signals of the setup do not appear in the list.
    play(session, before);
    DeskOffer offers(session);
    // Received before the connections too, so what is heard belongs to the acceptance and not to
    // the arrival.
    if (input == QLatin1String("accept"))
        offers.receive(offerBytes(7));
    QStringList got;
    auto hear = [&got](const QString &what) { got << what; };
    connect(&session, &MatchSession::changed, this, [&](const BoardState &s) {
        QString what = s.phase == QLatin1String("matchOver")
                           ? QStringLiteral("changed matchOver")
                           : QStringLiteral("changed %1:%2").arg(s.pointsA).arg(s.pointsB);
        if (s.gamesA + s.gamesB > 0 && s.phase != QLatin1String("matchOver"))
            what += QStringLiteral(" games %1:%2").arg(s.gamesA).arg(s.gamesB);
        if (s.countdown.showing)
            what += u' ' + s.countdown.kind + QString::number(s.countdown.seconds);
        // The name is added for this input alone. It shows that the board already carries the new
        // player when changed() is heard.
        if (input == QLatin1String("accept"))
            what += u' ' + s.nameA;
        // What the state says is what the session says, at the moment it is heard.
        QCOMPARE(describe(s), describe(session.state()));
        hear(what);
    });
    connect(&session, &MatchSession::saved, this, [&](bool) { hear(QStringLiteral("saved")); });
    connect(&session, &MatchSession::countdownStarted, this,
            [&] { hear(QStringLiteral("countdown")); });
    // No row expects this one. It is connected so that an unexpected end of a count would show up
    // in the list and fail the comparison.
    connect(&session, &MatchSession::countdownEnded, this,
            [&] { hear(QStringLiteral("countdown ended")); });
    connect(&session, &MatchSession::resultLogged, this, [&](const QJsonObject &e) {
        // One signal carries both results and withdrawals; the "withdrawn" field tells them apart.
        hear(e.value(QLatin1String("withdrawn")).toBool()
                 ? QStringLiteral("withdrawn")
                 : QStringLiteral("result ") +
                       e.value(QLatin1String("winner"))
                           .toString()
                           .replace(QLatin1String("A"), QLatin1String("M")));
    });
    // Four characters are enough to tell the notices apart: "撤销：下一局" is heard as "撤销：下".
    auto noticed = [&](const QString &t) { hear(QStringLiteral("notice ") + t.left(4)); };
    connect(&session, &MatchSession::notice, this, noticed);
    connect(&offers, &DeskOffer::notice, this, noticed);
    connect(&session, &MatchSession::namesApplied, this,
            [&](const BoardSettings &v) { hear(QStringLiteral("names ") + v.name1); });
    connect(&offers, &DeskOffer::changed, this, [&] { hear(QStringLiteral("offer")); });
    connect(&offers, &DeskOffer::answered, this, [&](const QJsonObject &r) {
        hear(QStringLiteral("answered ") + r.value(QLatin1String("status")).toString());
    });
    if (input == QLatin1String("accept"))
        offers.accept();
    else
        play(session, input);
    // Compares order as well as content, so a signal that is missing, repeated or early fails
    // here.
    QCOMPARE(got, heard);
}
