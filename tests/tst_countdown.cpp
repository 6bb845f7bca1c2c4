/*
 * Drives a whole board through its actions and checks the countdown it puts up: when the window
 * appears, its letter and seconds, and what ends it. Each test opens a board on its own settings
 * text, triggers actions or points, then reads the countdown from three places: the window's
 * labels, the session's timer and the session's state. Ticks are made by calling the window's tick
 * method, so a test need not wait for real seconds. The about window is checked here too.
 */
#include "boardfixture.h"

#include "windows/untinfo.h"
#include <QDialog>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include "windows/unttimer.h"
#include <QWindow>

#include <QClipboard>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

// Qt Test runs the private slots as tests, except init() and those ending in _data, which supply
// the rows for the test of the same name.
class TestCountdown : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no board, settings or countdown carries over
    // from the one before.
    void init() { b = BoardFixture(); }

    void rest_countsDownAndHides_neverShowsZero();
    void techPause_showsT_clickEndsAtOnce();
    void timeOut_beforeAnyCountdown_showsDesignTextWithoutCounting();
    void lengthZeroOrBelow_showsNoWindow_data();
    void lengthZeroOrBelow_showsNoWindow();
    void showWhileVisible_leavesCountAlone();
    void appearance_readOnceAtCreation();
    void about_titleGuideAndContact();
    void techPause_duringRest_replacesIt();
    void interval_changeOfEnds_onlyInTheDecidingGame_data();
    void interval_changeOfEnds_onlyInTheDecidingGame();
    void ending_endsTheCountdown_data();
    void ending_endsTheCountdown();

private:
    // Null until the first countdown creates the window; seconds() and letter() dereference it, so
    // call them only once it exists.
    Tfrm_timer *timerWindow() const { return b.window->findChild<Tfrm_timer *>(); }
    QString seconds() const { return timerWindow()->findChild<Label *>("timer")->text(); }
    QString letter() const { return timerWindow()->findChild<Label *>("lbl_rest")->text(); }
    // Asks the session's timer, not the window: a hidden window with a timer still running would
    // otherwise go unnoticed.
    bool counting() const { return b.window->session()->findChild<QTimer *>("Timer1")->isActive(); }
    BoardFixture b;
};

void TestCountdown::rest_countsDownAndHides_neverShowsZero()
{
    b.open("[SYS]\nRestSeconds=5\n");
    QVERIFY(!timerWindow()); // created on first use
    b.trigger("Act_A_inc", 21);
    QCOMPARE(timerWindow()->isVisible(), true); // the pause at 11
    // Dismisses the pause so that the window seen next is the rest's.
    timerWindow()->timerClick();
    b.trigger("Action_NextJu");

    Tfrm_timer *w = timerWindow();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("计时"));
    QCOMPARE(letter(), QStringLiteral("R"));
    QVERIFY(counting());
    // The first reading is taken before any tick. Ticks 1 to 4 add 4, 3, 2, 1; tick 5 hides the
    // window and adds nothing, so a shown 0 would appear as an extra entry.
    QStringList shown{seconds()};
    for (int tick = 1; tick <= 5; ++tick) {
        QVERIFY(w->isVisible());
        w->Timer1Timer();
        if (w->isVisible())
            shown.append(seconds());
    }
    QCOMPARE(shown, (QStringList{"5", "4", "3", "2", "1"}));
    QVERIFY(!w->isVisible());
    QVERIFY(!counting());
    // The window is hidden, not destroyed: the same object serves the next countdown.
    QCOMPARE(timerWindow(), w);
}

void TestCountdown::techPause_showsT_clickEndsAtOnce()
{
    b.openShown("[SYS]\nPauseSeconds=45\n");
    b.trigger("Act_B_inc", 11);
    QVERIFY(timerWindow()->isVisible());
    QCOMPARE(letter(), QStringLiteral("T"));
    QCOMPARE(seconds(), QStringLiteral("45"));
    QVERIFY(counting());
    // In front of the full-screen board under a window manager: a full-screen window transient
    // for the board (Qt marks dialogs only), neither modal nor taking the keyboard.
    QVERIFY(timerWindow()->findChild<Label *>("lbl_ends")->isHidden()); // not the deciding game
    QCOMPARE(timerWindow()->windowType(), Qt::Dialog);
    // Tested as a bit, since window states are flags and others may be set beside it.
    QVERIFY(timerWindow()->windowState() & Qt::WindowFullScreen);
    QVERIFY(!timerWindow()->isModal());
    QCOMPARE(timerWindow()->windowHandle()->transientParent(), b.window->windowHandle());
    QVERIFY(b.window->isActiveWindow());
    // Even when the click gave the countdown the keyboard, the board has it back afterwards.
    timerWindow()->activateWindow();
    // Without this wait the board might never have lost the keyboard, and the last check would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(timerWindow()));
    QTest::mouseClick(timerWindow()->findChild<Label *>("timer"), Qt::LeftButton);
    QVERIFY(!timerWindow()->isVisible());
    QVERIFY(!counting());
    QVERIFY(QTest::qWaitForWindowActive(b.window));
}

void TestCountdown::timeOut_beforeAnyCountdown_showsDesignTextWithoutCounting()
{
    b.openShown();
    b.window->activateWindow();
    // Shortcuts are matched in the active window, so the key press must wait for the board to be
    // active.
    QVERIFY(QTest::qWaitForWindowActive(b.window));
    QTest::keyClick(b.window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(timerWindow());
    QVERIFY(timerWindow()->isVisible());
    QCOMPARE(letter(), QStringLiteral("R"));
    // The settings give no length and no countdown has run, so these are the labels' initial
    // texts.
    QCOMPARE(seconds(), QStringLiteral("60"));
    QVERIFY(!counting());
    timerWindow()->timerClick();
    QVERIFY(!timerWindow()->isVisible());
}

void TestCountdown::lengthZeroOrBelow_showsNoWindow_data()
{
    QTest::addColumn<QByteArray>("ini");
    // Each row sets both lengths, as the test passes through the pause at 11 and the rest after
    // the game.
    QTest::newRow("pause 0") << QByteArray("[SYS]\nPauseSeconds=0\nRestSeconds=0\n");
    QTest::newRow("pause -5") << QByteArray("[SYS]\nPauseSeconds=-5\nRestSeconds=-5\n");
}

void TestCountdown::lengthZeroOrBelow_showsNoWindow()
{
    QFETCH(QByteArray, ini);
    b.open(ini);
    b.trigger("Act_A_inc", 11);
    // Either outcome will do, never created or created and hidden; the null test must come first.
    QVERIFY(!timerWindow() || !timerWindow()->isVisible());
    b.trigger("Act_A_inc", 10);
    b.trigger("Action_NextJu");
    // 11 + 10 points make the 21 shown as the first game's score, so the missing window isn't due
    // to a game that never ended.
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QVERIFY(!timerWindow() || !timerWindow()->isVisible());
}

void TestCountdown::showWhileVisible_leavesCountAlone()
{
    b.open("[SYS]\nPauseSeconds=30\n");
    b.trigger("Act_A_inc", 11);
    // Two ticks take 30 to 28; a restart by the action below would show 30 again.
    timerWindow()->Timer1Timer();
    timerWindow()->Timer1Timer();
    QCOMPARE(seconds(), QStringLiteral("28"));
    b.trigger("Action_pause1");
    QCOMPARE(seconds(), QStringLiteral("28"));
    QVERIFY(counting());
}

void TestCountdown::appearance_readOnceAtCreation()
{
    // Colours are signed 32-bit ARGB values: -16777216 is 0xFF000000, black, and -256 is
    // 0xFFFFFF00, yellow. The two sizes differ so that number and letter can't be mixed up
    // unnoticed.
    b.open("[SYS]\nColor=-16777216\nColor_Font=-256\nSize_Timer=150\nSize_Score=120\n");
    b.trigger("Action_pause1");
    Tfrm_timer *w = timerWindow();
    const auto *number = w->findChild<Label *>("timer");
    QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(number->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QCOMPARE(number->font().pixelSize(), 150);
    QCOMPARE(w->findChild<Label *>("lbl_rest")->font().pixelSize(), 120);
    b.trigger("Action_set"); // the settings change; the open countdown keeps its look
    auto *dialog = b.window->findChild<QDialog *>(QStringLiteral("frm_set"));
    dialog->findChild<QSpinBox *>(QStringLiteral("Size_Timer"))->setValue(40);
    dialog->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
    // Proves that 40 was saved, so the 150 below comes from the window keeping its look and not
    // from a lost setting.
    QCOMPARE(b.reread().readInteger("SYS", "Size_Timer", 0), 40);
    w->timerClick();
    b.trigger("Action_pause1");
    QCOMPARE(number->font().pixelSize(), 150);
}

void TestCountdown::about_titleGuideAndContact()
{
    b.open();
    Tfrm_info *about = b.window->aboutWindow();
    QVERIFY(!about->isVisible());
    b.trigger("Action_about");
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about->size(), QSize(719, 480));
    QCOMPARE(about->findChild<QLabel *>("lbl_Pname")->text(),
             QStringLiteral("Zorvik羽毛球比赛记分工具 Ver 1.0"));
    const QString guide = about->findChild<QLabel *>("Text1")->text();
    QCOMPARE(
        guide.split(u'\n'),
        (QStringList{QStringLiteral("主要操作(点击)："),
                     QString(QChar(0x3000)) + QChar(0x3000) + QStringLiteral("局分数：+1分"),
                     QString(QChar(0x3000)) + QChar(0x3000) + QStringLiteral("两侧－：-1分"),
                     QStringLiteral("发球权圆圈：切换发球权"),
                     QString(QChar(0x3000)) + QStringLiteral(" →/比局1：进入下一局"),
                     QString(QChar(0x3000)) + QStringLiteral(" ↻/比局2：重置"),
                     QString(QChar(0x3000)) + QStringLiteral(" ┇/选手1：设置"),
                     QString(QChar(0x3000)) + QChar(0x3000) + QStringLiteral(" 选手2：关于")}));
    // Qt reports a picture that fails to load only as a null pixmap.
    QVERIFY(!about->findChild<QLabel *>("Image1")->pixmap().isNull());
    QCOMPARE(about->findChild<QLabel *>("Label4")->text(), QStringLiteral("微信/Tel:"));

    auto *tel = about->findChild<Label *>("lbl_tel");
    QTest::mouseClick(tel, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), tel->text());
    // The click has already returned, so the message box must not block; it is found as a child of
    // the about window.
    auto *box = about->findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("已复制"));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    box->close();

    about->findChild<QToolButton *>("Button1")->click();
    QVERIFY(!about->isVisible());
    QCOMPARE(b.window->aboutWindow(), about);
    b.trigger("Action_about");
    QTest::keyClick(about, Qt::Key_Escape); // as in every dialog
    QVERIFY(!about->isVisible());
}

void TestCountdown::techPause_duringRest_replacesIt()
{
    b.open("[SYS]\nPauseSeconds=45\nRestSeconds=120\n");
    b.trigger("Act_A_inc", 21);
    b.endCountdown(); // the technical pause at 11
    b.trigger("Action_NextJu");
    QCOMPARE(letter(), QStringLiteral("R"));
    // Unlike Action_pause1 on a running count, reaching 11 takes over the window: 45 replaces what
    // was left of 120.
    b.trigger("Act_B_inc", 11); // the rest is still running
    QCOMPARE(letter(), QStringLiteral("T"));
    QCOMPARE(seconds(), QStringLiteral("45"));
    QVERIFY(counting());
}

void TestCountdown::interval_changeOfEnds_onlyInTheDecidingGame_data()
{
    QTest::addColumn<QByteArray>("games");
    QTest::addColumn<bool>("changeEnds");
    QTest::newRow("game 1") << QByteArray() << false;
    // At 1 : 0 this game could already end the match, yet it isn't the deciding one; the label
    // must stay hidden.
    QTest::newRow("game 2, A leads 1 : 0")
        << QByteArray("cur_Game=2\nScore_Game1A=21\nScore_Game1B=5\n") << false;
    QTest::newRow("game 2, B leads 0 : 1")
        << QByteArray("cur_Game=2\nScore_Game1A=5\nScore_Game1B=21\n") << false;
    QTest::newRow("game 3, 1 : 1") << QByteArray("cur_Game=3\nScore_Game1A=21\nScore_Game1B=5\n"
                                                 "Score_Game2A=5\nScore_Game2B=21\n")
                                   << true;
}

void TestCountdown::interval_changeOfEnds_onlyInTheDecidingGame()
{
    QFETCH(QByteArray, games);
    QFETCH(bool, changeEnds);
    // The rows hold bare keys, which land in [SYS] because they follow its last line.
    b.openShown("[SYS]\nPauseSeconds=60\n" + games);
    b.trigger("Act_B_inc", 11);
    QCOMPARE(letter(), QStringLiteral("T"));
    // isHidden() reads the label's own flag, whereas isVisible() would also depend on its window.
    QCOMPARE(!timerWindow()->findChild<Label *>("lbl_ends")->isHidden(), changeEnds);
    // Every view hears it from the state, as the feeds serialise it.
    const QJsonObject clock = b.window->session()->state().toJson().value("countdown").toObject();
    QCOMPARE(clock.value("changeEnds").toBool(), changeEnds);
}

void TestCountdown::ending_endsTheCountdown_data()
{
    QTest::addColumn<QStringList>("before"); // the actions that start the countdown, after 0 : 1
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<Command>("ending");
    QTest::addColumn<QString>("shownLetter");
    // Nothing dismisses the pause at 11 on the way to 21 : 1, yet the rest's R is expected.
    QTest::newRow("a retirement in the rest")
        << QStringList(21, "Act_A_inc") + QStringList{"Action_NextJu"} << false << Command::RetiredB
        << "R";
    QTest::newRow("a disqualification in the interval")
        << QStringList(11, "Act_A_inc") << false << Command::DisqualifiedB1 << "T";
    // At 1 : 1 no interval is due, so only the time-out can have opened the window.
    QTest::newRow("a retirement in a time-out")
        << QStringList{"Act_A_inc"} << true << Command::RetiredA << "R";
}

void TestCountdown::ending_endsTheCountdown()
{
    QFETCH(QStringList, before);
    QFETCH(bool, timeOut);
    QFETCH(Command, ending);
    QFETCH(QString, shownLetter);
    b.openShown("[SYS]\nPauseSeconds=60\nRestSeconds=120\n");
    b.trigger("Act_B_inc");
    for (const QString &action : before)
        b.trigger(action);
    if (timeOut)
        b.window->session()->startTimeOut();
    // Confirms that a countdown is up; otherwise the checks after the ending would pass with none
    // ever started.
    QVERIFY(timerWindow()->isVisible());
    QCOMPARE(letter(), shownLetter);
    b.window->session()->run(ending);
    QVERIFY(b.window->session()->match().matchDecided());
    // The stands see the decided match, not a count with nothing left to count down to.
    QVERIFY(!timerWindow()->isVisible());
    QVERIFY(!counting());
    QVERIFY(!b.window->session()->state().countdown.showing);
}

// Provides the application object that widgets need. The .moc include must follow because the
// Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestCountdown)
#include "tst_countdown.moc"
