/*
 * Opens a scoreboard on a settings file the test writes, then works its settings dialog as an
 * operator would, finding each input by object name. A test typically runs from the file to the
 * board, through Action_set to the dialog, and out by btn_ok or btn_back. What comes of it is
 * checked in up to three places: the dialog's own boxes, the shapes and labels of the board, and
 * the keys read back from the file. The fixture b is shared by the tests and replaced before each
 * one, so a test has to open the board before it asks for the dialog. The table-driven tests take
 * their rows from the slot of the same name ending in _data.
 */
#include "boardfixture.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "windows/application.h"
#include "windows/untset.h"
#include "windows/widgets/colorpicker.h"

#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

const QString SYS = QStringLiteral("SYS");

// Gives the raw bytes, with no text mode, so line ends count in a comparison. A file that can't be
// opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared, except init and the
// _data slots, which serve the others. A test left out of this section would compile and not run.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Called before each test and before each row of a table, so no row starts from the board or
    // settings another one left in b.
    void init() { b = BoardFixture(); }

    void qtOwnTexts_inChinese();
    void firstOpening_defaults();
    void createdOnce_keptWhenHidden();
    void cancel_keepsEditsInBoxes_leavesBoardAndFile();
    void desksMatchAccepted_dialogShowsIt_okKeepsIt();
    void ok_unchanged_rewritesEveryKey_resetsServe();
    void ok_appliesToBoardAtOnce();
    void ok_unnamedColourAndOutOfRangeShare_writtenAsShown();
    void chineseName_survivesOkRestartAndRedraw();
    void colourPicker_firstExactName();
    void eachInput_writesItsOwnKey_data();
    void eachInput_writesItsOwnKey();
    void enterIsOk_escIsCancel();
    void points_readBack_data();
    void points_readBack();
    void points_freshMatchAtOnce_matchUnderWayAfterReset();
    void points_restartInFifteenPointMatch_goesOnAtFifteen();
    void points_choiceThatWaits_saidOnBoardAndInDialog_data();
    void points_choiceThatWaits_saidOnBoardAndInDialog();
    void port_belowTheSystemsPorts_refusedWithReason_data();
    void port_belowTheSystemsPorts_refusedWithReason();
    void clicker_keysFromTheFile_onePressOneCommand_data();
    void clicker_keysFromTheFile_onePressOneCommand();
    void clicker_dialog_boardKeyOrTwiceRefused_data();
    void clicker_dialog_boardKeyOrTwiceRefused();

private:
    // The board on these keys with a game in play at 3 : 2.
    void openAtThreeTwo(const QByteArray &keys)
    {
        // The given keys go on in the [SYS] section opened here, so they need no header of their
        // own, but each line must end with a newline.
        b.openShown("[SYS]\nPauseSeconds=0\n" + keys);
        b.trigger("Act_A_inc", 3);
        // B scores last on purpose: an undo from here takes back B's second point and gives 3 : 1,
        // which the clicker table counts on.
        b.trigger("Act_B_inc", 2);
    }
    // Runs the board's own action and then looks the dialog up among the window's children. The
    // result is null if the action made none, and the same object again on a later call.
    Tfrm_set *openDialog()
    {
        b.trigger("Action_set");
        return b.window->findChild<Tfrm_set *>();
    }
    // Both the type and the object name must fit, so a renamed input or one of another class
    // counts as missing.
    template <class T> T *input(Tfrm_set *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        // A missing input is a mistake in the test's wiring, so the whole run stops with its name.
        // QVERIFY can't be used here, as it leaves by a plain return and this method returns a
        // pointer.
        if (!w)
            qFatal("no input %s", name);
        return w;
    }
    BoardFixture b;
};

// With nothing in the file, the dialog fills its boxes from its own defaults. These need not be
// the board's: at the end the board still has 0xFF87CEEB where OK would bring the dialog's aqua.
void TestSettings::firstOpening_defaults()
{
    b.open();
    Tfrm_set *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("设置"));
    QCOMPARE(dialog->size(), QSize(698, 480));
    // Equal minimum and maximum sizes mean the window can't be resized.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

    auto *mode = input<QComboBox>(dialog, "cbb_mode");
    QCOMPARE(mode->currentText(), QStringLiteral("三局两胜制"));
    QCOMPARE(mode->count(), 3);
    // The three modes are listed, but the operator can't change the choice; OK still writes it, as
    // mode=0.
    QVERIFY(!mode->isEnabled());
    const auto radios = input<QWidget>(dialog, "rbg_fqq")->findChildren<QRadioButton *>();
    QCOMPARE(radios.size(), 2);
    QCOMPARE(radios.at(0)->text(), QStringLiteral("1"));
    QVERIFY(radios.at(0)->isChecked());
    QCOMPARE(input<QLineEdit>(dialog, "name1")->text(), QStringLiteral("选手1"));
    QCOMPARE(input<QLineEdit>(dialog, "MatchName")->text(), QStringLiteral("比赛名称"));
    QCOMPARE(input<QSpinBox>(dialog, "nb_pause")->value(), 60);
    QCOMPARE(input<QSpinBox>(dialog, "nb_rest")->value(), 120);
    QCOMPARE(input<QSpinBox>(dialog, "Size_Timer")->value(), 80);
    QCOMPARE(input<QSpinBox>(dialog, "percent3")->value(), 55);
    QCOMPARE(input<ColorPicker>(dialog, "Color_win")->currentText(), QStringLiteral("yellowgreen"));
    QCOMPARE(input<ColorPicker>(dialog, "Color_B_J")->currentText(), QStringLiteral("aqua"));
    QCOMPARE(input<ColorPicker>(dialog, "Color_L")->currentText(), QStringLiteral("aqua"));
    QCOMPARE(input<ColorPicker>(dialog, "color_back")->currentText(), QStringLiteral("white"));
    QCOMPARE(input<ColorPicker>(dialog, "Color_win")->count(), 148);
    // The board keeps its own defaults until OK.
    QCOMPARE(b.get<RectShape>("r_score1")->fill(), QColor::fromRgba(0xFF87CEEB));
}

// The dialog is hidden on leaving, not destroyed. Tests that cancel and open again rely on that,
// since they go on using the first pointer.
void TestSettings::createdOnce_keptWhenHidden()
{
    // Waiting for an active window needs the board really on screen, hence openShown here and not
    // open.
    b.openShown();
    Tfrm_set *dialog = openDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    input<QPushButton>(dialog, "btn_back")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(b.window)); // the keyboard is the board's again
    QCOMPARE(openDialog(), dialog);
    // The same pointer twice would not rule out a second dialog beside it, so the children are
    // counted too.
    QCOMPARE(b.window->findChildren<Tfrm_set *>().size(), 1);
}

void TestSettings::cancel_keepsEditsInBoxes_leavesBoardAndFile()
{
    // The line ends and the closing blank line are part of the check: a cancel that rewrote the
    // same values in another layout would fail the byte comparison below.
    const QByteArray file("[SYS]\r\nname1=Li\r\n\r\n");
    b.open(file);
    Tfrm_set *dialog = openDialog();
    input<QLineEdit>(dialog, "name1")->setText(QStringLiteral("Wang"));
    input<QPushButton>(dialog, "btn_back")->click();
    QCOMPARE(b.text("p1"), QStringLiteral("Li"));
    QCOMPARE(readAll(b.path()), file);
    openDialog();
    QCOMPARE(input<QLineEdit>(dialog, "name1")->text(), QStringLiteral("Wang"));
}

// Two sources meet in the dialog: edits left by a cancel, and names brought in by a match from the
// desk. The accepted match must replace the old names in the boxes, or the next OK would write
// them back over its players, while an edit the match says nothing about stays.
void TestSettings::desksMatchAccepted_dialogShowsIt_okKeepsIt()
{
    b.open("[SYS]\r\nname1=Li\r\nname2=Wang\r\nTerm1=旧队\r\nMatchName=旧比赛\r\n\r\n");
    Tfrm_set *dialog = openDialog();
    // The operator's own edit, cancelled: kept, as ever.
    input<QSpinBox>(dialog, "nb_rest")->setValue(90);
    input<QPushButton>(dialog, "btn_back")->click();
    MatchSession *session = b.app->session();
    // The message is received first and taken by Action_accept afterwards; the names are checked
    // after that second step.
    b.app->desk()->receive(R"({"seq": 7, "id": "MS-SF-1", "num": "37", "event": "男子单打",
        "round": "半决赛", "format": 15, "A": {"team": "中国队", "players": ["石宇奇"]},
        "B": {"team": "丹麦队", "players": ["安赛龙"]}})");
    b.trigger("Action_accept");
    QCOMPARE(session->settings().name1, QStringLiteral("石宇奇"));

    openDialog();
    QCOMPARE(input<QLineEdit>(dialog, "name1")->text(), QStringLiteral("石宇奇"));
    QCOMPARE(input<QLineEdit>(dialog, "name2")->text(), QStringLiteral("安赛龙"));
    QCOMPARE(input<QLineEdit>(dialog, "term1")->text(), QStringLiteral("中国队"));
    // The match name is made of the event and the round with a space between them. The format 15
    // shows as item 1 of the points box.
    QCOMPARE(input<QLineEdit>(dialog, "MatchName")->text(), QStringLiteral("男子单打 半决赛"));
    QCOMPARE(input<QComboBox>(dialog, "cbb_points")->currentIndex(), 1);
    QCOMPARE(input<QSpinBox>(dialog, "nb_rest")->value(), 90);
    // 确定 for a colour, or just Enter: the accepted match keeps its players.
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(session->settings().name1, QStringLiteral("石宇奇"));
    QCOMPARE(session->settings().Term2, QStringLiteral("丹麦队"));
    // The 90 was typed before the cancel. OK hands over what every box holds at that moment, so
    // the old edit takes effect now.
    QCOMPARE(session->settings().RestSeconds, 90);
    // OK changes settings only as far as the boxes go: the number of the accepted match is still
    // there.
    QCOMPARE(session->state().match.num, QStringLiteral("37"));

    // Undone: the names before, in the board and in the dialog alike.
    b.trigger("Action_undo");
    // A single undo reaches back past the OK to the names before the acceptance.
    QCOMPARE(session->settings().name1, QStringLiteral("Li"));
    openDialog();
    QCOMPARE(input<QLineEdit>(dialog, "name1")->text(), QStringLiteral("Li"));
    QCOMPARE(input<QLineEdit>(dialog, "MatchName")->text(), QStringLiteral("旧比赛"));
    // This second OK shows that the boxes were really refilled: stale ones would put 石宇奇 back.
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(session->settings().name1, QStringLiteral("Li"));
}

// OK with no edits is still a full write: the file gains every key the dialog knows, and the serve
// goes back to what the game number gives.
void TestSettings::ok_unchanged_rewritesEveryKey_resetsServe()
{
    b.open("[SYS]\ncur_Game=2\n");
    // Side 1 serves first in game 1 by default, and the sides alternate, so game 2 starts with
    // side 2.
    QVERIFY(b.shown("Light2"));
    b.trigger("Act_A_inc"); // the rally moves the serve to A
    QVERIFY(b.shown("Light1"));
    Tfrm_set *dialog = openDialog();
    input<QPushButton>(dialog, "btn_ok")->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(b.shown("Light2")); // back to the alternation rule
    // The serve is reset, but the point that moved it stays on the board.
    QCOMPARE(b.text("s1"), QStringLiteral("1"));

    const ConfigIni saved = b.reread();
    // The exact list checks order as well as content: cur_Game was in the file already and stays
    // first, and the rest follow in the order OK writes them. A new setting must be added here at
    // its place.
    QCOMPARE(
        saved.keys(SYS),
        (QStringList{"cur_Game",    "fqqat1",      "name1",        "name2",      "Term1",
                     "Term2",       "MatchName",   "mode",         "Color",      "Color_Font",
                     "Color_B_J",   "Color_Win",   "Color_fqq",    "Color_Line", "Color_L",
                     "Color_Score", "Color_BJ",    "Color_Person", "Color_Term", "PauseSeconds",
                     "RestSeconds", "Size_person", "Size_BJ",      "Size_Score", "Size_Bottom",
                     "Size_Term",   "Size_T",      "Size_Timer",   "percent1",   "percent2",
                     "percent3",    "percent4",    "Points",       "RemotePort", "BoardScreen",
                     "Court",       "BrokerHost",  "BrokerPort",   "BrokerUser", "ClickerA",
                     "ClickerB",    "ClickerUndo"}));
    QCOMPARE(saved.readInteger(SYS, "mode", -1), 0);
    QCOMPARE(saved.readInteger(SYS, "PauseSeconds", -1), 60);
    // Colours are stored as signed 32-bit ARGB. Yellowgreen is 0xFF9ACD32, which read as signed is
    // -6632142; aqua, 0xFF00FFFF, is -16711681.
    QCOMPARE(saved.readInteger(SYS, "Color_Win", 0), -6632142);
    QCOMPARE(saved.readInteger(SYS, "Color_L", 0), -16711681);
    QCOMPARE(saved.readBool(SYS, "fqqat1", false), true);
    // The dialog's colours now reach the board.
    QCOMPARE(b.get<RectShape>("r_score1")->fill(), QColor(Qt::cyan));
    QCOMPARE(b.get<RectShape>("r")->stroke(), QColor(Qt::cyan));
}

void TestSettings::ok_appliesToBoardAtOnce()
{
    // Game 1 is recorded as 21 : 15, so the board has a won game to paint in the winner's colour.
    b.open("[SYS]\ncur_Game=2\nScore_Game1A=21\nScore_Game1B=15\n");
    Tfrm_set *dialog = openDialog();
    input<QLineEdit>(dialog, "name2")->setText(QStringLiteral("Axelsen Viktor"));
    input<ColorPicker>(dialog, "Color_win")->setValue(int(QColor(Qt::red).rgba()));
    input<QSpinBox>(dialog, "Size_Score")->setValue(250);
    // Zero is a real choice and has to reach the file as 0, not be dropped as if it were unset.
    input<QSpinBox>(dialog, "percent4")->setValue(0);
    input<QSpinBox>(dialog, "nb_rest")->setValue(7);
    // The second button makes side 2 the first server of game 1.
    dialog->findChildren<QRadioButton *>().at(1)->setChecked(true);
    input<QPushButton>(dialog, "btn_ok")->click();

    QCOMPARE(b.text("p2"), QStringLiteral("Axelsen Viktor"));
    QCOMPARE(b.text("P22"), QStringLiteral("Axelsen Viktor"));
    QCOMPARE(b.get<RectShape>("A11")->fill(), QColor(Qt::red));
    QCOMPARE(b.label("s1")->font().pixelSize(), 250);
    QVERIFY(b.shown("Light1")); // side 2 first in game 1, so side 1 in game 2
    const ConfigIni saved = b.reread();
    QCOMPARE(saved.readString(SYS, "name2", {}), QStringLiteral("Axelsen Viktor"));
    QCOMPARE(saved.readInteger(SYS, "percent4", -1), 0);
    // The key is asked for as FQQat1 though it is written as fqqat1, so the lookup must ignore
    // case. The default is true, so a key not found would fail the check.
    QCOMPARE(saved.readBool(SYS, "FQQat1", true), false);
}

// The dialog can't show every value the file may hold. OK writes what it shows, so pressing it
// without an edit can change such a value in the file and on the board.
void TestSettings::ok_unnamedColourAndOutOfRangeShare_writtenAsShown()
{
    // The board takes 0x12345678 as it stands, alpha included. In the dialog the shares and sizes
    // are cut to the boxes' ranges, 120 to 100 and 200 to 150, and a colour without a name falls
    // back to the picker's default.
    b.open("[SYS]\nColor_BJ=0x12345678\npercent3=120\nSize_Bottom=200\nColor_Term=-16711681\n");
    QCOMPARE(b.label("j1")->palette().color(QPalette::WindowText), QColor::fromRgba(0x12345678));
    Tfrm_set *dialog = openDialog();
    QCOMPARE(input<QSpinBox>(dialog, "percent3")->value(), 100);
    QCOMPARE(input<QSpinBox>(dialog, "Size_Bottom")->value(), 150);
    QCOMPARE(input<ColorPicker>(dialog, "Color_BJ")->currentText(), QStringLiteral("yellow"));
    QCOMPARE(input<ColorPicker>(dialog, "Color_Term")->currentText(), QStringLiteral("aqua"));
    input<QPushButton>(dialog, "btn_ok")->click();

    const ConfigIni saved = b.reread();
    QCOMPARE(saved.readInteger(SYS, "percent3", 0), 100);
    QCOMPARE(saved.readInteger(SYS, "Size_Bottom", 0), 150);
    // -256 is 0xFFFFFF00, the yellow the picker fell back to, in place of 0x12345678.
    QCOMPARE(saved.readInteger(SYS, "Color_BJ", 0), -256);
    QCOMPARE(b.label("j1")->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

void TestSettings::chineseName_survivesOkRestartAndRedraw()
{
    b.open();
    Tfrm_set *dialog = openDialog();
    // The name starts with an ideographic space, which Qt counts as white space, so trimming
    // anywhere on the way to the file and back would show.
    const QString name = QStringLiteral("　石宇奇");
    input<QLineEdit>(dialog, "name1")->setText(name);
    input<QLineEdit>(dialog, "MatchName")->setText(QStringLiteral("男单决赛"));
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(b.text("p1"), name);

    b.open(); // a restart reads the file afresh
    QCOMPARE(b.text("p1"), name);
    QCOMPARE(b.text("P11"), name);
    QCOMPARE(b.text("lbl_MatchName"), QStringLiteral("男单决赛"));
    // 21 : 0 wins the game, so the next action can record it and redraw the board.
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu"); // the whole board drawn again
    QCOMPARE(b.text("j1"), QStringLiteral("1"));
    QCOMPARE(b.text("P11"), name);
}

// Checks the picker by itself, without a board: a value selects a name on an exact match of all 32
// bits, and otherwise the default given to the constructor.
void TestSettings::colourPicker_firstExactName()
{
    ColorPicker picker(QStringLiteral("p"), QStringLiteral("springgreen"));
    picker.setValue(int(0xFF00FFFF));
    // Aqua and cyan are the same colour, 0xFF00FFFF, so the order of the list decides which name
    // is shown.
    QCOMPARE(picker.currentText(), QStringLiteral("aqua")); // not cyan
    picker.setValue(int(0xFF00FFFE));
    // One step off in blue is enough to lose the name; the nearest colour is not sought.
    QCOMPARE(picker.currentText(), QStringLiteral("springgreen"));
    picker.setValue(int(0x8000FFFF)); // same colour, other alpha: no name
    QCOMPARE(picker.currentText(), QStringLiteral("springgreen"));
    picker.setValue(-6632142);
    QCOMPARE(picker.currentText(), QStringLiteral("yellowgreen"));
    QCOMPARE(picker.value(), -6632142);
}

void TestSettings::eachInput_writesItsOwnKey_data()
{
    // Every input set to a value of its own, so two inputs written to each other's keys show.
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    // The value is kept as the signed int the file holds, so one table serves for setting the
    // picker and for checking the key.
    const auto colour = [](Qt::GlobalColor c) { return QVariant(int(QColor(c).rgba())); };
    // The names of an input and its key often differ, as with nb_pause and PauseSeconds. A new row
    // needs a value that its input accepts and that no other key holds after OK, or the count of
    // holders at the end of the test goes wrong.
    const QList<std::tuple<const char *, const char *, QVariant>> rows{
        {"term1", "Term1", QStringLiteral("队甲")},
        {"term2", "Term2", QStringLiteral("队乙")},
        {"name1", "name1", QStringLiteral("甲")},
        {"name2", "name2", QStringLiteral("乙")},
        {"MatchName", "MatchName", QStringLiteral("决赛")},
        {"nb_pause", "PauseSeconds", 31},
        {"nb_rest", "RestSeconds", 32},
        {"Size_Timer", "Size_Timer", 33},
        {"Size_Term", "Size_Term", 34},
        {"Size_person", "Size_person", 35},
        {"Size_BJ", "Size_BJ", 36},
        {"Size_Score", "Size_Score", 37},
        {"Size_Bottom", "Size_Bottom", 38},
        {"percent1", "percent1", 39},
        {"percent2", "percent2", 40},
        {"percent3", "percent3", 41},
        {"percent4", "percent4", 42},
        {"Size_T", "Size_T", 43},
        {"Color_Font", "Color_Font", colour(Qt::red)},
        {"color_back", "Color", colour(Qt::green)},
        {"Color_B_J", "Color_B_J", colour(Qt::blue)},
        {"Color_win", "Color_Win", colour(Qt::magenta)},
        {"Color_Line", "Color_Line", colour(Qt::darkRed)},
        {"Color_BJ", "Color_BJ", colour(Qt::darkGreen)},
        {"Color_Score", "Color_Score", colour(Qt::darkBlue)},
        {"Color_Person", "Color_Person", colour(Qt::darkCyan)},
        {"Color_Term", "Color_Term", colour(Qt::darkMagenta)},
        {"Color_fqq", "Color_fqq", QVariant(int(QColor(0xff, 0xa5, 0).rgba()))}, // orange
        {"Color_L", "Color_L", colour(Qt::darkGray)},
    };
    for (const auto &[input, key, value] : rows)
        QTest::newRow(input) << QString::fromLatin1(input) << QString::fromLatin1(key) << value;
}

// Sets a single input, presses OK and looks for the value twice: under its own key, and then under
// all the others.
void TestSettings::eachInput_writesItsOwnKey()
{
    QFETCH(QString, inputName);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    b.open();
    Tfrm_set *dialog = openDialog();
    // Looked up as a plain QWidget, because the table mixes three kinds of input; the casts below
    // find out which one it is.
    QWidget *w = dialog->findChild<QWidget *>(inputName);
    QVERIFY(w);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(value.toString());
    else if (auto *box = qobject_cast<QSpinBox *>(w))
        box->setValue(value.toInt());
    else if (auto *picker = dynamic_cast<ColorPicker *>(w))
        picker->setValue(value.toInt());
    else
        QFAIL("unknown input");
    input<QPushButton>(dialog, "btn_ok")->click();
    const ConfigIni saved = b.reread();
    // Text and numbers are compared by their own readers. The default -2 is no value of the table,
    // so a key that wasn't written can't pass.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(saved.readString(SYS, key, {}), value.toString());
    else
        QCOMPARE(saved.readInteger(SYS, key, -2), value.toInt());
    // ... and no other input wrote that value.
    int holders = 0;
    // Compares the stored text of every key with that of the tested one, itself included. With
    // nb_pause at 31 the count is 1; were 31 written to RestSeconds as well, it would be 2.
    for (const QString &k : saved.keys(SYS))
        holders += saved.readString(SYS, k, {}) == saved.readString(SYS, key, {});
    QCOMPARE(holders, 1);
}

void TestSettings::enterIsOk_escIsCancel()
{
    b.openShown();
    Tfrm_set *dialog = openDialog();
    input<QLineEdit>(dialog, "name1")->setText(QStringLiteral("林丹"));
    // The key goes to the line edit, not to the dialog, as it would while the operator is typing;
    // it has to get through the edit to close the dialog.
    QTest::keyClick(input<QLineEdit>(dialog, "name1"), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!QFile::exists(b.path())); // Cancel writes nothing
    QCOMPARE(b.text("p1"), QStringLiteral("选手1"));
    openDialog();
    QCOMPARE(input<QLineEdit>(dialog, "name1")->text(), QStringLiteral("林丹")); // kept
    QTest::keyClick(input<QLineEdit>(dialog, "name1"), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(b.text("p1"), QStringLiteral("林丹"));
    QCOMPARE(b.reread().readString(SYS, "name1", {}), QStringLiteral("林丹"));
}

void TestSettings::points_readBack_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("item"); // 0 "21分制", 1 "15分制"
    QTest::newRow("absent") << QByteArray() << 0;
    QTest::newRow("15") << QByteArray("Points=15\n") << 1;
    QTest::newRow("21") << QByteArray("Points=21\n") << 0;
    // Text that is no number and a number that is no known format both count as 21.
    QTest::newRow("garbage") << QByteArray("Points=fifteen\n") << 0;
    QTest::newRow("other number") << QByteArray("Points=11\n") << 0;
}

void TestSettings::points_readBack()
{
    QFETCH(QByteArray, line);
    QFETCH(int, item);
    // The row's line is appended to the section, and an empty one leaves the key out.
    b.open("[SYS]\n" + line);
    // The board plays what the key names, and says so only for 15 points.
    QCOMPARE(b.text("lbl_MatchName"),
             item == 1 ? QStringLiteral("比赛名称（15分制）") : QStringLiteral("比赛名称"));
    Tfrm_set *dialog = openDialog();
    auto *points = input<QComboBox>(dialog, "cbb_points");
    QCOMPARE(points->currentIndex(), item);
    QCOMPARE(points->currentText(),
             item == 1 ? QStringLiteral("15分制") : QStringLiteral("21分制"));
    input<QPushButton>(dialog, "btn_ok")->click();
    const ConfigIni saved = b.reread();
    if (line.isEmpty()) // a new key goes after every older one
        QCOMPARE(saved.keys(SYS).indexOf(QStringLiteral("Points")),
                 saved.keys(SYS).indexOf(QStringLiteral("percent4")) + 1);
    // OK also mends the file: Points=fifteen and Points=11 both come back as 21.
    QCOMPARE(saved.readInteger(SYS, "Points", 0), item == 1 ? 15 : 21);
}

// The chosen format and the format of the match are two things. The choice goes over to the match
// at once while nothing has been played, and otherwise at the reset.
void TestSettings::points_freshMatchAtOnce_matchUnderWayAfterReset()
{
    b.open("[SYS]\nPauseSeconds=0\n");
    Tfrm_set *dialog = openDialog();
    input<QComboBox>(dialog, "cbb_points")->setCurrentIndex(1);
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(b.window->session()->match().format, Match::kFormat15); // a fresh match: at once
    // B's points must come first: with A first the game would be over at 15 : 0 and B would get
    // none.
    b.trigger("Act_B_inc", 13);
    b.trigger("Act_A_inc", 16); // the 16th is refused: 15 : 13 is won
    QCOMPARE(b.text("s1"), QStringLiteral("15"));
    b.trigger("Action_NextJu");
    QCOMPARE(b.text("A1"), QStringLiteral("15"));
    QCOMPARE(b.text("B1"), QStringLiteral("13"));
    QCOMPARE(b.text("j1"), QStringLiteral("1"));
    // Match_Points keeps the format the match is played in, apart from Points, which keeps the
    // choice.
    QCOMPARE(b.reread().readInteger(SYS, "Match_Points", 0), 15);

    // Back to 21 for the next match: the match under way keeps 15 until it is reset.
    openDialog();
    input<QComboBox>(dialog, "cbb_points")->setCurrentIndex(0);
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(b.window->session()->match().format, Match::kFormat15);
    QCOMPARE(b.text("lbl_MatchName"), QStringLiteral("比赛名称（15分制）"));
    // The reset is what takes up the waiting choice, in the session, the title and the file
    // together.
    b.window->ResetMatch();
    QCOMPARE(b.window->session()->match().format, Match::kFormat21);
    QCOMPARE(b.text("lbl_MatchName"), QStringLiteral("比赛名称"));
    QCOMPARE(b.reread().readInteger(SYS, "Match_Points", 0), 21);
}

void TestSettings::points_restartInFifteenPointMatch_goesOnAtFifteen()
{
    // The choice says 21 and the match says 15, and the match wins. Under 15 points, 15 : 10 is a
    // finished game, and so is 21 : 19, played on past 14 all; that makes one game each and a
    // decider.
    b.open("[SYS]\nPoints=21\ncur_Game=3\nScore_Game1A=15\nScore_Game1B=10\n"
           "Score_Game2A=19\nScore_Game2B=21\nMatch_Points=15\nPauseSeconds=30\n");
    QCOMPARE(b.window->session()->match().format, Match::kFormat15);
    QCOMPARE(b.text("j1"), QStringLiteral("1"));
    QCOMPARE(b.text("j2"), QStringLiteral("1"));
    // In a game to 15 the interval comes at 8; in a game to 21 it would come at 11, and these
    // eight points would not reach it.
    b.trigger("Act_A_inc", 8); // the interval of the deciding game: the ends change
    QVERIFY(b.countdownShown());
    QCOMPARE(b.countdownLetter(), QStringLiteral("T"));
    auto *ends = b.countdown()->findChild<Label *>(QStringLiteral("lbl_ends"));
    QVERIFY(!ends->isHidden());
    QCOMPARE(ends->text(), QStringLiteral("交换场地"));
}

// The rows cover both signs of a match under way, points in the current game and a recorded game,
// and both directions of the change. In the last row the choice equals the match's format, so
// nothing waits.
void TestSettings::points_choiceThatWaits_saidOnBoardAndInDialog_data()
{
    QTest::addColumn<QByteArray>("match");
    QTest::addColumn<int>("choice"); // cbb_points: 0 is 21, 1 is 15
    QTest::addColumn<bool>("waits");
    QTest::newRow("3 : 2 in game 1, 15 chosen") << QByteArray() << 1 << true;
    QTest::newRow("game recorded, 15 chosen")
        << QByteArray("cur_Game=2\nScore_Game1A=21\nScore_Game1B=3\n") << 1 << true;
    QTest::newRow("15-point match, 21 chosen")
        << QByteArray("Points=15\ncur_Game=2\nScore_Game1A=15\nScore_Game1B=3\nMatch_Points=15\n")
        << 0 << true;
    QTest::newRow("3 : 2 in game 1, 21 kept") << QByteArray() << 0 << false;
}

void TestSettings::points_choiceThatWaits_saidOnBoardAndInDialog()
{
    QFETCH(QByteArray, match);
    QFETCH(int, choice);
    QFETCH(bool, waits);
    openAtThreeTwo(match);
    // A copy, so it still holds the old format when it is compared after OK.
    const Match::Format before = b.window->session()->match().format;
    Tfrm_set *dialog = openDialog();
    auto *matchPoints = input<QLabel>(dialog, "lbl_matchPoints");
    QVERIFY(matchPoints->isHidden()); // the choice is the match's
    input<QComboBox>(dialog, "cbb_points")->setCurrentIndex(choice);
    // The label follows the box as soon as the choice changes, before OK is pressed.
    QCOMPARE(!matchPoints->isHidden(), waits);
    input<QPushButton>(dialog, "btn_ok")->click();
    QCOMPARE(b.window->session()->match().format, before); // never under play
    QCOMPARE(b.shown("lbl_Undo"), waits);
    if (waits) {
        QCOMPARE(b.text("lbl_Undo"), QStringLiteral("分制将在重置后生效"));
        // The notice goes away by itself, so the check polls, with a second to spare.
        QTRY_VERIFY_WITH_TIMEOUT(!b.shown("lbl_Undo"), 3000); // for two seconds
        // Opened again, the dialog names the match's format beside the choice.
        openDialog();
        // The label found at the first opening can still be used, as the dialog is hidden and
        // shown again, not rebuilt.
        QVERIFY(!matchPoints->isHidden());
        QCOMPARE(matchPoints->text(), QStringLiteral("本场：%1分制").arg(before.Game_Points));
    }
}

// 0 turns the port off and is accepted although it is below the limit; 1023 and 1024 stand on
// either side of it.
void TestSettings::port_belowTheSystemsPorts_refusedWithReason_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0, off") << 0 << true;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("80") << 80 << false;
    QTest::newRow("1023") << 1023 << false;
    QTest::newRow("1024") << 1024 << true;
}

void TestSettings::port_belowTheSystemsPorts_refusedWithReason()
{
    QFETCH(int, port);
    QFETCH(bool, accepted);
    b.openShown("[SYS]\n");
    Tfrm_set *dialog = openDialog();
    input<QSpinBox>(dialog, "nb_port")->setValue(port);
    input<QPushButton>(dialog, "btn_ok")->click();
    // The box is looked up after the click has returned, so the refusal has to open it without
    // waiting for an answer; a blocking box would hold the test at the click.
    auto *box = dialog->findChild<QMessageBox *>();
    if (accepted) {
        QVERIFY(!box);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(b.reread().readInteger(SYS, "RemotePort", -1), port);
        return;
    }
    QVERIFY(box && box->isVisible());
    QVERIFY(box->text().contains(QStringLiteral("1024–65535")));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QVERIFY(dialog->isVisible()); // nothing handed over: the operator mends the port
    // Getting the default back shows that the key was not written at all.
    QCOMPARE(b.reread().readInteger(SYS, "RemotePort", -1), -1);
    box->accept();
}

// Each row starts from 3 : 2, so the score afterwards tells which command ran: 4:2 is A+1, 3:3 is
// B+1, 3:1 is the undo and 3:2 is none.
void TestSettings::clicker_keysFromTheFile_onePressOneCommand_data()
{
    QTest::addColumn<QByteArray>("keys");     // as config.ini holds them
    QTest::addColumn<QKeyCombination>("key"); // pressed on the board, once, then held
    QTest::addColumn<QString>("score");       // A : B afterwards, from 3 : 2
    const QKeyCombination pgDown(Qt::Key_PageDown);
    QTest::newRow("off by default") << QByteArray() << pgDown << "3:2";
    QTest::newRow("Page Down: A+1") << QByteArray("ClickerA=PgDown\n") << pgDown << "4:2";
    QTest::newRow("a media key: B+1")
        << QByteArray("ClickerB=Media Next\n") << QKeyCombination(Qt::Key_MediaNext) << "3:3";
    QTest::newRow("Page Up: 撤销")
        << QByteArray("ClickerUndo=PgUp\n") << QKeyCombination(Qt::Key_PageUp) << "3:1";
    // A hand-edited file: a board key is left to the board, a key given twice to its first use.
    QTest::newRow("the board's Ctrl+A stays the board's")
        << QByteArray("ClickerB=Ctrl+A\n") << QKeyCombination(Qt::ControlModifier, Qt::Key_A)
        << "4:2";
    // The keys are given out in the order A, B, undo, so B+1 gets Page Down and the undo goes
    // without: 3:3, where the undo would have given 3:1.
    QTest::newRow("the same key twice: the first")
        << QByteArray("ClickerB=PgDown\nClickerUndo=PgDown\n") << pgDown << "3:3";
    // A value that names no key leaves its command without one, and the board still opens.
    QTest::newRow("a key that is no key")
        << QByteArray("ClickerA=\x01\xff%%nothing\n") << pgDown << "3:2";
}

void TestSettings::clicker_keysFromTheFile_onePressOneCommand()
{
    QFETCH(QByteArray, keys);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, score);
    openAtThreeTwo(keys);
    b.window->activateWindow();
    // Shortcuts run in the active window, so a key sent before this could be lost.
    QVERIFY(QTest::qWaitForWindowActive(b.window));
    // One press and three repeats follow. If the repeats counted too, Page Down as A+1 would end
    // at 7:2 instead of 4:2.
    QTest::keyPress(b.window, key.key(), key.keyboardModifiers());
    // Held: the repeats Qt marks as such run nothing more.
    for (int i = 0; i < 3; ++i)
        QTest::simulateEvent(b.window, true, key.key(), key.keyboardModifiers(), QString(), true);
    QTest::keyRelease(b.window, key.key(), key.keyboardModifiers());
    QCOMPARE(b.text("s1") + u':' + b.text("s2"), score);
}

// What the file's keys settle quietly, the dialog refuses with a reason: a key the board uses
// itself, or one given to two commands.
void TestSettings::clicker_dialog_boardKeyOrTwiceRefused_data()
{
    QTest::addColumn<QStringList>("keys"); // A+1, B+1, 撤销 as typed into the three boxes
    QTest::addColumn<QString>("refusal");  // empty: taken and written
    QTest::newRow("Page Down and Page Up") << QStringList{"PgDown", "", "PgUp"} << QString();
    QTest::newRow("a board key") << QStringList{"Ctrl+B", "", ""}
                                 << QStringLiteral("已是记分牌的快捷键");
    QTest::newRow("the serve's key")
        << QStringList{"", "Ctrl+F", ""} << QStringLiteral("已是记分牌的快捷键");
    QTest::newRow("one key twice")
        << QStringList{"PgDown", "PgDown", ""} << QStringLiteral("已用于另一项");
    QTest::newRow("Enter, the phone's answer")
        << QStringList{"", "", "Return"} << QStringLiteral("已是记分牌的快捷键");
}

void TestSettings::clicker_dialog_boardKeyOrTwiceRefused()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, refusal);
    b.openShown("[SYS]\n");
    Tfrm_set *dialog = openDialog();
    // In the order of the strings in each row: A+1, B+1, undo.
    const char *boxes[] = {"ked_clickerA", "ked_clickerB", "ked_clickerUndo"};
    for (int i = 0; i < 3; ++i)
        input<QKeySequenceEdit>(dialog, boxes[i])
            ->setKeySequence(QKeySequence::fromString(keys[i], QKeySequence::PortableText));
    input<QPushButton>(dialog, "btn_ok")->click();
    auto *box = dialog->findChild<QMessageBox *>();
    if (refusal.isEmpty()) {
        QVERIFY(!box);
        const ConfigIni saved = b.reread();
        // The default "?" tells a key that is missing from one stored empty.
        QCOMPARE(saved.readString(SYS, "ClickerA", "?"), keys[0]);
        QCOMPARE(saved.readString(SYS, "ClickerUndo", "?"), keys[2]);
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window));
        // The new key works on the board straight after OK, with no restart.
        QTest::keyClick(b.window, Qt::Key_PageDown);
        QCOMPARE(b.text("s1"), QStringLiteral("1"));
        return;
    }
    QVERIFY(box && box->isVisible());
    // The box's text is printed on failure, since the reason it gives is what the row is about.
    QVERIFY2(box->text().contains(refusal), qPrintable(box->text()));
    QVERIFY(dialog->isVisible()); // nothing handed over
    // One refused key holds back the whole dialog: ClickerA is not written even in the rows where
    // the fault lies in another box.
    QCOMPARE(b.reread().readString(SYS, "ClickerA", "?"), QStringLiteral("?"));
    box->accept();
}

void TestSettings::qtOwnTexts_inChinese()
{
    // What Qt draws itself, such as a line edit's context menu in the dialog, follows the
    // program's language, not the system's.
    setUpApplication(*qApp);
    // translate returns the source text when it finds no translation, so a result unlike the
    // source shows that Qt's own texts were loaded.
    QVERIFY(QCoreApplication::translate("QLineEdit", "&Undo") != QLatin1String("&Undo"));
    QVERIFY(
        QCoreApplication::translate("QLineEdit", "Select All").contains(QStringLiteral("全选")));
}

// Builds the application object the widgets need and runs the slots. The class has Q_OBJECT in a
// .cpp file, so its .moc must be included after it.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
