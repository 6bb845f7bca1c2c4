/*
 * Builds the settings dialog and carries values between its inputs and the SYS section of the main
 * window's ini. The constructor creates the inputs in buildGrid(), then FormCreate() fills them
 * from the ini and from the main window's countdown lengths. Nothing goes back until btn_okClick()
 * writes the whole set, saves it and has the main window refresh; btn_backClick() leaves the ini
 * alone. A setting therefore lives in three places, its input in buildGrid(), its read in
 * FormCreate() and its write in btn_okClick(), and the key must be spelled alike in the last two.
 */
#include "settings/untset.h"

#include "scoreboard/untmain.h"
#include "settings/configini.h"
#include "ui/colorpicker.h"
#include "ui/percentgrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// Reads and writes share this section name, so a value saved by OK is found again by FormCreate().
const QString SYS = QStringLiteral("SYS");
const QSizeF kInputSize(100, 32);
const QSizeF kPickerSize(110, 32);

} // namespace

// With a parent and the Qt::Dialog flag this is a window of its own that stays above the board and
// is destroyed with it. m_main must be set before the body runs, because FormCreate() reads
// through it.
Tfrm_set::Tfrm_set(Tfrmmain *main)
    : QWidget(main, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint),
      m_main(main)
{
    setObjectName(QStringLiteral("frm_set"));
    setWindowTitle(QStringLiteral("设置"));
    // Must come before FormCreate(), which freezes whatever size the window has then, and before
    // the centring below, which uses rect().
    resize(698, 480);
    // FormCreate() dereferences the inputs made here, so the order of these two calls cannot
    // change.
    buildGrid();
    FormCreate();
    // Centres on the whole screen the board is on, not on the board itself. On a 1920x1080 screen
    // at the origin the centres are (959, 539) and (348, 239), so the window moves to (611, 300).
    // Without a screen it stays where the window system puts it.
    if (const QScreen *screen = main->screen())
        move(screen->geometry().center() - rect().center());
}

QLabel *Tfrm_set::caption(const QString &name, const QString &text, int column, int row)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    GridPanelLayout1->grid()->addWidget(label, column, row);
    return label;
}

// Puts the caption in the given column and the input in the next one, so each call takes two
// neighbouring cells of the row; numberBox() and colourBox() do the same.
QLineEdit *Tfrm_set::textBox(const Caption &label, const char *name, int column, int row)
{
    // The name is plain ASCII, but the text is Chinese in UTF-8: read as Latin-1 it would show as
    // garbage.
    caption(QLatin1String(label.name), QString::fromUtf8(label.text), column, row);
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    GridPanelLayout1->grid()->addCentred(edit, column + 1, row, kInputSize);
    return edit;
}

QSpinBox *Tfrm_set::numberBox(const Caption &label, const char *name, int maximum, int column,
                              int row)
{
    caption(QLatin1String(label.name), QString::fromUtf8(label.text), column, row);
    auto *box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum); // a stored value outside the range is clamped into it
    GridPanelLayout1->grid()->addCentred(box, column + 1, row, kInputSize);
    return box;
}

// designColour is only the picker's starting colour. FormCreate() gives each picker the stored
// value or its own fallback, which need not match: Color_fqq starts as black here but falls back
// to -256 there.
ColorPicker *Tfrm_set::colourBox(const Caption &label, const char *name, const char *designColour,
                                 int column, int row)
{
    caption(QLatin1String(label.name), QString::fromUtf8(label.text), column, row);
    auto *picker = new ColorPicker(QLatin1String(name), QLatin1String(designColour));
    GridPanelLayout1->grid()->addCentred(picker, column + 1, row, kPickerSize);
    return picker;
}

void Tfrm_set::buildGrid()
{
    GridPanelLayout1 = new GridPanel(QStringLiteral("GridPanelLayout1"), this);
    (new PercentGrid(this))->addWidget(GridPanelLayout1, 0, 0);
    PercentGrid *grid = GridPanelLayout1->grid();
    // Shares of the width, six columns in three caption and input pairs, adding up to about 100.
    // The twelve row shares below add up to 100 as well, so another row means sharing the height
    // out again.
    grid->setColumns({12.59, 14.95, 20.50, 24.52, 12.46, 14.99});
    grid->setRows({8.85, 8.77, 8.70, 8.61, 8.52, 8.43, 8.32, 8.21, 8.10, 7.97, 7.83, 7.69});

    // Columns 0-1: match and names.
    caption(QStringLiteral("lbl_mode"), QStringLiteral("赛制"), 0, 0);
    cbb_mode = new QComboBox;
    cbb_mode->setObjectName(QStringLiteral("cbb_mode"));
    cbb_mode->addItems(
        {QStringLiteral("三局两胜制"), QStringLiteral("五局三胜制"), QStringLiteral("七局四胜制")});
    grid->addCentred(cbb_mode, 1, 0, kInputSize);

    caption(QStringLiteral("lbl_fqq"), QStringLiteral("首局发球权"), 0, 1);
    rbg_fqq = new QWidget;
    rbg_fqq->setObjectName(QStringLiteral("rbg_fqq"));
    auto *radios = new QHBoxLayout(rbg_fqq);
    rbg_fqqGroup = new QButtonGroup(rbg_fqq);
    // The ids are set by hand because the load and the save rely on them: id 0 is the button
    // labelled 1, id 1 the one labelled 2. Left to itself, QButtonGroup would hand out negative
    // ids.
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(QString::number(i + 1));
        radios->addWidget(radio);
        rbg_fqqGroup->addButton(radio, i);
    }
    grid->addWidget(rbg_fqq, 1, 1);

    term1 = textBox({"Label9", "参赛队1"}, "term1", 0, 2);
    term2 = textBox({"Label10", "参赛队2"}, "term2", 0, 3);
    name1 = textBox({"lbl_name1", "选手1"}, "name1", 0, 4);
    name2 = textBox({"lbl_name2", "选手2"}, "name2", 0, 5);
    MatchName = textBox({"lbl_matchname", "比赛名称"}, "MatchName", 0, 6);
    nb_pause = numberBox({"lbl_pause", "暂停"}, "nb_pause", 200, 0, 7);
    nb_rest = numberBox({"lbl_rest", "局间休息"}, "nb_rest", 200, 0, 8);
    Size_Timer = numberBox({"Label13", "计时字号"}, "Size_Timer", 300, 0, 9);

    // Columns 2-3: colours.
    Color_Font = colourBox({"lbl_font", "字体色"}, "Color_Font", "black", 2, 0);
    color_back = colourBox({"lbl_back", "背景色"}, "color_back", "white", 2, 1);
    Color_B_J = colourBox({"lbl_b_j", "底部比局底色"}, "Color_B_J", "springgreen", 2, 2);
    Color_win = colourBox({"lbl_winColor", "底部胜方底色"}, "Color_win", "yellowgreen", 2, 3);
    Color_Line = colourBox({"lbl_line", "底部隔离条色"}, "Color_Line", "aqua", 2, 4);
    Color_BJ = colourBox({"lbllbl", "比局字体色"}, "Color_BJ", "yellow", 2, 5);
    Color_Score = colourBox({"Label1", "比分字体色"}, "Color_Score", "black", 2, 6);
    Color_Person = colourBox({"Label3", "选手字体色"}, "Color_Person", "black", 2, 7);
    Color_Term = colourBox({"Label16", "参赛队字体色"}, "Color_Term", "black", 2, 8);
    Color_fqq = colourBox({"Label15", "发球权"}, "Color_fqq", "black", 2, 9);
    Color_L = colourBox({"Label19", "线条色"}, "Color_L", "black", 2, 10);

    // Columns 4-5: sizes and row shares.
    Size_Term = numberBox({"Label8", "队伍字号"}, "Size_Term", 300, 4, 0);
    Size_person = numberBox({"Label2", "选手字号"}, "Size_person", 300, 4, 1);
    Size_BJ = numberBox({"Label4", "比局字号"}, "Size_BJ", 300, 4, 2);
    Size_Score = numberBox({"Label6", "比分字号"}, "Size_Score", 300, 4, 3);
    Size_Bottom = numberBox({"Label7", "底部字号"}, "Size_Bottom", 150, 4, 4);
    percent1 = numberBox({"Label5", "行1占比"}, "percent1", 100, 4, 5);
    percent2 = numberBox({"Label11", "行2占比"}, "percent2", 100, 4, 6);
    percent3 = numberBox({"Label14", "行3占比"}, "percent3", 100, 4, 7);
    percent4 = numberBox({"Label12", "行4占比"}, "percent4", 100, 4, 8);
    Size_T = numberBox({"Label17", "T-字号"}, "Size_T", 200, 4, 9);

    // Row 11: the buttons.
    g_btns = new GridPanel(QStringLiteral("g_btns"));
    // Five columns for two buttons: they sit in columns 1 and 3, and the empty 0, 2 and 4 are the
    // margins and the gap between them.
    g_btns->grid()->setColumns({17.07, 18.42, 19.89, 21.46, 23.16});
    btn_ok = new QPushButton(QStringLiteral("确定"));
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_back = new QPushButton(QStringLiteral("取消"));
    btn_back->setObjectName(QStringLiteral("btn_back"));
    for (QPushButton *b : {btn_ok, btn_back}) {
        b->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid #8a8a8a; border-radius: 3px;"
                           " background: #f4f4f4; }"
                           "QPushButton:hover { background: #e5f1fb; }"
                           "QPushButton:pressed { background: #cce4f7; }"));
    }
    g_btns->grid()->addWidget(btn_ok, 1, 0);
    g_btns->grid()->addWidget(btn_back, 3, 0);
    grid->addWidget(g_btns, 0, 11, 6);

    connect(btn_ok, &QPushButton::clicked, this, &Tfrm_set::btn_okClick);
    connect(btn_back, &QPushButton::clicked, this, &Tfrm_set::btn_backClick);
}

// Loads every input, each with its own fallback for a key the ini lacks. It needs the widgets from
// buildGrid() and writes nothing to the ini.
void Tfrm_set::FormCreate()
{
    const ConfigIni &ini = m_main->configIni();
    auto number = [&ini](const char *key, int def) {
        return ini.readInteger(SYS, QLatin1String(key), def);
    };
    auto text = [&ini](const char *key, const QString &def) {
        return ini.readString(SYS, QLatin1String(key), def);
    };

    // fqqat1 is stored as a yes or no: true checks id 0, labelled 1, and false checks id 1,
    // labelled 2. One button is thus checked from the start, and the save can test checkedId()
    // alone.
    rbg_fqqGroup->button(ini.readBool(SYS, QStringLiteral("fqqat1"), true) ? 0 : 1)
        ->setChecked(true);
    name1->setText(text("name1", QStringLiteral("选手1")));
    name2->setText(text("name2", QStringLiteral("选手2")));
    term1->setText(text("Term1", QStringLiteral("参赛队1")));
    term2->setText(text("Term2", QStringLiteral("参赛队2")));
    MatchName->setText(text("MatchName", QStringLiteral("比赛名称")));
    cbb_mode->setCurrentIndex(number("mode", 1));
    // The two countdown lengths come from the main window's own fields, not from the ini, though
    // OK writes them there. The boxes stop at 200: a length of 300 shows as 200, and OK then
    // stores 200 even if nobody touched the box.
    nb_pause->setValue(m_main->PauseSeconds);
    nb_rest->setValue(m_main->RestSeconds);
    Size_Term->setValue(number("Size_Term", 45));
    Size_person->setValue(number("Size_person", 50));
    Size_BJ->setValue(number("Size_BJ", 50));
    Size_Score->setValue(number("Size_Score", 100));
    Size_Bottom->setValue(number("Size_Bottom", 16));
    Size_T->setValue(number("Size_T", 50));
    Size_Timer->setValue(number("Size_Timer", 80));
    // The four fallbacks add up to 100 (15 + 15 + 55 + 15). Each box is limited to 0 to 100 by
    // itself, and nothing here ties their sum together.
    percent1->setValue(number("percent1", 15));
    percent2->setValue(number("percent2", 15));
    percent3->setValue(number("percent3", 55));
    percent4->setValue(number("percent4", 15));
    // Some keys are not the widget's name: color_back is kept under Color, Color_win under
    // Color_Win, and term1 and term2 under Term1 and Term2. Renaming a key on one side only would
    // make the saved value come back as its fallback.
    color_back->setValue(number("Color", -1));
    Color_Font->setValue(number("Color_Font", -16777216));
    Color_B_J->setValue(number("Color_B_J", -16711681));
    Color_fqq->setValue(number("Color_fqq", -256));
    Color_Line->setValue(number("Color_Line", -16711681));
    Color_L->setValue(number("Color_L", -16711681));
    Color_Score->setValue(number("Color_Score", -16777216));
    Color_BJ->setValue(number("Color_BJ", -16777216));
    Color_Person->setValue(number("Color_Person", -16777216));
    Color_Term->setValue(number("Color_Term", -16777216));
    Color_win->setValue(number("Color_Win", -6632142));

    setFixedSize(size()); // single border: not resizable
    // Matches are always best of three; the selector only shows it.
    cbb_mode->setCurrentIndex(0);
    cbb_mode->setEnabled(false);
}

// Takes the inputs as they stand. There is no check of its own, since the number boxes already
// hold their values within range; an empty text box is stored as empty text.
void Tfrm_set::btn_okClick()
{
    ConfigIni &ini = m_main->configIni();
    auto put = [&ini](const char *key, int value) {
        ini.writeInteger(SYS, QLatin1String(key), value);
    };
    auto putText = [&ini](const char *key, const QLineEdit *edit) {
        ini.writeString(SYS, QLatin1String(key), edit->text());
    };

    ini.writeBool(SYS, QStringLiteral("fqqat1"), rbg_fqqGroup->checkedId() == 0);
    putText("name1", name1);
    putText("name2", name2);
    putText("Term1", term1);
    putText("Term2", term2);
    putText("MatchName", MatchName);
    // FormCreate() leaves the disabled selector at index 0, so OK stores 0 here whatever mode the
    // ini held before.
    put("mode", cbb_mode->currentIndex());
    put("Color", color_back->value());
    put("Color_Font", Color_Font->value());
    put("Color_B_J", Color_B_J->value());
    put("Color_Win", Color_win->value());
    put("Color_fqq", Color_fqq->value());
    put("Color_Line", Color_Line->value());
    put("Color_L", Color_L->value());
    put("Color_Score", Color_Score->value());
    put("Color_BJ", Color_BJ->value());
    put("Color_Person", Color_Person->value());
    put("Color_Term", Color_Term->value());
    put("PauseSeconds", nb_pause->value());
    put("RestSeconds", nb_rest->value());
    put("Size_person", Size_person->value());
    put("Size_BJ", Size_BJ->value());
    put("Size_Score", Size_Score->value());
    put("Size_Bottom", Size_Bottom->value());
    put("Size_Term", Size_Term->value());
    put("Size_T", Size_T->value());
    put("Size_Timer", Size_Timer->value());
    put("percent1", percent1->value());
    put("percent2", percent2->value());
    put("percent3", percent3->value());
    put("percent4", percent4->value());
    // Comes after the last write, so a new key belongs above this call.
    ini.UpdateFile();
    hide();
    m_main->activateWindow();

    // The board is refreshed only once all values are in the ini, so whatever these calls read
    // from it is already the new setting.
    m_main->p_set();
    m_main->SetBottomVisible();
    m_main->Refresh_Scores_Game();
}

// Drops the edits simply by not writing them. hide() keeps the window and what was typed in it; it
// is FormCreate() that puts the stored values back into the inputs.
void Tfrm_set::btn_backClick()
{
    hide();
    m_main->activateWindow(); // the operator goes on scoring from the keyboard
}
