/*
 * Drives a whole board window by key, click, menu, pointer and phone command, and checks what its
 * labels, its session and its saved settings say afterwards. Before each test or data row, init()
 * puts a freshly opened board into the shared fixture b, so a test starts from no score. Keys go
 * through press(), which sends them straight to the window; other steps trigger actions by object
 * name or click a widget. Slots ending in _data supply the rows for the test they are named after.
 * The filter test needs no board, and the phone and umpire tests open boards of their own beside
 * b.
 */
#include "boardfixture.h"
#include "core/commands.h"
#include "inprocesschild.h"
#include "network/remotelink.h"
#include "network/remoteprotocol.h"
#include "windows/heldkeyfilter.h"
#include "windows/widgets/percentgrid.h"

#include <cstring>

#include <QCursor>
#include <QJsonArray>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A key with its modifiers in one value, so that a data row can carry it and press() can send it.
struct Press
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// X key events as the X server encodes them: 2 press, 3 release; key code; time in ms.
struct XKey
{
    // The low bits tell a press from a release. A row may add 0x80, which X sets on an event sent
    // by another client.
    quint8 type;
    quint8 code;
    quint32 time;
};
using XKeys = QList<XKey>;

} // namespace
// The macro specialises a Qt template, so it must stand at global scope, after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(XKeys)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, because Qt Test takes the slots in the order they are declared.
    void umpireMenu_namesThePlayers_asksFirst_oneUndoStep();
    // Qt Test calls this before each test and, where there are data rows, before each row. If a
    // check in here fails, the test itself is not run.
    void init()
    {
        // A new fixture replaces the last one, so scores, serve and open questions do not carry
        // over.
        b = BoardFixture();
        b.openShown("[SYS]\n");
        b.window->activateWindow();
        // Shortcuts work only in an active window. Without this wait a key could be lost and show
        // up later as a wrong score.
        QVERIFY(QTest::qWaitForWindowActive(b.window));
    }

    void scoringShortcuts_data();
    void scoringShortcuts();
    void autoRepeat_addsNothing();
    void heldKeyFilter_dropsX11Repeats_data();
    void heldKeyFilter_dropsX11Repeats();
    void inertShortcuts_changeNothing();
    void serveAndNextGameShortcuts();
    void serve_onceGameIsOver_staysPut();
    void menu_listsItemsInOrder();
    void countdown_rightClick_opensTheMenu_clickStillEndsIt();
    void clicks_decAndLight_actTransparentLabelsDoNot();
    void reset_cancelKeepsScores_okResets();
    void quit_cancelKeepsRunning();
    void close_asksTheQuitQuestion_onceWhilePending();
    void questions_chineseButtons_okDefault();
    void menuKeys_openTheContextMenu_data();
    void menuKeys_openTheContextMenu();
    void pointer_hidesWhenIdle_returnsOnMove();
    void swap_tradesHalves_twiceRestores();
    void commandTable_keyAndPhoneName_sameChange_data();
    void commandTable_keyAndPhoneName_sameChange();

private:
    // Sends a down and an up, both carrying the auto-repeat flag if asked. QTest::keyClick could
    // not do this, as it has no argument for that flag.
    void press(Press p, bool autoRepeat = false)
    {
        QTest::simulateEvent(b.window, true, p.key, p.modifiers, QString(), autoRepeat);
        QTest::simulateEvent(b.window, false, p.key, p.modifiers, QString(), autoRepeat);
    }
    BoardFixture b;
};

// Columns a and b are the scores expected after one key at 3 : 3. Ctrl with A gives 4 : 3, and
// Shift added gives 2 : 3. The rows after a change of ends expect the same numbers, since a key
// belongs to a side and not to a half of the screen.
void TestCommands::scoringShortcuts_data()
{
    QTest::addColumn<Press>("keys");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");

    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (bool swapped : {false, true}) {
        // The tail keeps the row names apart, as both passes use the same keys.
        const char *tail = swapped ? " after a change of ends" : "";
        QTest::addRow("Ctrl+A%s", tail) << Press{Qt::Key_A, ctrl} << swapped << 4 << 3;
        QTest::addRow("Ctrl+1%s", tail) << Press{Qt::Key_1, ctrl} << swapped << 4 << 3;
        QTest::addRow("Ctrl+B%s", tail) << Press{Qt::Key_B, ctrl} << swapped << 3 << 4;
        QTest::addRow("Ctrl+2%s", tail) << Press{Qt::Key_2, ctrl} << swapped << 3 << 4;
        QTest::addRow("Ctrl+Shift+A%s", tail) << Press{Qt::Key_A, ctrlShift} << swapped << 2 << 3;
        QTest::addRow("Ctrl+Shift+1%s", tail) << Press{Qt::Key_1, ctrlShift} << swapped << 2 << 3;
        QTest::addRow("Ctrl+Shift+B%s", tail) << Press{Qt::Key_B, ctrlShift} << swapped << 3 << 2;
        QTest::addRow("Ctrl+Shift+2%s", tail) << Press{Qt::Key_2, ctrlShift} << swapped << 3 << 2;
    }
}

void TestCommands::scoringShortcuts()
{
    QFETCH(Press, keys);
    QFETCH(bool, swapped);
    // Starting both sides at 3 leaves a minus key a point to take, and makes a key that hits the
    // wrong side visible.
    b.trigger("Act_A_inc", 3);
    b.trigger("Act_B_inc", 3);
    if (swapped)
        press({Qt::Key_C, Qt::ControlModifier | Qt::AltModifier});
    // Lets a pending layout take effect before the positions are read.
    QCoreApplication::processEvents();
    // Makes sure the ends really were changed, or left alone, before the key is tried: s1 stands
    // right of s2 only after a swap.
    QCOMPARE(b.get<QWidget>("s1")->x() > b.get<QWidget>("s2")->x(), swapped);

    press(keys);
    // QTEST compares with the data column of that name, so "b" two lines on is the expected score
    // and not the fixture.
    QTEST(b.window->session()->match().S_A, "a");
    QTEST(b.window->session()->match().S_B, "b");
    QCOMPARE(b.text("s1"), QString::number(b.window->session()->match().S_A));
    QCOMPARE(b.text("s2"), QString::number(b.window->session()->match().S_B));
}

void TestCommands::autoRepeat_addsNothing()
{
    // The one real press scores; the five repeats after it must leave the score at 1.
    press({Qt::Key_A, Qt::ControlModifier});
    for (int i = 0; i < 5; ++i)
        press({Qt::Key_A, Qt::ControlModifier}, true);
    QCOMPARE(b.window->session()->match().S_A, 1);
    // Repeats with no real press before them count for nothing either: B stays at 0 and the serve
    // stays at Light1, which Ctrl+F would otherwise change.
    press({Qt::Key_B, Qt::ControlModifier}, true);
    press({Qt::Key_F, Qt::ControlModifier}, true);
    QCOMPARE(b.window->session()->match().S_B, 0);
    QVERIFY(b.shown("Light1"));
}

// Each row lists raw events and, at the same index, whether the filter drops them. In the first
// row the release at 760 passes and the press at 760 is dropped, likewise at 800. The release at
// 820 has no press after it and is the real end of the hold.
void TestCommands::heldKeyFilter_dropsX11Repeats_data()
{
    QTest::addColumn<XKeys>("events");
    QTest::addColumn<QList<bool>>("dropped");
    QTest::newRow("a held key: repeat pairs share a time")
        << XKeys{{2, 38, 100}, {3, 38, 760}, {2, 38, 760}, {3, 38, 800}, {2, 38, 800}, {3, 38, 820}}
        << QList<bool>{false, false, true, false, true, false};
    // The press at 260 comes 80 ms after the release at 180, so the times differ and it counts as
    // a new press.
    QTest::newRow("two real presses")
        << XKeys{{2, 38, 100}, {3, 38, 180}, {2, 38, 260}, {3, 38, 330}}
        << QList<bool>{false, false, false, false};
    // Time alone is not enough: code 56 goes down at the moment code 38 comes up, and must pass.
    QTest::newRow("another key at the same time")
        << XKeys{{2, 38, 100}, {3, 38, 500}, {2, 56, 500}} << QList<bool>{false, false, false};
    // The 0x80 bit has to be masked off before the type is compared, or this pair would not be
    // recognised.
    QTest::newRow("sent-event bit, repeat")
        << XKeys{{2 | 0x80, 38, 100}, {3 | 0x80, 38, 700}, {2 | 0x80, 38, 700}}
        << QList<bool>{false, false, true};
    // One release can cancel one press at most. The first press at 700 uses it up, so the second
    // finds nothing to match and passes.
    QTest::newRow("a repeat's press consumes the release")
        << XKeys{{3, 38, 700}, {2, 38, 700}, {2, 38, 700}} << QList<bool>{false, true, false};
}

void TestCommands::heldKeyFilter_dropsX11Repeats()
{
    QFETCH(XKeys, events);
    QFETCH(QList<bool>, dropped);
    // One filter serves the whole row, because it has to remember a release until the next event
    // arrives.
    HeldKeyFilter filter;
    for (int i = 0; i < events.size(); ++i) {
        quint8 raw[32] = {}; // every X event is 32 bytes
        raw[0] = events[i].type;
        raw[1] = events[i].code;
        // In an xcb key event the time fills bytes 4 to 7 in the machine's own byte order, so the
        // number is copied as it stands.
        memcpy(raw + 4, &events[i].time, 4);
        // A true result tells Qt to discard the event.
        QCOMPARE(filter.nativeEventFilter("xcb_generic_event_t", raw, nullptr), dropped[i]);
    }
    // Other platforms' events are never touched.
    quint8 raw[32] = {3, 38};
    QVERIFY(!filter.nativeEventFilter("windows_generic_MSG", raw, nullptr));
}

void TestCommands::inertShortcuts_changeNothing()
{
    // Ten is one short of the 11 points that open the countdown, so a key that scored for A would
    // be seen twice, in the score and in the countdown.
    b.trigger("Act_A_inc", 10);
    press({Qt::Key_T, Qt::ControlModifier | Qt::AltModifier});
    press({Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier});
    press({Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier});
    QVERIFY(!b.countdownShown());
    QCOMPARE(b.window->session()->match().S_A, 10);
    QCOMPARE(b.window->session()->match().S_B, 0);
    QVERIFY(b.shown("Light1"));
    QVERIFY(b.window->isVisible());
}

void TestCommands::serveAndNextGameShortcuts()
{
    press({Qt::Key_F, Qt::ControlModifier});
    QVERIFY(b.shown("Light2"));
    QVERIFY(!b.shown("Light1"));
    // The countdown that opens at 11 does not stop the presses after it: all 21 must count for the
    // 21 : 0 below.
    for (int i = 0; i < 21; ++i)
        press({Qt::Key_A, Qt::ControlModifier});
    for (int i = 0; i < 17; ++i) // refused: game over at 21 : 0
        press({Qt::Key_B, Qt::ControlModifier});
    press({Qt::Key_J, Qt::ControlModifier});
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("B1"), QStringLiteral("0"));
    // The finished game must have reached the settings file too, not just the label.
    QCOMPARE(b.reread().readInteger("SYS", "Score_Game1A", 0), 21);
    // With the rest still open, the countdown check after the next key would pass whatever that
    // key did.
    b.endCountdown(); // the rest
    press({Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier});
    QVERIFY(b.countdownShown()); // the time-out, showing what it showed last
    QCOMPARE(b.countdownLetter(), QStringLiteral("R"));
}

// Once 21 : 0 has ended the game, neither the key nor a click on the light may move the serve.
void TestCommands::serve_onceGameIsOver_staysPut()
{
    for (int i = 0; i < 21; ++i)
        press({Qt::Key_A, Qt::ControlModifier});
    b.endCountdown();
    QVERIFY(b.shown("Light1"));
    // Each on its own, looked at right after: two wrong toggles would cancel out.
    press({Qt::Key_F, Qt::ControlModifier});
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));
    // The light is a second way to the same change, so it has to refuse as well.
    QTest::mouseClick(b.get<QWidget>("Light1"), Qt::LeftButton);
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));
}

void TestCommands::menu_listsItemsInOrder()
{
    QMenu *menu = b.get<QMenu>("PopupMenu1");
    QStringList texts;
    for (const QAction *a : menu->actions()) {
        if (a->isVisible()) // the desk's next match joins them only while it waits
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    // The given items in their given places; what came later after them.
    QCOMPARE(texts,
             (QStringList{"A+1分", "A-1分", "B+1分", "B-1分", "交换发球权", "下一局", "交换场地",
                          "-", "重置", "设置", "关于", "退出", "-", "判罚与结束"}));
    // These indexes count separators and hidden actions, unlike the list above, so an item added
    // before place 11 breaks them even while it is hidden. Place 7 is the first separator, place
    // 11 the quit item.
    QCOMPARE(menu->actions().at(7)->objectName(), QStringLiteral("MenuItem11"));
    QCOMPARE(menu->actions().at(11)->objectName(), QStringLiteral("MenuItem8"));

    // Right-clicking the board opens it.
    QWidget *board = b.get<QWidget>("G_Main");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            board->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(board, &event);
    QTRY_VERIFY(menu->isVisible());
    // An open popup grabs mouse and keyboard, so it is closed before anything else runs.
    menu->hide();
}

void TestCommands::countdown_rightClick_opensTheMenu_clickStillEndsIt()
{
    // On a court without a console the countdown covers the board just when a card or an ending
    // is given: a right-click on it, on its number too, opens the board's menu.
    b.trigger("Act_A_inc", 11);
    QVERIFY(b.countdownShown());
    QMenu *menu = b.get<QMenu>("PopupMenu1");
    for (const char *name : {"frm_timer", "timer"}) {
        // The countdown may itself be the widget looked for, and findChild() searches only below
        // its starting point, so the root is compared by name first.
        QWidget *w = b.countdown()->objectName() == QLatin1String(name)
                         ? b.countdown()
                         : b.countdown()->findChild<QWidget *>(QLatin1String(name));
        QVERIFY(w);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &event);
        QTRY_VERIFY2(menu->isVisible(), name);
        menu->hide();
        QVERIFY(b.countdownShown()); // the count goes on
    }
    // A click on the number still ends it.
    QTest::mouseClick(b.countdown()->findChild<QWidget *>(QStringLiteral("timer")), Qt::LeftButton);
    QVERIFY(!b.countdownShown());
}

// Starts B at 2, so one click on its minus leaves 1, while A at 0 shows that a score does not go
// below zero.
void TestCommands::clicks_decAndLight_actTransparentLabelsDoNot()
{
    b.trigger("Act_B_inc", 2);
    QTest::mouseClick(b.get<QWidget>("DecB"), Qt::LeftButton);
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    QTest::mouseClick(b.get<QWidget>("DecA"), Qt::LeftButton); // at 0: nothing
    QCOMPARE(b.text("s1"), QStringLiteral("0"));

    // B's points brought it the serve; the click on its light hands the serve back to A.
    QVERIFY(b.shown("Light2"));
    QTest::mouseClick(b.get<QWidget>("Light2"), Qt::LeftButton);
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));

    // The big labels let clicks through to the board.
    for (const char *name : {"s1", "s2", "p1", "j1"}) {
        QWidget *w = b.get<QWidget>(name);
        const QPoint centre = w->mapTo(b.window, w->rect().center());
        // childAt() passes over widgets that are transparent for the mouse. Finding G_Main at the
        // middle of a label therefore shows that a click there lands on the board.
        QCOMPARE(b.window->childAt(centre), b.get<QWidget>("G_Main"));
    }
}

void TestCommands::reset_cancelKeepsScores_okResets()
{
    // Finishes one game and starts the next, so a reset has three things to clear: a finished
    // game, a running score and a game number of 2.
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    b.trigger("Act_B_inc", 5);

    press({Qt::Key_R, Qt::ControlModifier | Qt::AltModifier});
    // The question opens without blocking, which is why press() has already returned and the test
    // can answer the box itself.
    QMessageBox *box = b.question();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("您确认重置比赛吗？"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    box->button(QMessageBox::Cancel)->click();
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("s2"), QStringLiteral("5"));
    QCOMPARE(b.reread().readInteger("SYS", "cur_Game", 0), 2);

    // Asks a second time through the action instead of the key; both must lead to the same
    // question.
    b.trigger("Action_reset");
    box = b.question();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    // The finished game's label becomes empty, while the running score goes back to "0".
    QCOMPARE(b.text("A1"), QString());
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    QCOMPARE(b.reread().readInteger("SYS", "cur_Game", 0), 1);
}

void TestCommands::quit_cancelKeepsRunning()
{
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    b.get<QAction>("MenuItem8")->trigger();
    QMessageBox *box = b.question();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("您确认退出吗？"));
    box->button(QMessageBox::Cancel)->click();
    QCoreApplication::processEvents();
    QVERIFY(b.window->isVisible());
    QCOMPARE(quitting.count(), 0);
}

void TestCommands::close_asksTheQuitQuestion_onceWhilePending()
{
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // close() returns false because the window refuses to close and asks instead.
    QVERIFY(!b.window->close()); // Alt+F4 or the close button
    QVERIFY(b.window->isVisible());
    QVERIFY(!b.window->close()); // a second close while the question is open
    QCoreApplication::processEvents();
    const QList<QMessageBox *> boxes = b.window->findChildren<QMessageBox *>();
    // The boxes are counted directly, since a second one stacked over the first could otherwise go
    // unnoticed.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("您确认退出吗？"));
    boxes.first()->button(QMessageBox::Cancel)->click();
    QCoreApplication::processEvents();
    QVERIFY(b.window->isVisible());
    QCOMPARE(quitting.count(), 0);
}

void TestCommands::questions_chineseButtons_okDefault()
{
    for (const char *action : {"Action_quit", "Action_reset"}) {
        b.trigger(QLatin1String(action));
        QMessageBox *box = b.question();
        QVERIFY(box);
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
        // Each question is answered before the next action, so that b.question() finds the new box
        // and not the old one.
        box->button(QMessageBox::Cancel)->click();
        QCoreApplication::processEvents();
    }
}

void TestCommands::menuKeys_openTheContextMenu_data()
{
    QTest::addColumn<Press>("keys");
    QTest::newRow("Menu") << Press{Qt::Key_Menu, Qt::NoModifier};
    QTest::newRow("Shift+F10") << Press{Qt::Key_F10, Qt::ShiftModifier};
}

void TestCommands::menuKeys_openTheContextMenu()
{
    QFETCH(Press, keys);
    auto *menu = b.get<QMenu>("PopupMenu1");
    QVERIFY(!menu->isVisible());
    press(keys);
    QTRY_VERIFY(menu->isVisible());
    // A menu opened by key has no pointer position to go by, so it must cover the middle of the
    // window. Both are top-level, so both rectangles are in screen coordinates.
    QVERIFY(menu->geometry().contains(b.window->geometry().center()));
    menu->hide();
}

void TestCommands::pointer_hidesWhenIdle_returnsOnMove()
{
    auto *idle = b.window->findChild<QTimer *>(QStringLiteral("pointerIdle"));
    QVERIFY(idle);
    // The real delay is checked before it is cut to 10 ms to keep the test short.
    QCOMPARE(idle->interval(), 3000);
    // The override cursor holds for the whole application and is null when none is set, hence the
    // test for null before its shape is read.
    auto hidden = [] {
        return QGuiApplication::overrideCursor() &&
               QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
    };
    idle->setInterval(10);
    idle->start();
    QTRY_VERIFY(hidden());
    // A movement over any part of the board brings it back, the "-" and circles still click.
    QTest::mouseMove(b.label("s1"));
    QCoreApplication::processEvents();
    QVERIFY(!hidden());
    // The pointer must hide again by itself, so a movement has to restart the idle timer.
    QTRY_VERIFY(hidden());
    const int before = b.window->session()->match().S_A;
    b.trigger(QStringLiteral("Act_A_inc"));
    QTest::mouseClick(b.label("DecA"), Qt::LeftButton);
    // One point up by the action and one down by the click return to the earlier score, so the
    // circle did take the click.
    QCOMPARE(b.window->session()->match().S_A, before);

    // A countdown that opens under the resting pointer keeps it hidden, its number's own
    // pointing hand included; a movement over the countdown brings it back.
    QTRY_VERIFY(hidden());
    // At 10 ms the timer could hide the pointer again between the movement below and its check.
    // Three seconds leave room, and also show that the countdown itself did not bring the pointer
    // back.
    idle->setInterval(3000);
    b.trigger(QStringLiteral("Action_pause1"));
    QVERIFY(b.countdownShown());
    QVERIFY(hidden());
    QTest::mouseMove(b.countdown()->findChild<Label *>("timer"));
    QCoreApplication::processEvents();
    QVERIFY(!hidden());
    b.endCountdown();
}

void TestCommands::swap_tradesHalves_twiceRestores()
{
    PercentGrid *grid = b.get<QWidget>("G_Main")->findChild<PercentGrid *>();
    QVERIFY(grid);
    // Records the controls in grid order with their places, so the comparison at the end catches a
    // wrong order as well as a wrong position.
    auto snapshot = [grid] {
        QList<QPair<QWidget *, QRect>> s;
        for (int i = 0; i < grid->count(); ++i)
            s.append({grid->control(i), grid->control(i)->geometry()});
        return s;
    };
    const auto before = snapshot();
    const QRect p1 = b.get<QWidget>("p1")->geometry();
    const QRect p2 = b.get<QWidget>("p2")->geometry();

    press({Qt::Key_C, Qt::ControlModifier | Qt::AltModifier});
    QCoreApplication::processEvents();
    QCOMPARE(b.get<QWidget>("p1")->geometry(), p2);
    QCOMPARE(b.get<QWidget>("p2")->geometry(), p1);
    // The swap changes the order inside the grid too, not just the geometry: index 0 now holds p2.
    QCOMPARE(grid->control(0)->objectName(), QStringLiteral("p2"));
    QVERIFY(b.get<QWidget>("term1")->x() > b.get<QWidget>("term2")->x()); // the teams too
    QVERIFY(b.get<QWidget>("j1")->x() > b.get<QWidget>("j2")->x());
    QCOMPARE(grid->control(7)->objectName(), QStringLiteral("g_1"));
    QCOMPARE(grid->control(10)->objectName(), QStringLiteral("G_btns1")); // not moved
    // The light's own x() is relative to its parent, so its corner is mapped to the window before
    // being compared with the middle.
    QVERIFY(b.get<QWidget>("Light1")->mapTo(b.window, QPoint()).x() > b.window->width() / 2);

    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1")); // side A keeps its label, drawn on the right

    b.trigger("Action_Swap");
    QCoreApplication::processEvents();
    // Two swaps, one by key and one by action, must cancel out exactly, even with a point scored
    // in between.
    QCOMPARE(snapshot(), before);
}

void TestCommands::commandTable_keyAndPhoneName_sameChange_data()
{
    QTest::addColumn<int>("command");
    // The rows come from the command table itself, so a command added there is tested without a
    // change here. The enum travels as an int and is cast back in the test.
    for (const CommandInfo &c : commandTable())
        QTest::newRow(c.text) << int(c.command);
}

void TestCommands::commandTable_keyAndPhoneName_sameChange()
{
    // Every command of the table has its action, with the table's text; one a phone may give
    // changes the board exactly as its key does, and the phone's parser takes exactly those.
    QFETCH(int, command);
    const auto c = Command(command);
    const CommandInfo &info = commandInfo(c);
    QAction *action = nullptr;
    // Actions are matched by their text, so a command whose action carries a different text fails
    // at the check below.
    for (QAction *a : b.window->actions())
        if (a->text() == commandText(c))
            action = a;
    QVERIFY(action);
    const QByteArray wire(info.wire);
    // An empty wire name marks a command that phones may not give. "none" is sent in its place,
    // and the parser must then not report a command.
    const RemoteMessage parsed =
        RemoteMessage::parse(R"({"type":"cmd","cmd":")" +
                             (wire.isEmpty() ? QByteArray("none") : wire) + R"(","version":0})");
    QCOMPARE(parsed.type == RemoteMessage::Type::Command, !wire.isEmpty());
    if (wire.isEmpty())
        return;

    // Both boards start from the same settings; the second adds only the port for its link.
    const QByteArray game = "[SYS]\nPauseSeconds=0\nRestSeconds=0\n";
    BoardFixture byKey, byName;
    byKey.openShown(game);
    // The phone's board: its real link, its server's half in this process.
    InProcessRemotes remotes;
    remotes.on();
    byName.openShown(game + "RemotePort=" + freePort() + "\n");
    QVERIFY(byName.app->remoteLink());
    // The link comes up while events are processed, so it is waited for before a command is sent
    // through it.
    QTRY_VERIFY(byName.app->remoteLink()->isListening());
    // One clock for both: the match's id and its length come from it, and the two boards are
    // set up seconds apart on a slow machine.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Both boards reach 20 : 3 and take the last point back, leaving 20 : 2. That gives undo and
    // redo something to do, and one more point for A would make it 21.
    for (BoardFixture *f : {&byKey, &byName}) { // a game in play with something to undo and redo
        f->window->session()->setClock([now] { return now; });
        f->trigger("Act_A_inc", 20);
        f->trigger("Act_B_inc", 3);
        f->trigger("Action_undo");
    }
    // Worked out before the trigger, because running the command can change whether it may run. No
    // question is expected for one that cannot run now.
    const bool asks = info.asks() && byKey.window->session()->canRun(c);
    byKey.trigger(action->objectName());
    if (asks) { // the card or ending named first, then given
        QCOMPARE(byKey.question()->text(),
                 commandQuestion(c, QStringLiteral("选手1"), QStringLiteral("选手2")));
        QVERIFY(byKey.answer(true));
    }
    // The line the server writes when a phone gives the command.
    remotes.last()->say({{QStringLiteral("cmd"), QString::fromLatin1(wire)}});
    const auto state = [](const BoardFixture &f) { return f.window->session()->state().toJson(); };
    // The phone's command arrives through the event loop, so its effect is polled for. No question
    // is answered on this board: the command takes effect without one, yet must end in the same
    // full state as the key.
    QTRY_COMPARE(state(byName), state(byKey));
}

void TestCommands::umpireMenu_namesThePlayers_asksFirst_oneUndoStep()
{
    BoardFixture d;
    // name1 holds two names parted by a slash, which makes side A a pair; name2 holds one, so side
    // B has no second player to list.
    d.openShown(QByteArray("[SYS]\nname1=梁伟铿/王昶\nname2=石宇奇\nMatchName=男双决赛\n"));
    QMenu *menu = d.get<QMenu>("UmpireMenu");
    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    // Doubles names either player of its side; singles has no second player.
    QCOMPARE(d.action("Action_fault_A2Item")->text(), QStringLiteral("王昶 违例"));
    QVERIFY(d.action("Action_fault_A2Item")->isVisible());
    QVERIFY(!d.action("Action_fault_B2Item")->isVisible());
    QCOMPARE(d.action("Action_retired_BItem")->text(), QStringLiteral("石宇奇 退赛"));
    menu->hide();

    // This point gives the undo below something it must leave alone.
    d.trigger("Act_A_inc");
    d.trigger("Action_retired_BItem");
    QCOMPARE(d.question()->text(), QStringLiteral("确认 石宇奇 退赛？"));
    QVERIFY(d.answer(false)); // cancelled: nothing happens
    QCOMPARE(d.window->session()->state().phase, QStringLiteral("playing"));
    d.trigger("Action_retired_BItem");
    QVERIFY(d.answer(true));
    // A side that retires loses, so B's retirement makes A the winner.
    QCOMPARE(d.window->session()->state().winner, QStringLiteral("A"));
    QCOMPARE(d.text("lbl_MatchName"), QStringLiteral("石宇奇 退赛"));
    d.trigger("Act_A_inc"); // decided: nothing scores
    // The point tried after the decision neither scores nor adds a second finished game.
    QCOMPARE(d.window->session()->state().finished.size(), 1);

    // One undo takes back the whole retirement and stops there: the match name returns and A still
    // has 1. It also shows that the refused point left no undo step of its own.
    d.trigger("Action_undo");
    QCOMPARE(d.text("lbl_MatchName"), QStringLiteral("男双决赛"));
    QCOMPARE(d.window->session()->state().pointsA, 1);
    // Redo brings the retirement back at once, with no question to answer.
    d.trigger("Action_redo");
    QCOMPARE(d.text("lbl_MatchName"), QStringLiteral("石宇奇 退赛"));
}

// QTEST_MAIN creates a full QApplication here, which the widgets need; a test without windows can
// do with less.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
