/*
 * Qt Test cases that run the scoreboard with its real windows on two offscreen screens. A test
 * that needs the board makes its own BoardFixture, opens it from ini text, and then triggers
 * actions, clicks console buttons or sends keys. It reads the outcome from labels, the preview or
 * the match session, so no score carries over from one test to another. Dialogs and questions stay
 * open without blocking, which lets a test inspect and answer them in the next statement. The
 * court picture's table works on bare BoardState values and opens no window.
 */
#include "boardfixture.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "inprocesschild.h"
#include "network/remotelink.h"
#include "windows/untconsole.h"
#include "windows/untinfo.h"
#include "windows/untremote.h"
#include "windows/untset.h"
#include "windows/widgets/boardpreview.h"
#include "windows/widgets/courtpicture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// The board and the operator's console on a laptop (primary, 1366 × 768) with a TV beside it
// (1920 × 1080), from the offscreen platform's screen file.
class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls a slot named like a test with _data added before that test, then runs the test
    // once for each row it added. The slots run in the order declared here, not in the order they
    // are defined below.
    void placement_data();
    void placement();
    void buttons_runTheBoardsCommands();
    void buttons_greyedWhenTheCommandCannotRun();
    void history_clickUndoesBackToTheStep();
    void countdown_shownAndEnded();
    void dialogs_openOnTheConsolesScreen();
    void shortcuts_workFromTheConsole();
    void boardScreenChanged_movesTheWindows();
    void quit_closesTheConsoleWithoutAskingAgain();
    void notices_andErrors_onTheConsoleNotTheBoard();
    void phoneWaiting_askedOnTheConsole_enterThereAllows();
    void pointButtons_onTheHalfTheirSideIsDrawn();
    void matchLine_saysWhereTheMatchStands_data();
    void matchLine_saysWhereTheMatchStands();
    void phaseAndTime_gamePointGameOverMatchDecided();
    void shortcuts_workFromTheCountdownWindow();
    void idlePointer_hidesOnlyOverTheBoardsScreen();
    void deskOffer_shownWithItsButtons_acceptedOnceTheMatchIsDecided();
    void results_listedAndSavedAsCsv_withoutABroker();
    void cards_listedWithTheirMark_umpireButtonOpensItsMenu();
    void doubles_whoServesToWhom_followsTheRallies();
    void courtPicture_boxesAsThePlayersStand_data();
    void courtPicture_boxesAsThePlayersStand();
    void scoreSheet_savedAndPrinted_withoutStoppingTheMatch();

private:
    // The index relies on the order in which the screen file lists the screens. initTestCase
    // checks that there are two and that the first is the primary one.
    QScreen *laptop() const { return QGuiApplication::screens().at(0); }
    QScreen *tv() const { return QGuiApplication::screens().at(1); }
    // Console buttons are named after the action they run, so "Act_A_inc" finds "btn_Act_A_inc".
    // Tests can therefore use one name for both a click here and b.trigger.
    static QPushButton *button(const BoardFixture &b, const char *action)
    {
        return b.get<QPushButton>(QStringLiteral("btn_") + QLatin1String(action));
    }
};

// A failure in this slot makes Qt Test skip the other tests, so they can index both screens
// without checking the count again.
void TestConsole::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen(), laptop());
}

// BoardScreen counts screens from 1, while the two expected columns are list indexes from 0:
// BoardScreen=1 puts the board on index 0 and the console on index 1. A missing key, 0 and a
// number beyond the last screen all give the automatic choice, which is the screen that is not
// primary.
void TestConsole::placement_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("boardScreen");
    QTest::addColumn<int>("consoleScreen");
    QTest::newRow("automatic: board on the TV") << QByteArray() << 1 << 0;
    QTest::newRow("0: the same") << QByteArray("BoardScreen=0\n") << 1 << 0;
    QTest::newRow("1: board on the laptop") << QByteArray("BoardScreen=1\n") << 0 << 1;
    QTest::newRow("2: board on the TV") << QByteArray("BoardScreen=2\n") << 1 << 0;
    QTest::newRow("9: no such screen, automatic") << QByteArray("BoardScreen=9\n") << 1 << 0;
}

void TestConsole::placement()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, boardScreen);
    QFETCH(int, consoleScreen);
    BoardFixture b;
    // The empty setting of the first row leaves the section without a BoardScreen key, which is a
    // different case from BoardScreen=0.
    b.openShown("[SYS]\n" + setting);
    QScreen *board = QGuiApplication::screens().at(boardScreen);
    QScreen *console = QGuiApplication::screens().at(consoleScreen);
    QCOMPARE(b.window->geometry(), board->geometry());
    QVERIFY(b.window->isFullScreen());
    QVERIFY(b.app->console());
    QTRY_VERIFY(b.app->console()->isVisible());
    QCOMPARE(b.app->console()->screen(), console);
    // Only the centre has to lie on the expected screen, so this does not prove that the whole
    // console fits there.
    QVERIFY(console->geometry().contains(b.app->console()->geometry().center()));
}

void TestConsole::buttons_runTheBoardsCommands()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=林丹\n");
    auto *preview = b.get<BoardPreview>(QStringLiteral("preview"));
    for (const char *name : {"Act_A_inc", "Act_A_inc", "Act_B_inc", "Action_fqq", "Action_Swap"})
        button(b, name)->click();
    // s1 stays side A's score after the swap: two points for A and one for B read 2 and 1,
    // although the sides are now drawn the other way round.
    QCOMPARE(b.text("s1"), QStringLiteral("2"));
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    QVERIFY(b.shown("Light1")); // B won the rally, then the serve went to A
    // The copy on the console follows the board.
    QCOMPARE(preview->state().pointsA, 2);
    QCOMPARE(preview->state().pointsB, 1);
    QVERIFY(preview->state().swapped);
    QCOMPARE(preview->state().nameA, QStringLiteral("林丹"));
    // The reset asks first, on the console, as the board's key does.
    button(b, "Action_reset")->click();
    // The click returns with the question still open. Refusing it must leave 2:1 standing, and
    // only the second, accepted question clears the score.
    QVERIFY(b.question());
    QCOMPARE(b.question()->parentWidget(), b.app->console());
    QVERIFY(b.answer(false));
    QCOMPARE(b.text("s1"), QStringLiteral("2"));
    button(b, "Action_reset")->click();
    QVERIFY(b.answer(true));
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(preview->state().pointsA, 0);
}

void TestConsole::buttons_greyedWhenTheCommandCannotRun()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    // Gives one digit for each action in the order of the list, 1 for enabled. A new button
    // belongs at a known place in the list, because the expected strings below are read by
    // position.
    const auto enabled = [&b] {
        QString out;
        for (const char *name : {"Act_A_inc", "Act_B_inc", "Act_A_dec", "Act_B_dec", "Action_fqq",
                                 "Action_NextJu", "Action_Swap", "Action_reset", "Action_undo",
                                 "Action_redo", "Action_pause1", "Action_set", "Action_remote"})
            out += button(b, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    // At 0:0 the zeros are the two take-backs, the next game, undo and redo: there is no point to
    // remove, no finished game and no history.
    QCOMPARE(enabled(), QStringLiteral("1100101100111"));
    b.trigger("Act_A_inc", 21);
    b.endCountdown();
    // Game over: no point, no serve change; the next game, the take-back and undo can run.
    QCOMPARE(enabled(), QStringLiteral("0010011110111"));
    b.trigger("Action_undo");
    // The undo leaves 20:0 in play. Points and the serve change are possible again, the next game
    // is not, redo has become available, and B's take-back stays grey because B still has no
    // point.
    QCOMPARE(enabled(), QStringLiteral("1110101111111"));
}

void TestConsole::history_clickUndoesBackToTheStep()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=林丹\nname2=\n");
    // The list runs newest first, so after four steps row 0 is the last point at 2:1, row 1 the
    // swap, row 2 B's point at 1:1 and row 3 the first point. A side without a name is written
    // with its letter, as name2 is left empty here.
    auto *list = b.get<QListWidget>(QStringLiteral("lst_history"));
    b.trigger("Act_A_inc");
    b.trigger("Act_B_inc");
    b.trigger("Action_Swap");
    b.trigger("Act_A_inc");
    QCOMPARE(list->count(), 4);
    // Who, and the score after the step.
    QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("林丹 +1 → 2:1 ")),
             qPrintable(list->item(0)->text()));
    QVERIFY(list->item(2)->text().startsWith(QStringLiteral("B+1分 → 1:1 ")));
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("交换场地 ")));
    QVERIFY(list->item(3)->text().contains(QRegularExpression(QStringLiteral(" \\d\\d:\\d\\d$"))));
    // A click on the second step undoes it and everything after it.
    emit list->itemClicked(list->item(2));
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    QCOMPARE(list->count(), 1);
    b.trigger("Action_redo");
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    QCOMPARE(list->count(), 2);
    // Past the fifty steps shown, the newest is still on top.
    for (int i = 0; i < 27; ++i) {
        b.trigger("Act_A_inc");
        b.trigger("Act_B_inc");
    }
    QCOMPARE(list->count(), 50);
    QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("B+1分 → 28:28 ")),
             qPrintable(list->item(0)->text()));
}

void TestConsole::countdown_shownAndEnded()
{
    BoardFixture b;
    b.openShown("[SYS]\nPauseSeconds=60\n");
    auto *label = b.get<QLabel>(QStringLiteral("lbl_countdown"));
    auto *end = b.get<QPushButton>(QStringLiteral("btn_endCountdown"));
    // There is nothing to end before the interval starts, so the button is grey until then.
    QVERIFY(!end->isEnabled());
    // The eleventh point starts the interval, whose length is the PauseSeconds of the ini text.
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    // Over the board, on the board's screen: never over the console.
    QCOMPARE(b.countdown()->geometry(), tv()->geometry());
    QCOMPARE(label->text(), QStringLiteral("技术暂停 T：剩余 60 秒"));
    // One timer tick is called by hand, so the step from 60 to 59 needs no real second. The
    // console's label and the preview's state must both have followed by the time the call
    // returns.
    b.countdown()->Timer1Timer();
    QCOMPARE(label->text(), QStringLiteral("技术暂停 T：剩余 59 秒"));
    QCOMPARE(b.get<BoardPreview>(QStringLiteral("preview"))->state().countdown.seconds, 59);
    end->click();
    QVERIFY(!b.countdownShown());
    QCOMPARE(label->text(), QStringLiteral("无"));
}

void TestConsole::dialogs_openOnTheConsolesScreen()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    QWidget *console = b.app->console();
    b.trigger("Action_set");
    // value(0) gives a null pointer when no such window exists, so the check on the next line
    // fails cleanly where an index would run past the end.
    auto *dialog = b.all<Tfrm_set>().value(0);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), console);
    // The settings dialog has to fit the laptop's screen completely. The windows checked below
    // only need their centre there.
    QVERIFY(laptop()->geometry().contains(dialog->geometry()));
    dialog->reject();

    b.trigger("Action_remote");
    auto *remote = b.all<Tfrm_remote>().value(0);
    QVERIFY(remote && remote->isVisible());
    QVERIFY(laptop()->geometry().contains(remote->geometry().center()));
    remote->close_();

    b.trigger("Action_about");
    QVERIFY(laptop()->geometry().contains(b.window->aboutWindow()->geometry().center()));

    b.window->close(); // the quit question, too
    QVERIFY(b.question());
    QVERIFY(laptop()->geometry().contains(b.question()->geometry().center()));
    QVERIFY(b.answer(false));
}

void TestConsole::shortcuts_workFromTheConsole()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    QWidget *console = b.app->console();
    console->activateWindow();
    // Qt delivers shortcuts by the active window, so the console must really be active before the
    // keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(console));
    QTest::keyClick(console, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(console, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(console, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(b.text("s1"), QStringLiteral("1"));
    QCOMPARE(b.text("s2"), QStringLiteral("2"));
    // Ctrl+Z takes back the newest step, B's second point, so only s2 changes.
    QTest::keyClick(console, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(b.text("s2"), QStringLiteral("1"));

    // 保存为CSV… open: the match goes on from the console's keys, and a second click brings the
    // same dialog forward.
    auto *save = console->findChild<QPushButton *>(QStringLiteral("btn_saveResults"));
    QVERIFY(save);
    save->click();
    auto *dialog = console->findChild<QFileDialog *>(QStringLiteral("dlg_saveResults"));
    QVERIFY(dialog && dialog->isVisible());
    // A modal dialog would swallow the console's keys. With none active, the Ctrl+A below still
    // scores while the file dialog is open.
    QVERIFY(!QApplication::activeModalWidget());
    console->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(console));
    QTest::keyClick(console, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(b.text("s1"), QStringLiteral("2"));
    save->click();
    QCOMPARE(console->findChildren<QFileDialog *>().size(), 1);
    const QString csv = b.dir->filePath(QStringLiteral("今日.csv"));
    dialog->selectFile(csv);
    // accept() is protected in QFileDialog but public in QDialog. The cast makes it callable, and
    // since it is virtual the file dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
    // No match has been finished in this test, so the file is written even when there are no
    // results to list.
    QVERIFY(QFileInfo::exists(csv));
}

void TestConsole::boardScreenChanged_movesTheWindows()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    b.trigger("Act_A_inc", 3);
    b.trigger("Action_set");
    auto *dialog = b.all<Tfrm_set>().value(0);
    auto *screenChoice = dialog->findChild<QComboBox *>(QStringLiteral("cbb_screen"));
    QVERIFY(screenChoice);
    // One automatic entry comes before the two screens, so an entry's index equals the BoardScreen
    // number that is stored: index 1 is the laptop.
    QCOMPARE(screenChoice->count(), 3);
    QCOMPARE(screenChoice->itemText(1), QStringLiteral("大屏：1 LAPTOP 1366×768（主屏幕）"));
    QCOMPARE(screenChoice->itemText(2), QStringLiteral("大屏：2 TV 1920×1080"));
    screenChoice->setCurrentIndex(1);
    dialog->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
    // The settings are read again from the file. The default of -1 makes a missing key fail rather
    // than pass as some screen number.
    QCOMPARE(b.reread().readInteger(QStringLiteral("SYS"), QStringLiteral("BoardScreen"), -1), 1);
    QCOMPARE(b.window->geometry(), laptop()->geometry());
    QCOMPARE(b.app->console()->screen(), tv());
    // Nothing of the match moved with it.
    QCOMPARE(b.text("s1"), QStringLiteral("3"));
    // The three steps are the three points. Moving the windows must not become a step of its own,
    // or undo would run through it.
    QCOMPARE(b.window->session()->doneSteps(), size_t(3));
}

void TestConsole::quit_closesTheConsoleWithoutAskingAgain()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    Tfrm_console *console = b.app->console();
    // Alt+F4 on the console: the quit question; 取消 keeps both windows.
    QVERIFY(!console->close());
    QVERIFY(b.question());
    QVERIFY(b.answer(false));
    QVERIFY(console->isVisible() && b.window->isVisible());
    // 确定: Qt ends the program by closing every window, and none may ask again.
    QVERIFY(!console->close());
    QVERIFY(b.answer(true));
    // Once the question is accepted both windows close at the first request, in either window's
    // turn, and no new question appears.
    QVERIFY(console->close());
    QVERIFY(b.window->close());
    QVERIFY(!b.question());
}

void TestConsole::phoneWaiting_askedOnTheConsole_enterThereAllows()
{
    // A laptop and a TV: the operator reads the phone's question on the console and answers
    // there; the hall's screen shows nothing of it.
    InProcessRemotes remotes;
    remotes.on();
    BoardFixture b;
    b.openShown("[SYS]\nRemotePort=" + freePort() + "\n");
    RemoteLink *link = b.app->remoteLink();
    QVERIFY(link);
    QTRY_VERIFY(link->isListening());
    // The remote reports a phone that wants to pair. The link keeps the "from" text as the waiting
    // phone, and the answer ends the wait by emptying it.
    remotes.last()->say({{QStringLiteral("pairing"),
                          QJsonObject{{QStringLiteral("id"), 7},
                                      {QStringLiteral("from"), QStringLiteral("192.168.1.23")}}}});
    QTRY_COMPARE(link->waitingPhone(), QStringLiteral("192.168.1.23"));
    auto *notices = b.get<QListWidget>(QStringLiteral("lst_notices"));
    QVERIFY(notices->item(0)->text().contains(
        QStringLiteral("手机（192.168.1.23）请求控制记分牌：Enter 允许，Esc 拒绝")));
    QVERIFY(!b.shown("lbl_Phone"));
    Tfrm_console *console = b.app->console();
    console->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(console));
    QTest::keyClick(console, Qt::Key_Return);
    QVERIFY(link->waitingPhone().isEmpty());
    // Allowing is possible only while a phone waits, so the action goes grey again once Enter has
    // answered.
    QVERIFY(!b.action("Action_allowPhone")->isEnabled());
}

void TestConsole::notices_andErrors_onTheConsoleNotTheBoard()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    // New notices go in at row 0, so row 0 is the latest one. The tests compare the end of the
    // text because the message is not at the start of the row.
    auto *notices = b.get<QListWidget>(QStringLiteral("lst_notices"));
    b.trigger("Act_A_inc");
    b.trigger("Action_undo");
    QVERIFY(!b.shown("lbl_Undo"));
    QCOMPARE(notices->count(), 1);
    QVERIFY(notices->item(0)->text().endsWith(QStringLiteral("撤销：A+1分")));
    b.trigger("Act_A_inc");
    b.trigger("Action_set");
    auto *dialog = b.all<Tfrm_set>().value(0);
    // The match has begun with A's point, so the new points format is only announced and waits for
    // a reset. The game below still goes to 21.
    dialog->findChild<QComboBox *>(QStringLiteral("cbb_points"))->setCurrentIndex(1);
    dialog->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
    QVERIFY(!b.shown("lbl_Undo"));
    QVERIFY(notices->item(0)->text().endsWith(QStringLiteral("分制将在重置后生效")));
    QCOMPARE(notices->count(), 2); // newest first, the older kept
    // A failed save: on the console, not on the hall's screen.
    QFile::remove(b.path());
    QVERIFY(QDir().mkdir(b.path()));
    // A already has one point, so 20 more reach 21 and end the game. The next game then triggers
    // the save that fails.
    b.trigger("Act_A_inc", 20);
    b.endCountdown();
    b.trigger("Action_NextJu");
    // The two names differ only in the case of one letter: lbl_SaveError is the board's label and
    // must stay hidden, lbl_saveError is the console's and must show.
    QVERIFY(!b.shown("lbl_SaveError"));
    QVERIFY(b.shown("lbl_saveError"));
    QVERIFY(b.get<QLabel>(QStringLiteral("lbl_saveError"))
                ->text()
                .startsWith(QStringLiteral("未能保存")));
}

void TestConsole::pointButtons_onTheHalfTheirSideIsDrawn()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\n");
    // No name is given, so this takes the first grid layout found in the console. Another grid
    // placed ahead of it would shift what the columns mean.
    auto *grid = b.app->console()->findChild<QGridLayout *>();
    // Row 0 holds the point buttons: columns 0 and 1 are +1 and -1 of the side drawn on the left,
    // and column 4 is +1 of the side on the right. The column asked for must hold an item, since
    // an empty cell gives a null pointer.
    const auto at = [grid](int column) {
        return qobject_cast<QPushButton *>(grid->itemAtPosition(0, column)->widget());
    };
    QCOMPARE(at(0), button(b, "Act_A_inc"));
    QCOMPARE(at(4), button(b, "Act_B_inc"));
    QVERIFY(at(0)->text().startsWith(QStringLiteral("石宇奇 +1")));
    QVERIFY(at(1)->text().startsWith(QStringLiteral("石宇奇 -1")));
    b.trigger("Action_Swap");
    // Side B drawn on the left: its buttons stand there, and the left +1 scores for B.
    QCOMPARE(at(0), button(b, "Act_B_inc"));
    QCOMPARE(at(1), button(b, "Act_B_dec"));
    QCOMPARE(at(4), button(b, "Act_A_inc"));
    QVERIFY(at(0)->text().startsWith(QStringLiteral("安赛龙 +1")));
    // The click goes to whatever button stands at the left. B's point in the session shows that
    // the button moved with its command, and not just its text.
    at(0)->click();
    QCOMPARE(b.window->session()->state().pointsB, 1);
}

void TestConsole::matchLine_saysWhereTheMatchStands_data()
{
    // A step is an action name, with "*n" to repeat it n times. Two words are not actions: "end"
    // only closes the countdown, and "yes" accepts the open question.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("countdown");
    const QString a21 = QStringLiteral("Act_A_inc*21");
    QTest::newRow("in play") << QStringList{QStringLiteral("Act_A_inc*3")}
                             << QStringLiteral("第1局 · 21分制") << QStringLiteral("无");
    // B's 18 points come after A has won the game and do not count, so the line still says 21:0.
    QTest::newRow("game over") << QStringList{QStringLiteral("Act_A_inc*21"),
                                              QStringLiteral("Act_B_inc*18")}
                               << QStringLiteral("本局结束 21:0，按 下一局")
                               << QStringLiteral("无");
    QTest::newRow("the match decided")
        << QStringList{a21, QStringLiteral("Action_NextJu"), a21, QStringLiteral("Action_NextJu")}
        << QStringLiteral("比赛结束 石宇奇 2:0") << QStringLiteral("无");
    // A and B win a game each, and A's eleventh point in the third starts an interval that also
    // calls for a change of ends. That adds a second line to the countdown text.
    QTest::newRow("the deciding game's interval")
        << QStringList{a21, QStringLiteral("Action_NextJu"), QStringLiteral("Act_B_inc*21"),
                       QStringLiteral("Action_NextJu"), QStringLiteral("Act_A_inc*11")}
        << QStringLiteral("第3局 · 21分制") << QStringLiteral("技术暂停 T：剩余 60 秒\n交换场地");
    // The eleventh point opens the interval, "end" closes it, and the time-out starts afterwards.
    // A time-out counts up from 0:00 where an interval counts down.
    QTest::newRow("a time-out after an interval ended early")
        << QStringList{QStringLiteral("Act_A_inc*11"), QStringLiteral("end"),
                       QStringLiteral("Action_pause1")}
        << QStringLiteral("第1局 · 21分制") << QStringLiteral("暂停：已 0:00");
    QTest::newRow("retired") << QStringList{QStringLiteral("Act_A_inc*3"),
                                            QStringLiteral("Action_retired_B"),
                                            QStringLiteral("yes")}
                             << QStringLiteral("比赛结束 安赛龙 退赛，石宇奇 胜")
                             << QStringLiteral("无");
    QTest::newRow("not played") << QStringList{QStringLiteral("Action_noMatch"),
                                               QStringLiteral("yes")}
                                << QStringLiteral("比赛结束 未赛") << QStringLiteral("无");
}

void TestConsole::matchLine_saysWhereTheMatchStands()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, line);
    QFETCH(QString, countdown);
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\nPauseSeconds=60\nRestSeconds=120\n");
    for (const QString &step : steps) {
        // The countdown left by the previous step is closed before the next one, so intervals and
        // rests do not pile up. Nothing follows the last step, so its countdown is still there for
        // the final check.
        b.endCountdown();
        if (step == QLatin1String("end"))
            continue;
        if (step == QLatin1String("yes")) { // the card or ending asked first
            QVERIFY(b.answer(true));
            continue;
        }
        // "Act_A_inc*21" splits into the action and 21; a step without a star has one part and
        // runs once.
        const QStringList parts = step.split(u'*');
        b.trigger(parts.at(0), parts.size() > 1 ? parts.at(1).toInt() : 1);
    }
    const QString text = b.get<QLabel>(QStringLiteral("lbl_match"))->text();
    // The newline in front makes the expected text match the whole last line of the label. The
    // lines above it are not compared.
    QVERIFY2(text.endsWith(u'\n' + line), qPrintable(text));
    QCOMPARE(b.get<QLabel>(QStringLiteral("lbl_countdown"))->text(), countdown);
}

void TestConsole::phaseAndTime_gamePointGameOverMatchDecided()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\nPauseSeconds=0\nRestSeconds=0\n");
    qint64 now = 1'800'000'000'000;
    // The session reads the time through a reference to now, so raising now moves the match clock
    // without waiting. Zero lengths for the pause and the rest keep countdowns out of this test.
    b.window->session()->setClock([&now] { return now; });
    auto phase = [&b] { return b.get<QLabel>(QStringLiteral("lbl_phase"))->text(); };
    auto time = [&b] { return b.get<QLabel>(QStringLiteral("lbl_time"))->text(); };
    QCOMPARE(time(), QStringLiteral("用时 —"));
    // B's 18 points come first, so A's twentieth makes 20:18 with A one point from the game. A won
    // the last rally and serves, from the right because 20 is even.
    b.trigger("Act_B_inc", 18);
    b.trigger("Act_A_inc", 20);
    // 23 × 60,000 + 41,000 ms is 23:41. The phase is right at once, but the time label follows on
    // its own refresh, so it is polled.
    now += 23 * 60'000 + 41'000;
    QCOMPARE(phase(), QStringLiteral("局点 石宇奇 · 右区发球 石宇奇"));
    QTRY_COMPARE(time(), QStringLiteral("用时 23:41")); // the clock runs between points
    b.trigger("Act_A_inc");
    QCOMPARE(phase(), QString()); // game over: the match line says it
    b.trigger("Action_NextJu");
    b.trigger("Act_A_inc", 20);
    // At 20:0 with one game already won, the same lead is match point and no longer game point.
    QCOMPARE(phase(), QStringLiteral("赛点 石宇奇 · 右区发球 石宇奇"));
    now += 10 * 60'000;
    b.trigger("Act_A_inc");
    b.trigger("Action_NextJu");
    QVERIFY(b.get<QLabel>(QStringLiteral("lbl_match"))
                ->text()
                .endsWith(QStringLiteral("比赛结束 石宇奇 2:0")));
    // The second game took the ten minutes added above, so the total is 23:41 + 10:00 = 33:41.
    QCOMPARE(time(), QStringLiteral("用时 33:41　第1局 23:41　第2局 10:00"));
    now += 3'600'000;
    // The clock is an hour ahead by now. Waiting a little over a second gives a label that still
    // ran the chance to show it.
    QTest::qWait(1100);
    QCOMPARE(time(), QStringLiteral("用时 33:41　第1局 23:41　第2局 10:00")); // stopped
}

void TestConsole::shortcuts_workFromTheCountdownWindow()
{
    BoardFixture b;
    b.openShown("[SYS]\nPauseSeconds=60\n");
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    // A screen gone, a window manager's whim: the countdown has the keyboard.
    b.countdown()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(b.countdown()));
    // Ctrl+B and Ctrl+2 both score for B, so two different keys bring s2 to 2.
    QTest::keyClick(b.countdown(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(b.countdown(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(b.text("s2"), QStringLiteral("2"));
}

void TestConsole::idlePointer_hidesOnlyOverTheBoardsScreen()
{
    BoardFixture b;
    b.openShown("[SYS]\n");
    auto *idle = b.window->findChild<QTimer *>(QStringLiteral("pointerIdle"));
    QVERIFY(idle);
    // The short interval replaces the real idle time. The timer is started by hand after the
    // pointer is placed, so what counts is where the pointer rests when it fires.
    idle->setInterval(10);
    // Resting over the console: the operator's pointer stays.
    QCursor::setPos(laptop()->geometry().center());
    idle->start();
    // 100 ms is ten times the interval, so the timer has fired and the missing override cursor is
    // a decision, not a delay.
    QTest::qWait(100);
    QVERIFY(!QGuiApplication::overrideCursor());
    // Resting over the board: hidden from the hall.
    QCursor::setPos(tv()->geometry().center());
    idle->start();
    QTRY_VERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
}

void TestConsole::cards_listedWithTheirMark_umpireButtonOpensItsMenu()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=阿斯特鲁普/拉斯穆森\n");
    // The same menu object serves the board and the console's button, so the two cannot offer
    // different commands.
    QCOMPARE(button(b, "Action_umpire")->menu(), b.get<QMenu>(QStringLiteral("UmpireMenu")));
    auto *cards = b.get<QLabel>(QStringLiteral("lbl_cards"));
    QVERIFY(cards->isHidden());
    // B2 is the second name after the slash in name2. A1 further down is the whole of name1, which
    // has no slash.
    b.trigger(QStringLiteral("Action_warning_B2"));
    QCOMPARE(b.question()->text(), QStringLiteral("确认 拉斯穆森 警告？"));
    QVERIFY(b.answer(true));
    b.trigger(QStringLiteral("Act_A_inc"));
    b.trigger(QStringLiteral("Action_fault_A1"));
    QVERIFY(b.answer(true));
    QVERIFY(!cards->isHidden());
    // Cards are listed oldest first with the score at which they were given: the warning at 0:0,
    // the fault at 1:0 before its own point is added. Undoing the fault takes its line away.
    QCOMPARE(cards->text(),
             QStringLiteral("<span style=\"color:#f0c000\">■</span> 拉斯穆森 警告（第1局 0:0）<br>"
                            "<span style=\"color:#d00000\">■</span> 石宇奇 违例（第1局 1:0）"));
    QCOMPARE(b.window->session()->state().pointsB, 1); // the fault's point
    b.trigger(QStringLiteral("Action_undo"));
    QVERIFY(!cards->text().contains(QStringLiteral("违例")));
}

namespace {

// The court picture's boxes, left half top and bottom then right half top and bottom: the player
// standing there, S for the server and R for the receiver, "-" for an empty box.
QString boxesText(const BoardState &s)
{
    QStringList out;
    // A player with neither mark appears by code alone, as between games. "A2 A1S B1R B2" reads:
    // A2 top left, A1 serving bottom left, B1 receiving top right, B2 bottom right.
    for (const CourtPicture::Box &box : CourtPicture::boxes(s))
        out << (box.player.isEmpty() ? QStringLiteral("-") : box.player) +
                   (box.server     ? QStringLiteral("S")
                    : box.receiver ? QStringLiteral("R")
                                   : QString());
    return out.join(u' ');
}

} // namespace

void TestConsole::doubles_whoServesToWhom_followsTheRallies()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=梁伟铿/王昶\nname2=阿斯特鲁普/拉斯穆森\n");
    auto phase = [&b] { return b.get<QLabel>(QStringLiteral("lbl_phase"))->text(); };
    // A on the left half: its right-hand court is the bottom box, B's the top one.
    auto court = [&b] {
        auto *picture = b.get<CourtPicture>(QStringLiteral("court"));
        // isVisibleTo asks whether the picture is shown within its window, whatever the window's
        // own state. The boxes are worked out from the session's state and not read from the
        // widget.
        return picture->isVisibleTo(picture->window()) ? boxesText(b.window->session()->state())
                                                       : QStringLiteral("hidden");
    };
    QCOMPARE(phase(), QStringLiteral("发球：梁伟铿（右区）→ 接发球：阿斯特鲁普"));
    QCOMPARE(court(), QStringLiteral("A2 A1S B1R B2"));
    // The picture takes its own lines in the side column: nothing under it is drawn over it.
    auto *column = b.get<CourtPicture>(QStringLiteral("court"))->parentWidget();
    QTRY_VERIFY(column->isVisible());
    // Starting at -1 lets the first widget sit at y = 0. Each shown widget must then begin below
    // the bottom of the one before it and have at least its minimum height, so overlap and
    // squeezing both fail.
    int bottom = -1;
    for (int i = 0; i < column->layout()->count(); ++i) {
        QWidget *w = column->layout()->itemAt(i)->widget();
        // Layout items that hold no widget return null here, and hidden widgets take no room, so
        // both are passed over.
        if (!w || w->isHidden())
            continue;
        QVERIFY2(w->y() > bottom && w->height() >= w->minimumSizeHint().height(),
                 qPrintable(w->objectName()));
        bottom = w->geometry().bottom();
    }
    b.trigger(QStringLiteral("Act_A_inc")); // the server's side wins: he crosses
    QCOMPARE(phase(), QStringLiteral("发球：梁伟铿（左区）→ 接发球：拉斯穆森"));
    // At 1:0 the score is odd and A1 serves from the left, having changed courts with A2. B's pair
    // stays put, so the diagonal now meets B2.
    QCOMPARE(court(), QStringLiteral("A1S A2 B1 B2R"));
    b.trigger(QStringLiteral("Act_B_inc")); // the serve passes to the pair on the left
    QCOMPARE(phase(), QStringLiteral("发球：拉斯穆森（左区）→ 接发球：梁伟铿"));
    // At 1:1 B serves with an odd score, so from the left, where B2 already stands. Nobody moves
    // when the serve changes sides.
    QCOMPARE(court(), QStringLiteral("A1R A2 B1 B2S"));
    b.trigger(QStringLiteral("Action_server_B1")); // the umpire's correction, from the menu
    QCOMPARE(phase(), QStringLiteral("发球：阿斯特鲁普（左区）→ 接发球：梁伟铿"));
    // The score still calls for the left court, so B1 and B2 change places to make B1 the server.
    // A1 stays the receiver.
    QCOMPARE(court(), QStringLiteral("A1R A2 B2 B1S"));
    QCOMPARE(b.window->session()->state().pointsB, 1); // never the score
    b.trigger(QStringLiteral("Action_undo"));
    QCOMPARE(court(), QStringLiteral("A1R A2 B1 B2S"));
}

void TestConsole::courtPicture_boxesAsThePlayersStand_data()
{
    QTest::addColumn<BoardState>("state");
    QTest::addColumn<QString>("boxes");
    // A default BoardState has A serving from the right. On the left half the right-hand court is
    // the bottom box and on the right half the top one, so A1 and B1 stand diagonally and two
    // boxes stay empty.
    BoardState singles; // A serves at 0 : 0, drawn on the left
    QTest::newRow("singles, even: both in their right courts") << singles << "- A1S B1R -";
    BoardState odd = singles;
    odd.pointsA = 1;
    odd.serviceCourt = QStringLiteral("left");
    QTest::newRow("singles, odd: both in their left courts") << odd << "A1S - - B1R";
    BoardState swapped = singles;
    swapped.swapped = true;
    QTest::newRow("ends changed: B on the left half") << swapped << "- B1R A1S -";
    BoardState over = singles;
    // Outside play the players keep their boxes, but neither is marked as server or receiver.
    over.phase = QStringLiteral("gameOver");
    QTest::newRow("between games: nobody marked") << over << "- A1 B1 -";
    // rightA and rightB name who stands in each side's right-hand court, and the partner fills the
    // other box. With the ends changed B is on the left half: B1 at the bottom with B2 above, and
    // A2 at the top of the right half with A1 below.
    BoardState doubles;
    doubles.rightA = QStringLiteral("A2");
    doubles.rightB = QStringLiteral("B1");
    doubles.serveA = false;
    doubles.server = QStringLiteral("B1");
    doubles.receiver = QStringLiteral("A2");
    doubles.swapped = true;
    QTest::newRow("doubles, B serving from the right, ends changed") << doubles << "B2 B1S A2R A1";
}

void TestConsole::courtPicture_boxesAsThePlayersStand()
{
    QFETCH(BoardState, state);
    QFETCH(QString, boxes);
    QCOMPARE(boxesText(state), boxes);
}

void TestConsole::scoreSheet_savedAndPrinted_withoutStoppingTheMatch()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\nRestSeconds=0\n");
    // A wins both games, so the second next-game step decides the match 2:0 and the sheet covers a
    // complete match.
    for (const char *side : {"Act_A_inc", "Act_A_inc"}) {
        b.trigger(QLatin1String(side), 21);
        b.trigger(QStringLiteral("Action_NextJu"));
    }
    // 记分表…: where to save it asked modelessly; the PDF written there.
    b.get<QPushButton>(QStringLiteral("btn_sheet"))->click();
    auto *save = b.app->console()->findChild<QFileDialog *>(QStringLiteral("dlg_saveResults"));
    QVERIFY(save);
    const QString pdf = b.dir->filePath(QStringLiteral("记分表.pdf"));
    // The dialog's signal is emitted with the path, as if a file had been chosen. The file must be
    // written when the emit returns, since it is opened right after.
    emit save->fileSelected(pdf);
    save->close();
    QFile saved(pdf);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes, so an empty or failed file does not pass.
    QVERIFY(saved.read(5) == "%PDF-");
    // 打印记分表…: the printer asked for without a loop of its own; the sheet goes to it.
    b.get<QPushButton>(QStringLiteral("btn_printSheet"))->click();
    auto *print = b.app->console()->findChild<QPrintDialog *>(QStringLiteral("dlg_printSheet"));
    QVERIFY(print);
    // A dialog modal only to its own window passes. Application modality is refused, because it
    // would block the board's window as well.
    QVERIFY(!print->isModal() || print->windowModality() != Qt::ApplicationModal);
    // The reset question has to open and be answered while the print dialog waits. It is refused
    // so that the match is still there to print.
    b.trigger(QStringLiteral("Action_reset")); // the board still takes its keys meanwhile
    QVERIFY(b.answer(false));
    const QString printed = b.dir->filePath(QStringLiteral("printed.pdf"));
    // No printer here: the dialog's own "print to file" line, as the operator would fill it.
    auto *file = print->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(file);
    file->setText(printed);
    print->accept();
    // The expression is evaluated again at each poll with a new QFileInfo, so the size is never a
    // cached one while the file is still being written.
    QTRY_VERIFY(QFileInfo(printed).size() > 1000);
}

// Defines main() with a QApplication, as the windows need. Slots defined after it run like the
// others, because Qt Test finds them through the class's meta-object.
QTEST_MAIN(TestConsole)
void TestConsole::deskOffer_shownWithItsButtons_acceptedOnceTheMatchIsDecided()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=甲\n");
    MatchSession *session = b.app->session();
    Tfrm_console *console = b.app->console();
    QVERIFY(console);
    auto *box = console->findChild<QWidget *>(QStringLiteral("box_offer"));
    auto *accept = console->findChild<QPushButton *>(QStringLiteral("btn_accept"));
    auto *wait = console->findChild<QLabel *>(QStringLiteral("lbl_offerWait"));
    QVERIFY(box && accept && wait);
    QVERIFY(box->isHidden());
    QVERIFY(accept->text().contains(QStringLiteral("Ctrl+Alt+M")));

    b.trigger(QStringLiteral("Act_A_inc"));
    // The offer is handed over as the raw UTF-8 JSON, so no connection is needed. The match stands
    // at 1:0, so the offer is shown but cannot be accepted yet.
    b.app->desk()->receive(
        QStringLiteral(R"({"seq": 1, "id": "XD-F", "num": "9", "event": "混合双打",
        "round": "决赛", "format": 21, "A": {"team": "中国队", "players": ["郑思维", "黄雅琼"]},
        "B": {"team": "韩国队", "players": ["徐承宰", "蔡侑玎"]}})")
            .toUtf8());
    QVERIFY(!box->isHidden());
    QCOMPARE(console->findChild<QLabel *>(QStringLiteral("lbl_offer"))->text(),
             QStringLiteral("下一场 #9 混合双打 决赛：郑思维/黄雅琼 对 徐承宰/蔡侑玎"));
    // A match in play: the button waits, the key says why.
    QVERIFY(!wait->isHidden());
    QVERIFY(!accept->isEnabled());
    // The key works although the button is grey: it changes nothing in the match and puts the
    // reason in the notices. mid(9) drops the nine characters in front of the message.
    QTest::keyClick(console, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(session->settings().name1, QStringLiteral("甲"));
    QCOMPARE(
        console->findChild<QListWidget *>(QStringLiteral("lst_notices"))->item(0)->text().mid(9),
        QStringLiteral("比赛进行中，本场结束后可接受"));

    // The match decided: one click.
    b.trigger(QStringLiteral("Act_A_inc"), 20);
    b.trigger(QStringLiteral("Action_NextJu"));
    b.endCountdown();
    b.trigger(QStringLiteral("Act_A_inc"), 21);
    b.trigger(QStringLiteral("Action_NextJu"));
    QVERIFY(wait->isHidden());
    QVERIFY(accept->isEnabled());
    // An offer waiting, a result listed, notices shown: the console still fits the laptop, its
    // command buttons on the screen.
    QCOMPARE(console->findChild<QListWidget *>(QStringLiteral("lst_results"))->count(), 1);
    // The layout may need some event loop turns to settle after the new rows, so the height is
    // polled.
    QTRY_VERIFY(console->height() <= console->screen()->availableGeometry().height());
    for (const char *name : {"btn_Action_NextJu", "btn_Action_undo", "btn_Action_reset",
                             "btn_Action_pause1", "btn_Action_set", "btn_Action_remote"}) {
        auto *button = console->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible(), name);
        // The button's lower edge is translated into the console's coordinates, so a button pushed
        // out below the window fails even though it counts as visible.
        QVERIFY2(button->mapTo(console, QPoint(0, button->height())).y() <= console->height(),
                 name);
    }
    accept->click();
    QVERIFY(box->isHidden());
    // The offer's two players are joined with a slash into one name, which is how a doubles pair
    // is written elsewhere. Accepting also starts over at game 1.
    QCOMPARE(session->settings().name1, QStringLiteral("郑思维/黄雅琼"));
    QCOMPARE(b.text(QStringLiteral("p1")), QStringLiteral("郑思维/黄雅琼"));
    QCOMPARE(session->state().game, 1);
}

void TestConsole::results_listedAndSavedAsCsv_withoutABroker()
{
    BoardFixture b;
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\nRestSeconds=0\n");
    auto *list = b.app->console()->findChild<QListWidget *>(QStringLiteral("lst_results"));
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    // A, B and A win a game each, so the third next-game step decides the match 2:1 and records
    // it. A result appears only then.
    for (const char *side : {"Act_A_inc", "Act_B_inc", "Act_A_inc"}) {
        b.trigger(QLatin1String(side), 21);
        b.trigger(QStringLiteral("Action_NextJu"));
    }
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->item(0)->text().startsWith(
                 QStringLiteral("石宇奇 2:1 安赛龙　21-0 0-21 21-0　用时 ")),
             qPrintable(list->item(0)->text()));
    // Undone: gone from the day's list; recorded again: back, once.
    b.trigger(QStringLiteral("Action_undo"));
    QCOMPARE(list->count(), 0);
    b.trigger(QStringLiteral("Action_redo"));
    QCOMPARE(list->count(), 1);

    const QString csv = b.dir->filePath(QStringLiteral("成绩.csv"));
    QVERIFY(b.app->console()->saveResults(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding. They are cut off before the text is split.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    // After the names come the games as pairs of points, A's first: 21,0 then 0,21 then 21,0.
    QVERIFY2(rows[1].contains(
                 QStringLiteral(",参赛队1,石宇奇,参赛队2,安赛龙,21,0,0,21,21,0,,0,石宇奇,1,")),
             qPrintable(rows[1]));
}

#include "tst_console.moc"
