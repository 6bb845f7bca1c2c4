#include "boardfixture.h"
#include "ui/percentgrid.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

namespace {

struct Press
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace
Q_DECLARE_METATYPE(Press)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        b = BoardFixture();
        b.openShown("[SYS]\n");
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
    }

    void scoringShortcuts_data();
    void scoringShortcuts();
    void autoRepeat_addsNothing();
    void inertShortcuts_changeNothing();
    void serveAndNextGameShortcuts();
    void menu_listsItemsInOrder();
    void clicks_decAndLight_actTransparentLabelsDoNot();
    void reset_cancelKeepsScores_okResets();
    void quit_cancelKeepsRunning();
    void swap_tradesHalves_twiceRestores();

private:
    void press(Press p, bool autoRepeat = false)
    {
        QTest::simulateEvent(b.window.get(), true, p.key, p.modifiers, QString(), autoRepeat);
        QTest::simulateEvent(b.window.get(), false, p.key, p.modifiers, QString(), autoRepeat);
    }
    QMessageBox *openBox() { return b.window->findChild<QMessageBox *>(); }
    BoardFixture b;
};

void TestCommands::scoringShortcuts_data()
{
    QTest::addColumn<Press>("keys");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");

    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (bool swapped : {false, true}) {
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
    b.trigger("Act_A_inc", 3);
    b.trigger("Act_B_inc", 3);
    if (swapped)
        press({Qt::Key_C, Qt::ControlModifier | Qt::AltModifier});
    QCoreApplication::processEvents();
    QCOMPARE(b.get<QWidget>("s1")->x() > b.get<QWidget>("s2")->x(), swapped);

    press(keys);
    QTEST(b.window->match().S_A, "a");
    QTEST(b.window->match().S_B, "b");
    QCOMPARE(b.text("s1"), QString::number(b.window->match().S_A));
    QCOMPARE(b.text("s2"), QString::number(b.window->match().S_B));
}

void TestCommands::autoRepeat_addsNothing()
{
    press({Qt::Key_A, Qt::ControlModifier});
    for (int i = 0; i < 5; ++i)
        press({Qt::Key_A, Qt::ControlModifier}, true);
    QCOMPARE(b.window->match().S_A, 1);
    press({Qt::Key_B, Qt::ControlModifier}, true);
    press({Qt::Key_F, Qt::ControlModifier}, true);
    QCOMPARE(b.window->match().S_B, 0);
    QVERIFY(b.shown("Light1"));
}

void TestCommands::inertShortcuts_changeNothing()
{
    b.trigger("Act_A_inc", 10);
    b.window->Timer_Kind = 0;
    press({Qt::Key_T, Qt::ControlModifier | Qt::AltModifier});
    press({Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier});
    press({Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier});
    QCOMPARE(b.window->Timer_Kind, 0);
    QCOMPARE(b.window->match().S_A, 10);
    QCOMPARE(b.window->match().S_B, 0);
    QVERIFY(b.shown("Light1"));
    QVERIFY(b.window->isVisible());
}

void TestCommands::serveAndNextGameShortcuts()
{
    press({Qt::Key_F, Qt::ControlModifier});
    QVERIFY(b.shown("Light2"));
    QVERIFY(!b.shown("Light1"));
    for (int i = 0; i < 21; ++i)
        press({Qt::Key_A, Qt::ControlModifier});
    for (int i = 0; i < 17; ++i) // refused: game over at 21 : 0
        press({Qt::Key_B, Qt::ControlModifier});
    press({Qt::Key_J, Qt::ControlModifier});
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("B1"), QStringLiteral("0"));
    QCOMPARE(b.reread().readInteger("SYS", "Score_Game1A", 0), 21);
    press({Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier});
    QCOMPARE(b.window->Timer_Kind, 1);
}

void TestCommands::menu_listsItemsInOrder()
{
    QMenu *menu = b.get<QMenu>("PopupMenu1");
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{"A+1分", "A-1分", "B+1分", "B-1分", "交换发球权", "下一局",
                                 "交换场地", "-", "重置", "设置", "关于", "退出"}));
    QCOMPARE(menu->actions().at(7)->objectName(), QStringLiteral("MenuItem11"));
    QCOMPARE(menu->actions().at(11)->objectName(), QStringLiteral("MenuItem8"));

    // Right-clicking the board opens it.
    QWidget *board = b.get<QWidget>("G_Main");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            board->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(board, &event);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void TestCommands::clicks_decAndLight_actTransparentLabelsDoNot()
{
    b.trigger("Act_B_inc", 2);
    QTest::mouseClick(b.get<QWidget>("DecB"), Qt::LeftButton);
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    QTest::mouseClick(b.get<QWidget>("DecA"), Qt::LeftButton); // at 0: nothing
    QCOMPARE(b.text("s1"), QStringLiteral("0"));

    QVERIFY(b.shown("Light2"));
    QTest::mouseClick(b.get<QWidget>("Light2"), Qt::LeftButton);
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));

    // The big labels let clicks through to the board.
    for (const char *name : {"s1", "s2", "p1", "j1"}) {
        QWidget *w = b.get<QWidget>(name);
        const QPoint centre = w->mapTo(b.window.get(), w->rect().center());
        QCOMPARE(b.window->childAt(centre), b.get<QWidget>("G_Main"));
    }
}

void TestCommands::reset_cancelKeepsScores_okResets()
{
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    b.trigger("Act_B_inc", 5);

    press({Qt::Key_R, Qt::ControlModifier | Qt::AltModifier});
    QMessageBox *box = openBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("您确认重置比赛吗？"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    box->button(QMessageBox::Cancel)->click();
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("s2"), QStringLiteral("5"));
    QCOMPARE(b.reread().readInteger("SYS", "cur_Game", 0), 2);

    b.trigger("Action_reset");
    box = openBox();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QCOMPARE(b.text("A1"), QString());
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    QCOMPARE(b.reread().readInteger("SYS", "cur_Game", 0), 1);
}

void TestCommands::quit_cancelKeepsRunning()
{
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    b.get<QMenu>("PopupMenu1")->actions().last()->trigger();
    QMessageBox *box = openBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("您确认退出吗？"));
    box->button(QMessageBox::Cancel)->click();
    QCoreApplication::processEvents();
    QVERIFY(b.window->isVisible());
    QCOMPARE(quitting.count(), 0);
}

void TestCommands::swap_tradesHalves_twiceRestores()
{
    PercentGrid *grid = b.get<QWidget>("G_Main")->findChild<PercentGrid *>();
    QVERIFY(grid);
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
    QCOMPARE(grid->control(0)->objectName(), QStringLiteral("p2"));
    QCOMPARE(grid->control(7)->objectName(), QStringLiteral("g_1"));
    QCOMPARE(grid->control(10)->objectName(), QStringLiteral("G_btns1")); // not moved
    QVERIFY(b.get<QWidget>("Light1")->mapTo(b.window.get(), QPoint()).x() > b.window->width() / 2);

    b.trigger("Act_A_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("1")); // side A keeps its label, drawn on the right

    b.trigger("Action_Swap");
    QCoreApplication::processEvents();
    QCOMPARE(snapshot(), before);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
