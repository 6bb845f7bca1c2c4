/*
 * Drives a shown scoreboard window through its named actions and checks that undo and redo restore
 * both what is on screen and what the match file holds. The table-driven test takes a snapshot
 * before a command, after it, after undo and after redo, and compares them whole. The other tests
 * follow single stories: a recorded game taken back, a restart, countdowns, refused commands, the
 * notice and the keys. Each run starts from a new fixture, and the board must be opened before
 * anything is triggered on it.
 */
#include "boardfixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Must match the [SYS] header of the ini texts below, as the file's values are read from this
// section.
const QString SYS = QStringLiteral("SYS");

// What the operator and the spectators see of the match, and what the file holds.
struct View
{
    // Ten entries in a fixed order: four labels, three recorded games, two serve lights, then 1 or
    // 0 for the side drawn on the left.
    QStringList board;
    QByteArray file;
    // QCOMPARE needs this to compare two snapshots.
    bool operator==(const View &o) const { return board == o.board && file == o.file; }
};

// QtTest finds this overload through View's namespace and prints both snapshots when a comparison
// fails. It frees the result with delete[], hence qstrdup.
char *toString(const View &v)
{
    return qstrdup(
        qPrintable(v.board.join(u' ') + QStringLiteral(" | ") + QString::fromLatin1(v.file)));
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each data row, so no score or history
    // carries over from one row to the next.
    void init() { b = BoardFixture(); }

    void command_undo_redo_data();
    void command_undo_redo();
    void undoRecordedGame_backIntoFinishedGame();
    void undoPoints_thenPlayOn();
    void undoneGame_thenPoints_restartBringsBackTheGameInPlay();
    void countdowns_closedByUndo_notShownByRedo();
    void newCommand_dropsRedo_nothingToUndo_showsNothing();
    void notice_namesTheCommand_inACorner_forTwoSeconds();
    void keys_ctrlZ_ctrlY_oncePerPress();

private:
    View view() const
    {
        QCoreApplication::processEvents(); // the layout after a change of ends
        View v;
        for (const char *name : {"s1", "s2", "j1", "j2"})
            v.board << b.text(QLatin1String(name));
        // Both %1 take the same number: game 1 is visible when A11 is, and its points are read
        // from A1 and B1. A hidden game becomes "-", so leftover text in hidden labels cannot make
        // two snapshots differ.
        for (int g = 1; g <= 3; ++g) { // the bottom strip: the recorded games
            const bool shown = b.shown(QStringLiteral("A%1%1").arg(g));
            v.board << (shown ? b.text(QStringLiteral("A%1").arg(g)) + QLatin1Char(':') +
                                    b.text(QStringLiteral("B%1").arg(g))
                              : QStringLiteral("-"));
        }
        v.board << QString::number(b.shown("Light1")) << QString::number(b.shown("Light2"));
        // Which side is drawn on the left.
        v.board << QString::number(b.get<QWidget>("p1")->x() < b.get<QWidget>("p2")->x());
        // The match the file holds: its finished games.
        const ConfigIni saved = b.reread();
        // Builds, for example, "2 21:17 0:0 0:0 0:0 0:0 0:0 0:0". The defaults make an absent key
        // equal to one written as 1 or 0, so only a real change of the match counts.
        v.file = QByteArray::number(saved.readInteger(SYS, "cur_Game", 1));
        for (int g = 1; g <= 7; ++g)
            v.file += ' ' +
                      QByteArray::number(
                          saved.readInteger(SYS, QStringLiteral("Score_Game%1A").arg(g), 0)) +
                      ':' +
                      QByteArray::number(
                          saved.readInteger(SYS, QStringLiteral("Score_Game%1B").arg(g), 0));
        return v;
    }
    void answerOk()
    {
        // The question is opened without blocking, so the test gets here while it is still up.
        // With no visible box this does nothing, which lets each row call it.
        for (QMessageBox *box : b.window->findChildren<QMessageBox *>())
            if (box->isVisible())
                box->button(QMessageBox::Ok)->click();
    }
    BoardFixture b;
};

void TestUndo::command_undo_redo_data()
{
    // The rows below must stream their values in this column order. A plain literal is stored as a
    // QString, while the ini text needs a QByteArray.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("setUp"); // a, b points scored before the command, as "a:b"
    QTest::addColumn<QString>("command");

    const QByteArray fresh("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    const QByteArray oneGame("[SYS]\nPauseSeconds=0\nRestSeconds=0\ncur_Game=2\n"
                             "Score_Game1A=21\nScore_Game1B=17\n");
    QTest::newRow("A+1分") << fresh << "2:3"
                           << "Act_A_inc";
    QTest::newRow("B+1分") << fresh << "2:3"
                           << "Act_B_inc";
    QTest::newRow("A-1分") << fresh << "2:3"
                           << "Act_A_dec";
    QTest::newRow("B-1分") << fresh << "2:3"
                           << "Act_B_dec";
    QTest::newRow("the '-' click") << fresh << "2:3"
                                   << "DecA";
    QTest::newRow("交换发球权") << fresh << "2:3"
                                << "Action_fqq";
    QTest::newRow("the serve circle") << fresh << "2:3"
                                      << "Light2";
    QTest::newRow("下一局") << fresh << "21:19"
                            << "Action_NextJu";
    QTest::newRow("下一局, deciding game") << oneGame << "21:4"
                                           << "Action_NextJu";
    QTest::newRow("交换场地") << fresh << "2:3"
                              << "Action_Swap";
    // Starts with a recorded game and points in play, so undo has to bring back both, along with
    // the game number.
    QTest::newRow("重置") << oneGame << "5:8"
                          << "Action_reset";
}

void TestUndo::command_undo_redo()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, setUp);
    QFETCH(QString, command);
    b.openShown(ini);
    const QStringList points = setUp.split(u':');
    // B's points go in first: with A first, 21:19 would stop at 21:0, a finished game that refuses
    // B's points.
    b.trigger("Act_B_inc", points[1].toInt());
    b.trigger("Act_A_inc", points[0].toInt());

    const View before = view();
    // Names starting with "Act" are actions to trigger; "DecA" and "Light2" are widgets and get a
    // real mouse click.
    if (command.startsWith(QLatin1String("Act")) || command.startsWith(QLatin1String("Action")))
        b.trigger(command);
    else
        QTest::mouseClick(b.get<QWidget>(command), Qt::LeftButton);
    answerOk(); // the reset asks first
    const View after = view();
    // Without a visible change the checks below would prove nothing, and undo would take back the
    // last point scored instead.
    QVERIFY(!(after == before));

    b.trigger("Action_undo");
    QCOMPARE(view(), before);
    b.trigger("Action_redo");
    QCOMPARE(view(), after);
    // A redone command must be a step that can be undone again.
    b.trigger("Action_undo");
    QCOMPARE(view(), before);
}

void TestUndo::undoRecordedGame_backIntoFinishedGame()
{
    b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    b.trigger("Act_B_inc", 19);
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    QCOMPARE(b.reread().readInteger(SYS, "Score_Game1A", 0), 21);
    QCOMPARE(b.reread().readInteger(SYS, "Score_Game1B", 0), 19);

    b.trigger("Action_undo");
    QCOMPARE(b.text("s1"), QStringLiteral("21"));
    QCOMPARE(b.text("s2"), QStringLiteral("19"));
    QVERIFY(!b.shown("A11"));
    const ConfigIni undone = b.reread();
    // The defaults here differ from the expected values, so a missing key fails instead of passing
    // as 1 or 0.
    QCOMPARE(undone.readInteger(SYS, "cur_Game", 0), 1);
    QCOMPARE(undone.readInteger(SYS, "Score_Game1A", -1), 0); // no recorded game
    // Only finished games are kept: the points in play are written as 0, as by every save.
    QCOMPARE(undone.readInteger(SYS, "Score1", -1), 0);

    b.trigger("Act_A_inc"); // that game is over
    QCOMPARE(b.text("s1"), QStringLiteral("21"));
    // 21:19 becomes 20:19, and B's point is then accepted for 20:20.
    b.trigger("Act_A_dec"); // reopens it
    b.trigger("Act_B_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("20"));
    QCOMPARE(b.text("s2"), QStringLiteral("20"));
}

void TestUndo::undoneGame_thenPoints_restartBringsBackTheGameInPlay()
{
    // A game recorded, taken back, played on differently, then a crash: the restart must not
    // bring back the undone 21 : 0 as a finished game that Ctrl+J would record, but the game in
    // play as it stood.
    b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    // The first undo takes back the recording, the second the 21st point, leaving 20:0.
    b.trigger("Action_undo", 2);
    QCOMPARE(b.text("s1"), QStringLiteral("20"));
    QSignalSpy published(b.window->session(), &MatchSession::published);
    b.trigger("Act_B_inc", 5);
    QTRY_VERIFY(!published.isEmpty()); // the rallies handed to their writer
    const ConfigIni saved = b.reread();
    // The ini knows only game 1 with no points, so the 20:5 after the restart has to come from the
    // published rallies.
    QCOMPARE(saved.readInteger(SYS, "cur_Game", -1), 1);
    QCOMPARE(saved.readInteger(SYS, "Score1", -1), 0);
    QCOMPARE(saved.readInteger(SYS, "Score2", -1), 0);

    b.close();
    // No ini text this time: the board starts from what the closed one left behind.
    b.openShown();
    QCOMPARE(b.text("s1"), QStringLiteral("20"));
    QCOMPARE(b.text("s2"), QStringLiteral("5"));
    QCOMPARE(b.window->session()->match().cur_Game, 1);
    // Nobody has won at 20:5, so the command is refused and the game number stays 1.
    b.trigger("Action_NextJu");
    QCOMPARE(b.window->session()->match().cur_Game, 1);
}

void TestUndo::undoPoints_thenPlayOn()
{
    b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    b.trigger("Act_A_inc", 5);
    const QByteArray file = b.reread().encodedText();
    b.trigger("Action_undo", 5);
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.reread().encodedText(), file); // points are never written on their own
    b.trigger("Act_B_inc", 21);
    b.trigger("Action_NextJu");
    const ConfigIni saved = b.reread();
    // A's five undone points must not reach the record: 0:21, not 5:21.
    QCOMPARE(saved.readInteger(SYS, "Score_Game1A", -1), 0);
    QCOMPARE(saved.readInteger(SYS, "Score_Game1B", -1), 21);
}

void TestUndo::countdowns_closedByUndo_notShownByRedo()
{
    b.openShown("[SYS]\nPauseSeconds=60\nRestSeconds=120\n");
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    // One undo takes the 11th point back and closes the pause it started.
    b.trigger("Action_undo");
    QVERIFY(!b.countdownShown());
    QCOMPARE(b.text("s1"), QStringLiteral("10"));
    b.trigger("Action_redo");
    QVERIFY(!b.countdownShown());
    // Back to 10, so that the next point is scored anew and not redone.
    b.trigger("Action_undo");
    b.trigger("Act_A_inc"); // the 11th again: the pause again
    QVERIFY(b.countdownShown());
    QCOMPARE(b.countdownLetter(), QStringLiteral("T"));
    b.endCountdown();

    // 11 and 10 more make 21, which lets the game be recorded and the rest begin.
    b.trigger("Act_A_inc", 10);
    b.trigger("Action_NextJu");
    QCOMPARE(b.countdownLetter(), QStringLiteral("R"));
    b.trigger("Action_undo");
    QVERIFY(!b.countdownShown());
    b.trigger("Action_redo");
    QVERIFY(!b.countdownShown());
    // The redo did record the game again; only its countdown stays away.
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
}

void TestUndo::newCommand_dropsRedo_nothingToUndo_showsNothing()
{
    b.openShown("[SYS]\nPauseSeconds=0\n");
    b.trigger("Action_undo"); // nothing yet
    QVERIFY(!b.shown("lbl_Undo"));
    b.trigger("Act_A_inc", 2);
    b.trigger("Action_undo");
    b.trigger("Act_B_inc"); // a new command: the undone point cannot come back
    b.trigger("Action_redo");
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    // Two steps are left, one point for each side; the three further undos change nothing.
    b.trigger("Action_undo", 5); // more than there is
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    // A refused command is no step: undo goes past it.
    b.trigger("Act_A_inc", 21);
    b.trigger("Act_B_inc"); // refused, 21 : 0 is over
    b.trigger("Action_undo");
    QCOMPARE(b.text("s1"), QStringLiteral("20"));
}

void TestUndo::notice_namesTheCommand_inACorner_forTwoSeconds()
{
    b.openShown("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    b.trigger("Act_A_inc");
    b.trigger("Action_undo");
    QVERIFY(b.shown("lbl_Undo"));
    QCOMPARE(b.text("lbl_Undo"), QStringLiteral("撤销：A+1分"));
    const QRect notice = b.label("lbl_Undo")->geometry();
    for (const char *name : {"s1", "s2", "p1", "p2", "P11", "P22", "term1", "term2"}) {
        QWidget *w = b.get<QWidget>(QLatin1String(name));
        // Positions are relative to a widget's own parent, so each is mapped to the window before
        // it is compared with the notice.
        const QRect onBoard(w->mapTo(b.window, QPoint()), w->size());
        QVERIFY2(!notice.intersects(onBoard), name);
    }
    auto *timer = b.window->findChild<QTimer *>(QStringLiteral("undoNotice"));
    // Checked before the interval is cut to 10 ms below, which spares the test the full wait.
    QCOMPARE(timer->interval(), 2000);
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    b.trigger("Action_undo");
    b.trigger("Action_redo");
    QCOMPARE(b.text("lbl_Undo"), QStringLiteral("重做：下一局"));
    timer->setInterval(10);
    timer->start();
    QTRY_VERIFY(!b.shown("lbl_Undo"));
}

void TestUndo::keys_ctrlZ_ctrlY_oncePerPress()
{
    b.openShown("[SYS]\nPauseSeconds=0\n");
    b.window->activateWindow();
    // Shortcuts reach only an active window, so the keys wait for it.
    QVERIFY(QTest::qWaitForWindowActive(b.window));
    b.trigger("Act_A_inc", 3);
    QTest::keyClick(b.window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(b.text("s1"), QStringLiteral("2"));
    // A held key: auto-repeated presses count nothing.
    QTest::simulateEvent(b.window, true, Qt::Key_Z, Qt::ControlModifier, QString(), true);
    // The action has auto-repeat off; had the repeat counted, this would read 1.
    QCOMPARE(b.text("s1"), QStringLiteral("2"));
    QTest::keyClick(b.window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(b.text("s1"), QStringLiteral("3"));
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
