// A long run of random operator commands from a fixed seed on the real main window, checking after
// every command that the board shows the match exactly and that recorded games reach the file.
#include "boardfixture.h"
#include "windows/untinfo.h"
#include "windows/untset.h"
#include "windows/unttimer.h"
#include "windows/widgets/colorpicker.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The section that each readInteger call below reads from.
const QString SYS = QStringLiteral("SYS");

// Resident memory in KiB, where the system tells it.
long residentKb()
{
    // This path exists on Linux only. Elsewhere the open fails, the result is -1, and the test
    // leaves out its memory bound.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file is read in one go because files under /proc report a size of 0, so a loop on
    // atEnd() could stop before the first line.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:" is six characters long, so mid(6) leaves padding, number and unit. From "
        // 51200 kB", trimming and splitting at the space leave 51200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The handler that was installed before dropPlatformNoise. Messages that are not dropped go on to
// it, so they still reach the test's output.
QtMessageHandler testHandler = nullptr;

// The offscreen platform says "does not support raise()" for every box and dialog shown; tens of
// thousands of those would bury what matters.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        testHandler(type, context, message);
}

} // namespace

// The first test works on the members and the helper methods; the second has its own fixture and
// generator. Helpers report through failure instead of QFAIL, because QFAIL returns only from the
// function it stands in and the loop would carry on.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testHandler = qInstallMessageHandler(dropPlatformNoise); }
    void randomCommands_boardAlwaysMatchesState();
    void undoEverything_backToStart_redoEverything_backToEnd();

private:
    void runOne();
    void check();
    void checkFile();
    void answerBox(bool ok);
    void confirmSettings();
    template <class T> T *child(QWidget *parent, const char *name)
    {
        // Gives null when no child has that type and name. confirmSettings() uses the result
        // unchecked, so a renamed widget crashes the test there.
        return parent->findChild<T *>(QLatin1String(name));
    }

    BoardFixture b;
    // The run repeats only while the number and order of draws stay the same; one more or one
    // fewer changes every command after it.
    QRandomGenerator rng{20261215};
    // runOne() picks from this list by position: 0 to 3 change points, 5 is next game, 10 is
    // change of ends. New actions belong at the end.
    QList<QAction *> actions;
    Label *s1 = nullptr, *s2 = nullptr, *j1 = nullptr, *j2 = nullptr, *J11 = nullptr,
          *j22 = nullptr;
    QWidget *light1 = nullptr, *light2 = nullptr;
    QList<Label *> labelsA, labelsB;
    QList<QWidget *> cellsA, cellsB;
    // Empty as long as everything matches. No helper clears it, so what answerBox() or checkFile()
    // sets lasts until the loop looks at it.
    QString failure;
    int records = 0;
    int fileChecks = 0;
};

void TestSoak::randomCommands_boardAlwaysMatchesState()
{
    // An unset or unreadable variable gives 0, which falls back to the default just as a negative
    // number does.
    const int commands = qEnvironmentVariableIntValue("SOAK_COMMANDS") > 0
                             ? qEnvironmentVariableIntValue("SOAK_COMMANDS")
                             : 100000;
    b.openShown();
    for (const char *name :
         {"Act_A_inc", "Act_A_dec", "Act_B_inc", "Act_B_dec", "Action_fqq", "Action_NextJu",
          "Action_pause1", "Action_pause2", "Action_rest", "Action_TechPause", "Action_Swap",
          "Action_set", "Action_about", "Action_quit", "Action_reset"})
        actions.append(b.action(QLatin1String(name)));
    s1 = b.label("s1");
    s2 = b.label("s2");
    j1 = b.label("j1");
    j2 = b.label("j2");
    J11 = b.label("J11");
    j22 = b.label("j22");
    light1 = b.get<QWidget>("Light1");
    light2 = b.get<QWidget>("Light2");
    // Each %1 is replaced by the same number: game 3 gives label "A3" and cell "A33". The lists
    // start at 0, so game g is at g - 1.
    for (int g = 1; g <= 7; ++g) {
        labelsA.append(b.label(QStringLiteral("A%1").arg(g)));
        labelsB.append(b.label(QStringLiteral("B%1").arg(g)));
        cellsA.append(b.get<QWidget>(QStringLiteral("A%1%1").arg(g)));
        cellsB.append(b.get<QWidget>(QStringLiteral("B%1%1").arg(g)));
    }

    // Stays -1 in a run of fewer than 1000 commands, and the memory bound is then skipped.
    long baseline = -1;
    for (int i = 0; i < commands; ++i) {
        runOne();
        // In the seven commands between, check() runs with no events processed here, so the labels
        // have to be right as soon as a command returns.
        if (i % 8 == 0)
            QCoreApplication::processEvents(); // paints, layouts and deferred deletes
        check();
        if (!failure.isEmpty())
            QFAIL(qPrintable(QStringLiteral("after command %1: %2").arg(i).arg(failure)));
        if (i == 999)
            baseline = residentKb();
    }
    QCoreApplication::processEvents();
    const long end = residentKb();
    qDebug("%d games recorded, file compared %d times", records, fileChecks);
    qDebug("resident memory after 1000 commands: %ld KiB, after %d: %ld KiB", baseline, commands,
           end);
    // Guards against a run that passes because hardly anything happened: 100000 commands must
    // record more than 100 games.
    QVERIFY(records > commands / 1000);
    // AddressSanitizer holds on to freed memory on purpose; the bound means nothing there.
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    // The undo history keeps every step of the run by design, and each rally now keeps its
    // record (about 80 bytes a point, shared by every step after it): some 17 MiB for 100,000
    // commands. A leak of anything drawn or sent a command would pass this bound by far.
    if (baseline > 0 && end > 0 && !sanitized)
        QVERIFY2(end - baseline < 24 * 1024, "memory keeps growing");
}

// One draw from 0 to 99 chooses the kind of command, so the width of each range is its share in
// percent: 50 points, 10 next game, 6 mouse clicks, 8 countdown, 14 other actions, 12 change of
// ends.
void TestSoak::runOne()
{
    // Taken before the command, so that the end of this method can tell whether a game was
    // recorded or the match went back.
    const int game = b.window->session()->match().cur_Game;
    const int pick = int(rng.bounded(100));
    // Looked up anew for every command, and null when the window has no countdown at that moment.
    Tfrm_timer *countdown = b.window->findChild<Tfrm_timer *>();
    if (pick < 50) {
        // Points are most of a match: through the shortcuts or the actions.
        static const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_1, Qt::ControlModifier},
            {Qt::Key_B, Qt::ControlModifier},
            {Qt::Key_2, Qt::ControlModifier},
            {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_J, Qt::ControlModifier},
            {Qt::Key_F, Qt::ControlModifier}};
        if (pick < 10) {
            const auto &k = keys.at(int(rng.bounded(keys.size())));
            // Shortcuts fire only in the active window, and a dialog from an earlier command may
            // have taken that away.
            b.window->activateWindow();
            QTest::keyClick(b.window, k.first, k.second);
        } else if (pick < 46) {
            // Index 2, a point for B, comes up one time in three and index 0, a point for A, in
            // the other two.
            actions.at(rng.bounded(3) == 0 ? 2 : 0)->trigger(); // one side usually leads
        } else {
            // Picks 46 and 48 take a point from A, 47 and 49 from B.
            actions.at(pick % 2 == 0 ? 1 : 3)->trigger();
        }
    } else if (pick < 60) {
        actions.at(5)->trigger(); // next game
    } else if (pick < 66) {
        static const char *const targets[] = {"DecA", "DecB", "Light1", "Light2"};
        QWidget *target = b.get<QWidget>(QLatin1String(targets[rng.bounded(4)]));
        if (target->isVisible())
            QTest::mouseClick(target, Qt::LeftButton);
    } else if (pick < 74) {
        if (countdown && countdown->isVisible()) {
            if (rng.bounded(4) == 0)
                countdown->timerClick();
            else
                countdown->Timer1Timer();
        }
    } else if (pick < 88) {
        // Positions 4 to 14, so everything but the four point actions.
        QAction *a = actions.at(4 + int(rng.bounded(actions.size() - 4)));
        // The trigger returns with the box or dialog still open, so it is dealt with here before
        // the next command. Quit is always refused, since the run still needs the window.
        a->trigger();
        if (a->objectName() == QLatin1String("Action_quit"))
            answerBox(false);
        else if (a->objectName() == QLatin1String("Action_reset"))
            answerBox(rng.bounded(2) == 0);
        else if (a->objectName() == QLatin1String("Action_set"))
            confirmSettings();
        else if (a->objectName() == QLatin1String("Action_about"))
            b.window->aboutWindow()->findChild<QToolButton *>("Button1")->click();
    } else {
        actions.at(10)->trigger(); // change of ends
    }
    // Only a rise counts; a reset can change cur_Game too, but downwards.
    if (b.window->session()->match().cur_Game > game)
        ++records;
    if (b.window->session()->match().cur_Game != game || pick >= 74)
        checkFile();
}

// Random commands with undo and redo among them; then undoing everything gives the start back,
// board and file, and redoing everything the end.
void TestSoak::undoEverything_backToStart_redoEverything_backToEnd()
{
    BoardFixture u;
    // The file starts without any score keys. state() reads those as game 1 and 0 points, so a
    // missing key and one written back to its start value compare equal.
    u.openShown("[SYS]\nPauseSeconds=30\nRestSeconds=60\n");
    QRandomGenerator random{20270104};
    // Repeats are weights: six entries in sixteen add a point, two undo and one redoes.
    const QStringList commands{"Act_A_inc",    "Act_A_inc",     "Act_A_inc",     "Act_B_inc",
                               "Act_B_inc",    "Act_B_inc",     "Act_A_dec",     "Act_B_dec",
                               "Action_fqq",   "Action_NextJu", "Action_NextJu", "Action_Swap",
                               "Action_reset", "Action_undo",   "Action_undo",   "Action_redo"};
    auto state = [&u] {
        QCoreApplication::processEvents(); // the layout after a change of ends
        const Match &m = u.window->session()->match();
        QList<int> s{m.cur_Game,
                     m.S_A,
                     m.S_B,
                     m.BJ_A,
                     m.BJ_B,
                     int(!u.get<QWidget>("Light1")->isHidden()),
                     u.get<QWidget>("p1")->x() < u.get<QWidget>("p2")->x()};
        for (int g = 1; g <= 7; ++g)
            s << m.scores[1][g] << m.scores[2][g];
        const ConfigIni saved = u.reread();
        s << saved.readInteger(SYS, "cur_Game", 1);
        for (int g = 1; g <= 7; ++g)
            s << saved.readInteger(SYS, QStringLiteral("Score_Game%1A").arg(g), 0)
              << saved.readInteger(SYS, QStringLiteral("Score_Game%1B").arg(g), 0);
        return s;
    };
    QCoreApplication::processEvents();
    const QList<int> start = state();
    for (int i = 0; i < 20000; ++i) {
        const QString name = commands.at(int(random.bounded(commands.size())));
        u.trigger(name);
        // Half the time the box gets a random answer first, yes in two cases of three. The refusal
        // after it closes a box that is still open; its result is ignored because the box may be
        // gone already.
        if (name == QLatin1String("Action_reset")) {
            if (random.bounded(2) == 0) // answered both ways
                u.answer(random.bounded(3) != 0);
            u.answer(false);
        }
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
    // The random run may stop after some undos, with steps left to redo. Taking those first makes
    // the recorded end the one that the full redo below reaches. No more than 20000 steps can
    // exist, and surplus triggers must change nothing.
    u.trigger("Action_redo", 20000); // the end is what the last command left
    QCoreApplication::processEvents();
    const QList<int> end = state();
    u.trigger("Action_undo", 40000);
    QCOMPARE(state(), start);
    u.trigger("Action_redo", 40000);
    QCOMPARE(state(), end);
}

void TestSoak::answerBox(bool ok)
{
    if (!b.answer(ok))
        failure = QStringLiteral("no confirmation box");
}

void TestSoak::confirmSettings()
{
    Tfrm_set *dialog = b.window->findChild<Tfrm_set *>();
    static const QStringList names{QStringLiteral("林丹"), QStringLiteral("Lee Chong Wei"),
                                   QStringLiteral("　谌龙"), QStringLiteral("A"), QString()};
    child<QLineEdit>(dialog, "name1")->setText(names.at(int(rng.bounded(names.size()))));
    child<QLineEdit>(dialog, "name2")->setText(names.at(int(rng.bounded(names.size()))));
    static const int sizes[] = {0, 16, 50, 100, 300};
    // A spin box limits setValue() to its own range, so sizes outside it are tried at the nearest
    // limit.
    child<QSpinBox>(dialog, "Size_Score")->setValue(sizes[rng.bounded(5)]);
    child<QSpinBox>(dialog, "percent4")->setValue(int(rng.bounded(3)) * 15);
    child<QSpinBox>(dialog, "nb_rest")->setValue(int(rng.bounded(4)));
    child<QSpinBox>(dialog, "nb_pause")->setValue(int(rng.bounded(4)));
    child<ColorPicker>(dialog, "Color_win")->setCurrentIndex(int(rng.bounded(148)));
    dialog->findChildren<QRadioButton *>().at(int(rng.bounded(2)))->setChecked(true);
    // One time in three the dialog is left by btn_back instead of btn_ok, with the same fields
    // filled in.
    child<QPushButton>(dialog, rng.bounded(3) == 0 ? "btn_back" : "btn_ok")->click();
}

// Compares the widgets with the match and notes the first mismatch in this chain. cur_Game may be
// one past max_Game, because it moves on when the last game is recorded: with a max_Game of 3, 1
// to 4 are valid.
void TestSoak::check()
{
    const Match &m = b.window->session()->match();
    // isHidden() tells whether the circle itself was hidden, whatever the state of its parents.
    if (light1->isHidden() == light2->isHidden())
        failure = QStringLiteral("serve circles: not exactly one");
    else if (m.S_A < 0 || m.S_B < 0)
        failure = QStringLiteral("points below 0");
    else if (m.cur_Game < 1 || m.cur_Game > m.max_Game + 1)
        failure = QStringLiteral("cur_Game %1").arg(m.cur_Game);
    else if (s1->text() != QString::number(m.S_A) || s2->text() != QString::number(m.S_B))
        failure = QStringLiteral("points labels %1:%2").arg(s1->text(), s2->text());
    else if (j1->text() != QString::number(m.BJ_A) || j2->text() != QString::number(m.BJ_B) ||
             J11->text() != j1->text() || j22->text() != j2->text())
        failure = QStringLiteral("games-won labels");
    // Keeps the loop below from overwriting the message already found.
    if (!failure.isEmpty())
        return;
    for (int g = 1; g <= 7; ++g) {
        // With cur_Game 3, games 1 and 2 must show their cells and scores, and 3 to 7 must be
        // hidden.
        const bool recorded = m.cur_Game > g;
        if (cellsA[g - 1]->isHidden() == recorded || cellsB[g - 1]->isHidden() == recorded)
            failure = QStringLiteral("game %1 cells").arg(g);
        else if (recorded && (labelsA[g - 1]->text() != QString::number(m.scores[1][g]) ||
                              labelsB[g - 1]->text() != QString::number(m.scores[2][g])))
            failure = QStringLiteral("game %1 labels").arg(g);
    }
}

void TestSoak::checkFile()
{
    if (!QFile::exists(b.path()))
        return; // nothing recorded or reset yet
    ++fileChecks;
    const ConfigIni saved = b.reread();
    const Match &m = b.window->session()->match();
    // The default of -1 keeps a missing key from passing as 0. Running points are expected as 0 in
    // the file even in the middle of a game.
    bool same = saved.readInteger(SYS, "cur_Game", -1) == m.cur_Game &&
                saved.readInteger(SYS, "Score1", -1) == 0 &&
                saved.readInteger(SYS, "Score2", -1) == 0;
    for (int g = 1; g <= 7 && same; ++g) {
        same =
            saved.readInteger(SYS, QStringLiteral("Score_Game%1A").arg(g), -1) == m.scores[1][g] &&
            saved.readInteger(SYS, QStringLiteral("Score_Game%1B").arg(g), -1) == m.scores[2][g];
    }
    // A file without cur_Game is accepted, as it holds no match to compare.
    if (!same && saved.readInteger(SYS, "cur_Game", -1) != -1)
        failure = QStringLiteral("config.ini differs from the match");
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
