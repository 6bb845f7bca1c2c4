/*
 * Builds the settings dialog and moves values between its inputs and a BoardSettings. Construction
 * has a fixed order: buildGrid creates the inputs, those of the two small windows included, and
 * FormCreate then fills them. Tables of member pointers pair inputs with settings, and the loops
 * that fill, update and read the dialog run over them; the choices that need translating are
 * handled by hand beside those loops. OK checks the port and then the clicker's keys, and only if
 * both pass does it hide the dialog and emit confirmed with a copy of the values.
 */
#include "windows/untset.h"

#include "windows/widgets/colorpicker.h"
#include "windows/widgets/percentgrid.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

namespace {

const QSizeF kInputSize(100, 32);
const QSizeF kPickerSize(110, 32);

} // namespace

Tfrm_set::Tfrm_set(const BoardSettings &values, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frm_set"));
    setWindowTitle(QStringLiteral("设置"));
    // Must come before FormCreate, which freezes whatever size the dialog has by then.
    resize(698, 480);
    // FormCreate follows pointers that are null until buildGrid has run, so these two calls cannot
    // be swapped.
    buildGrid();
    FormCreate(values);
    // The screen's centre less the dialog's own half size gives the top left corner. On a
    // 1920×1080 screen at the origin that is (959, 539) - (348, 239) = (611, 300).
    if (const QScreen *screen = this->screen())
        move(screen->geometry().center() - rect().center());
}

QLabel *Tfrm_set::caption(const QString &name, const QString &text, int column, int row)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // PercentGrid takes the column before the row, the reverse of QGridLayout.
    GridPanelLayout1->grid()->addWidget(label, column, row);
    return label;
}

// The caption goes into the given column and the input into the next, so callers pass 0, 2 or 4 as
// the column. The caption text is read as UTF-8 because it is Chinese; the object names are plain
// ASCII.
QLineEdit *Tfrm_set::textBox(const Caption &label, const char *name, int column, int row)
{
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
    // What was clamped is also what settings() reads back: a stored Size_Bottom of 400 shows as
    // 150, and OK hands over 150. Without a range a QSpinBox would stop at 99.
    box->setRange(0, maximum); // a stored value outside the range is clamped into it
    GridPanelLayout1->grid()->addCentred(box, column + 1, row, kInputSize);
    return box;
}

// The design colour goes to the picker at creation; FormCreate then sets the stored value over it.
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
    // Three pairs of caption and input columns, then twelve rows, the last one for the buttons.
    // Each list adds up to about 100, so a row added or widened has to take its share from the
    // others.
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
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(QString::number(i + 1));
        radios->addWidget(radio);
        // The ids are 0 and 1 while the labels read 1 and 2. Id 0 stands for fqqat1 being true,
        // both when the dialog is filled and when it is read.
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
    caption(QStringLiteral("lbl_points"), QStringLiteral("分制"), 0, 10);
    cbb_points = new QComboBox;
    cbb_points->setObjectName(QStringLiteral("cbb_points"));
    cbb_points->addItems({QStringLiteral("21分制"), QStringLiteral("15分制")});
    grid->addCentred(cbb_points, 1, 10, kInputSize);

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
    // The box can hold only one continuous range, so it lets 1 to 1023 through as well;
    // portAcceptable turns those down when OK is pressed.
    nb_port = numberBox({"lbl_port", "远程端口"}, "nb_port", 65535, 4, 10);
    nb_port->setToolTip(QStringLiteral("0 = 关闭；1024–65535"));

    // A size of 0 fits the text to its place on the board, whatever the screen.
    for (QSpinBox *size :
         {Size_Term, Size_person, Size_BJ, Size_Score, Size_Bottom, Size_T, Size_Timer})
        size->setToolTip(QStringLiteral("0 = 自动适应"));

    // Row 11: the buttons.
    g_btns = new GridPanel(QStringLiteral("g_btns"));
    // From left to right the cells hold the match format notice, OK, the hall button, the clicker
    // button, Cancel and the screen choice. They are added below in another order, so go by the
    // column numbers.
    g_btns->grid()->setColumns({13, 15, 16.5, 16.5, 16, 23});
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
    // Under the format's choice, in the button row's free first cell.
    lbl_matchPoints = new QLabel;
    lbl_matchPoints->setObjectName(QStringLiteral("lbl_matchPoints"));
    lbl_matchPoints->setAlignment(Qt::AlignCenter);
    lbl_matchPoints->setStyleSheet(QStringLiteral("color: #b00000;"));
    g_btns->grid()->addWidget(lbl_matchPoints, 0, 0);
    g_btns->grid()->addWidget(btn_ok, 1, 0);
    g_btns->grid()->addWidget(btn_back, 4, 0);
    // The board's screen, in the button row's last free cell: each choice says what it is.
    cbb_screen = new QComboBox;
    cbb_screen->setObjectName(QStringLiteral("cbb_screen"));
    cbb_screen->setToolTip(QStringLiteral("比分板所在的屏幕；控制台在另一个屏幕上"));
    // The open list is made wider than the 150 pixel box so that a screen's name and size can be
    // read in full.
    cbb_screen->view()->setMinimumWidth(320);
    g_btns->grid()->addCentred(cbb_screen, 5, 0, QSizeF(150, 32));
    btn_hall = new QPushButton(QStringLiteral("大厅发布…"));
    btn_hall->setObjectName(QStringLiteral("btn_hall"));
    btn_hall->setToolTip(QStringLiteral("场地与消息服务器：全场各块比分板汇总到大厅页面"));
    g_btns->grid()->addCentred(btn_hall, 2, 0, QSizeF(100, 32));
    // btn_hall must exist by now, since buildHall connects it to the window it opens.
    buildHall();
    btn_clicker = new QPushButton(QStringLiteral("翻页器…"));
    btn_clicker->setObjectName(QStringLiteral("btn_clicker"));
    btn_clicker->setToolTip(QStringLiteral("用翻页器或小键盘记分：A方+1、B方+1、撤销"));
    g_btns->grid()->addCentred(btn_clicker, 3, 0, QSizeF(100, 32));
    // As with the hall, the opening button has to be there first.
    buildClicker();
    grid->addWidget(g_btns, 0, 11, 6);

    btn_ok->setDefault(true); // Enter is OK
    // OK goes through btn_okClick and not straight to accept, so that a refused input can keep the
    // dialog open.
    connect(btn_ok, &QPushButton::clicked, this, &Tfrm_set::btn_okClick);
    connect(btn_back, &QPushButton::clicked, this, &Tfrm_set::btn_backClick);
    // Connected before FormCreate runs, so filling in a stored 15 already triggers the notice
    // against the initial m_matchPoints of 21. It stays until setMatchPoints gives the real format
    // or the choice changes back.
    connect(cbb_points, &QComboBox::currentIndexChanged, this, &Tfrm_set::showMatchPoints);
}

void Tfrm_set::setMatchPoints(int points)
{
    m_matchPoints = points;
    showMatchPoints();
}

// With 15 chosen while the match runs to 21, the label reads 本场：21分制; once the two agree it is
// hidden.
void Tfrm_set::showMatchPoints()
{
    const int chosen = cbb_points->currentIndex() == 1 ? 15 : 21;
    lbl_matchPoints->setText(QStringLiteral("本场：%1分制").arg(m_matchPoints));
    lbl_matchPoints->setVisible(chosen != m_matchPoints);
}

// Which input shows which setting: one line each, for filling the dialog and reading it back.
template <class Input, class Value> struct Binding
{
    // Both are pointers to members, not to objects: this->*b.input finds the input in this dialog
    // and values.*b.value the field in the settings passed in. That is why one static table serves
    // filling, comparing and reading.
    Input *Tfrm_set::*input;
    Value BoardSettings::*value;
};

// A text setting listed here is filled, updated and read back without further code. One that is
// left out would reach settings() only as its default.
const Binding<QLineEdit, QString> Tfrm_set::kTexts[] = {
    {&Tfrm_set::name1, &BoardSettings::name1},
    {&Tfrm_set::name2, &BoardSettings::name2},
    {&Tfrm_set::term1, &BoardSettings::Term1},
    {&Tfrm_set::term2, &BoardSettings::Term2},
    {&Tfrm_set::MatchName, &BoardSettings::MatchName},
    {&Tfrm_set::ed_court, &BoardSettings::Court},
    {&Tfrm_set::ed_brokerHost, &BoardSettings::BrokerHost},
    {&Tfrm_set::ed_brokerUser, &BoardSettings::BrokerUser},
};

// Order has no meaning here. The limits are not in the table but in each box's range, set where
// the box is created.
const Binding<QSpinBox, int> Tfrm_set::kNumbers[] = {
    {&Tfrm_set::nb_port, &BoardSettings::RemotePort},
    {&Tfrm_set::nb_brokerPort, &BoardSettings::BrokerPort},
    {&Tfrm_set::nb_pause, &BoardSettings::PauseSeconds},
    {&Tfrm_set::nb_rest, &BoardSettings::RestSeconds},
    {&Tfrm_set::Size_Term, &BoardSettings::Size_Term},
    {&Tfrm_set::Size_person, &BoardSettings::Size_person},
    {&Tfrm_set::Size_BJ, &BoardSettings::Size_BJ},
    {&Tfrm_set::Size_Score, &BoardSettings::Size_Score},
    {&Tfrm_set::Size_Bottom, &BoardSettings::Size_Bottom},
    {&Tfrm_set::Size_T, &BoardSettings::Size_T},
    {&Tfrm_set::Size_Timer, &BoardSettings::Size_Timer},
    {&Tfrm_set::percent1, &BoardSettings::percent1},
    {&Tfrm_set::percent2, &BoardSettings::percent2},
    {&Tfrm_set::percent3, &BoardSettings::percent3},
    {&Tfrm_set::percent4, &BoardSettings::percent4},
};

// The names do not always match: color_back belongs to Color, and Color_win to Color_Win. Colours
// pass through as plain ints.
const Binding<ColorPicker, int> Tfrm_set::kColours[] = {
    {&Tfrm_set::color_back, &BoardSettings::Color},
    {&Tfrm_set::Color_Font, &BoardSettings::Color_Font},
    {&Tfrm_set::Color_B_J, &BoardSettings::Color_B_J},
    {&Tfrm_set::Color_fqq, &BoardSettings::Color_fqq},
    {&Tfrm_set::Color_Line, &BoardSettings::Color_Line},
    {&Tfrm_set::Color_L, &BoardSettings::Color_L},
    {&Tfrm_set::Color_Score, &BoardSettings::Color_Score},
    {&Tfrm_set::Color_BJ, &BoardSettings::Color_BJ},
    {&Tfrm_set::Color_Person, &BoardSettings::Color_Person},
    {&Tfrm_set::Color_Term, &BoardSettings::Color_Term},
    {&Tfrm_set::Color_win, &BoardSettings::Color_Win},
};

// Kept apart from the other texts because these values go through clickerKey in both directions.
// takeChanges does not run over this table.
const Binding<QKeySequenceEdit, QString> Tfrm_set::kKeys[] = {
    {&Tfrm_set::ked_clickerA, &BoardSettings::ClickerA},
    {&Tfrm_set::ked_clickerB, &BoardSettings::ClickerB},
    {&Tfrm_set::ked_clickerUndo, &BoardSettings::ClickerUndo},
};

void Tfrm_set::FormCreate(const BoardSettings &values)
{
    // The group is exclusive, so checking one button clears the other, and from here on one of
    // them is always checked.
    rbg_fqqGroup->button(values.fqqat1 ? 0 : 1)->setChecked(true);
    cbb_mode->setCurrentIndex(values.mode);
    // Any value other than 15 counts as 21, so a stored 11 would be shown and later handed back as
    // 21. settings() and showMatchPoints read the index by the same rule.
    cbb_points->setCurrentIndex(values.Points == 15 ? 1 : 0);
    // A negative screen number becomes 0, the automatic choice; listScreens needs an index that is
    // not negative.
    listScreens(std::max(0, values.BoardScreen));
    for (const auto &b : kTexts)
        (this->*b.input)->setText(values.*b.value);
    for (const auto &b : kNumbers)
        (this->*b.input)->setValue(values.*b.value);
    for (const auto &b : kColours)
        (this->*b.input)->setValue(values.*b.value);
    for (const auto &b : kKeys)
        (this->*b.input)->setKeySequence(clickerKey(values.*b.value));

    setFixedSize(size()); // single border: not resizable
    // Matches are always best of three; the selector only shows it.
    cbb_mode->setCurrentIndex(0);
    // Nobody can change the selector now, so settings() gives mode 0 whatever was stored.
    cbb_mode->setEnabled(false);
}

// Compares the two settings with each other and not with the inputs, which is what spares unsaved
// edits. If only name1 went from A to B, its box becomes B even over an edit, while a half typed
// name2 stays as it is. The mode, the screen and the clicker's keys are not compared.
void Tfrm_set::takeChanges(const BoardSettings &before, const BoardSettings &after)
{
    if (before.fqqat1 != after.fqqat1)
        rbg_fqqGroup->button(after.fqqat1 ? 0 : 1)->setChecked(true);
    if (before.Points != after.Points)
        cbb_points->setCurrentIndex(after.Points == 15 ? 1 : 0);
    for (const auto &b : kTexts) {
        if (before.*b.value != after.*b.value)
            (this->*b.input)->setText(after.*b.value);
    }
    for (const auto &b : kNumbers) {
        if (before.*b.value != after.*b.value)
            (this->*b.input)->setValue(after.*b.value);
    }
    for (const auto &b : kColours) {
        if (before.*b.value != after.*b.value)
            (this->*b.input)->setValue(after.*b.value);
    }
}

// Starts from a default BoardSettings, so a field that has neither a line here nor a table entry
// comes out with its default, not with the value the dialog was created from.
BoardSettings Tfrm_set::settings() const
{
    BoardSettings v;
    v.fqqat1 = rbg_fqqGroup->checkedId() == 0;
    v.mode = cbb_mode->currentIndex();
    v.Points = cbb_points->currentIndex() == 1 ? 15 : 21;
    // The list position is the setting itself: 0 for automatic, 1 for the first screen, and so on.
    v.BoardScreen = cbb_screen->currentIndex();
    for (const auto &b : kTexts)
        v.*b.value = (this->*b.input)->text();
    for (const auto &b : kNumbers)
        v.*b.value = (this->*b.input)->value();
    for (const auto &b : kColours)
        v.*b.value = (this->*b.input)->value();
    // Cut to the first key and written as portable text, which does not vary with language or
    // platform and is the form clickerKey parses when the dialog is filled.
    for (const auto &b : kKeys)
        v.*b.value =
            clickerKey((this->*b.input)->keySequence()).toString(QKeySequence::PortableText);
    return v;
}

// The window is taken by reference so that the caller's member is set here. It is a child of the
// dialog and is deleted with it; the returned layout belongs to the window.
QFormLayout *Tfrm_set::smallWindow(QDialog *&window, const char *name, const QString &title)
{
    window = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QLatin1String(name));
    window->setWindowTitle(title);
    return new QFormLayout(window);
}

// Call this after the inputs have been added, because rows are appended and the note and 关闭 belong
// at the bottom.
void Tfrm_set::addClose(QDialog *window, QFormLayout *form, const QString &note,
                        const char *closeName, QPushButton *opener)
{
    auto *text = new QLabel(note);
    text->setWordWrap(true);
    form->addRow(text);
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QLatin1String(closeName));
    form->addRow(close);
    // Closing only hides the small window. Its inputs keep their contents, and settings() reads
    // them when the main dialog's OK is pressed.
    connect(close, &QPushButton::clicked, window, &QDialog::accept);
    // open() returns at once and blocks the main dialog while the small window is up, so OK cannot
    // be pressed over it.
    connect(opener, &QPushButton::clicked, window, &QDialog::open);
}

void Tfrm_set::buildHall()
{
    QFormLayout *form = smallWindow(frm_hall, "frm_hall", QStringLiteral("大厅发布"));
    const auto line = [](const char *name, int maxLength) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(maxLength);
        edit->setMinimumWidth(220);
        return edit;
    };
    ed_court = line("ed_court", 32);
    ed_court->setPlaceholderText(QStringLiteral("例如 3"));
    ed_brokerHost = line("ed_brokerHost", 253);
    ed_brokerHost->setPlaceholderText(QStringLiteral("空 = 不发布"));
    ed_brokerUser = line("ed_brokerUser", 64);
    nb_brokerPort = new QSpinBox;
    nb_brokerPort->setObjectName(QStringLiteral("nb_brokerPort"));
    // There is no 0 here, unlike nb_port: publishing is switched off by an empty host. A stored 0
    // would be shown and handed back as 1.
    nb_brokerPort->setRange(1, 65535);
    form->addRow(QStringLiteral("场地"), ed_court);
    form->addRow(QStringLiteral("消息服务器"), ed_brokerHost);
    form->addRow(QStringLiteral("端口"), nb_brokerPort);
    form->addRow(QStringLiteral("用户名"), ed_brokerUser);
    addClose(frm_hall, form,
             QStringLiteral("密码不存入 config.ini：写在它旁边的 broker-password.txt "
                            "中（仅本人可读）。\n设置在按“确定”后生效。"),
             "btn_hallClose", btn_hall);
}

void Tfrm_set::buildClicker()
{
    QFormLayout *form = smallWindow(frm_clicker, "frm_clicker", QStringLiteral("翻页器"));
    const auto keyBox = [form](const char *name, const QString &label) {
        auto *edit = new QKeySequenceEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(160);
        auto *clear = new QPushButton(QStringLiteral("清除"));
        // An emptied input means that the action has no key; clickerAcceptable skips it and
        // settings() stores an empty text.
        QObject::connect(clear, &QPushButton::clicked, edit, &QKeySequenceEdit::clear);
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(clear);
        form->addRow(label, row);
        return edit;
    };
    ked_clickerA = keyBox("ked_clickerA", QStringLiteral("A方 +1"));
    ked_clickerB = keyBox("ked_clickerB", QStringLiteral("B方 +1"));
    ked_clickerUndo = keyBox("ked_clickerUndo", QStringLiteral("撤销"));
    addClose(frm_clicker, form,
             QStringLiteral("点一下输入框，再按翻页器或小键盘上的键（如 Page Up、Page Down、"
                            "媒体键）；清除 = 不用。\n不能与记分牌的快捷键相同。"
                            "设置在按“确定”后生效。"),
             "btn_clickerClose", btn_clicker);
}

// The text is cut to 64 characters before parsing, which bounds the work on an overlong stored
// value.
QKeySequence Tfrm_set::clickerKey(const QString &text)
{
    return clickerKey(QKeySequence::fromString(text.left(64), QKeySequence::PortableText));
}

// A QKeySequenceEdit can record several keys in a row, but a clicker action has one: "PgUp,
// PgDown" becomes PgUp. Filling, checking and reading all use this, so they agree on which key
// counts.
QKeySequence Tfrm_set::clickerKey(const QKeySequence &keys)
{
    return keys.isEmpty() ? QKeySequence() : QKeySequence(keys[0]);
}

bool Tfrm_set::clickerAcceptable()
{
    // Starts with the board's keys and grows by each key accepted. If A and B are both PgUp, A's
    // is added first and B's is then found, so the refusal points to B, the later input.
    QList<QKeySequence> taken = m_boardKeys;
    for (const auto &b : kKeys) {
        QKeySequenceEdit *edit = this->*b.input;
        const QKeySequence key = clickerKey(edit->keySequence());
        // Unused actions are passed over; otherwise two empty inputs would count as the same key.
        if (key.isEmpty())
            continue;
        if (taken.contains(key)) {
            // Tells the two reasons apart: a key that is taken but not among the board's own must
            // have come from an earlier input in this loop.
            const bool board = m_boardKeys.contains(key);
            refuse(QStringLiteral("翻页器的键 %1 %2，请换一个。")
                       .arg(key.toString(QKeySequence::NativeText),
                            board ? QStringLiteral("已是记分牌的快捷键")
                                  : QStringLiteral("已用于另一项")),
                   edit);
            return false;
        }
        taken.append(key);
    }
    return true;
}

// Does not wait for an answer: the box opens and the call returns, so callers have to report the
// failure themselves. The box deletes itself when closed.
void Tfrm_set::refuse(const QString &text, QWidget *input)
{
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Focus moves only after the box is gone, as the box holds it until then. With the input as
    // the connection's context, the lambda is not run if the input has been destroyed.
    connect(box, &QMessageBox::finished, input, [input] {
        input->setFocus();
        // A number is selected whole so that typing replaces it.
        if (auto *spin = qobject_cast<QSpinBox *>(input))
            spin->selectAll();
    });
    box->open();
}

// Rebuilds the list so that an item's position equals the stored screen number. The choice has to
// come in as an argument because clear() loses the current index.
void Tfrm_set::listScreens(int chosen)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    cbb_screen->clear();
    cbb_screen->addItem(QStringLiteral("大屏：自动"));
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *s = screens.at(i);
        QString text = QStringLiteral("大屏：%1 %2 %3×%4")
                           .arg(i + 1)
                           .arg(s->name())
                           .arg(s->size().width())
                           .arg(s->size().height());
        if (s == QGuiApplication::primaryScreen())
            text += QStringLiteral("（主屏幕）");
        cbb_screen->addItem(text);
    }
    // Fills the gap up to a screen that is no longer there. With two screens connected and 4
    // chosen, entries 3 and 4 are added as 未连接, so position 4 exists and the choice survives being
    // read back.
    for (int i = int(screens.size()) + 1; i <= chosen; ++i)
        cbb_screen->addItem(QStringLiteral("大屏：%1（未连接）").arg(i));
    cbb_screen->setCurrentIndex(chosen);
}

void Tfrm_set::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Screens may have come or gone since the dialog was last shown. The index is read before
    // listScreens clears the list.
    listScreens(cbb_screen->currentIndex());
}

bool Tfrm_set::portAcceptable()
{
    const int port = nb_port->value();
    // 1023 is refused and 1024 passes; the upper end is already held at 65535 by the box's range.
    if (port == 0 || port >= 1024)
        return true;
    refuse(QStringLiteral("远程端口须为0（关闭）或1024–65535：%1以下的端口"
                          "只有系统服务才能使用。")
               .arg(1024),
           nb_port);
    return false;
}

void Tfrm_set::btn_okClick()
{
    // The port is checked first, and a failure there skips the keys, so one press of OK brings up
    // one message at most.
    if (!portAcceptable() || !clickerAcceptable())
        return; // the dialog stays open on the input refused
    const BoardSettings values = settings();
    // Hidden before the signal goes out, so whoever handles confirmed directly runs with the
    // dialog already out of the way.
    accept(); // hides
    emit confirmed(values);
}

// Esc and the title bar's close button reach QDialog's reject without passing through here, so
// work added to this method would not run for them.
void Tfrm_set::btn_backClick()
{
    reject(); // hides; nothing is handed over
}
