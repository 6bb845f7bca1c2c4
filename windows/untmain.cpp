#include "windows/untmain.h"

#include "core/matchsession.h"
#include "windows/application.h"
#include "windows/untinfo.h"
#include "windows/untset.h"
#include "windows/unttimer.h"
#include "windows/widgets/idlepointer.h"
#include "windows/widgets/percentgrid.h"
#include "windows/widgets/shapes.h"
#include "windows/widgets/textfit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

// The tool column's design width (11.06 % of the 674-unit design board). The serve circles are
// sized from it before the first layout, so they come out the same on every screen.
constexpr double kDesignToolWidth = 74.5;

// The pointer leaves the spectators' view after this long without a movement.
constexpr int kPointerIdleMs = 3000;

// How long the board's notices show: an undo, a format that waits for the reset.
constexpr int kNoticeMs = 2000;

// The remote window closes this long after the first phone has proved the PIN.
constexpr int kRemoteCloseMs = 3000;

// Tags of the labels: the text-colour role (0 is the general text colour).
constexpr int kTagGeneral = 0;

QColor argb(int value)
{
    return QColor::fromRgba(QRgb(quint32(value)));
}

} // namespace

Tfrmmain::Tfrmmain(MatchSession *session, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_session(session)
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(AppTitle);
    setAutoFillBackground(true);
    resize(674, 501);
    buildBoard();
    buildActions();
    buildMenu();
    FormCreate();
    // Only where the spectators look: the board's screen (with the countdown over it).
    new IdlePointer(
        kPointerIdleMs, [this](const QPoint &at) { return geometry().contains(at); }, this);
    connect(m_session, &MatchSession::changed, this, &Tfrmmain::draw);
    connect(m_session, &MatchSession::settingsApplied, this, &Tfrmmain::settingsApplied);
    connect(m_session, &MatchSession::countdownStarted, this, &Tfrmmain::showCountdown);
    connect(m_session, &MatchSession::saved, this, &Tfrmmain::showSaveResult);
    connect(m_session, &MatchSession::notice, this,
            [this](const QString &text) { showNotice(text); });
}

Tfrmmain::~Tfrmmain() = default;

Tfrm_info *Tfrmmain::aboutWindow()
{
    if (!frm_info) {
        frm_info = new Tfrm_info(AppTitle, QStringLiteral(SCOREBOARD_HOMEPAGE),
                                 QStringLiteral(SCOREBOARD_CONTACT), this);
        connect(frm_info, &Tfrm_info::closed, this, &Tfrmmain::takeKeyboard);
        frm_info->addActions(actions()); // the keys score while it is open, as everywhere
    }
    return frm_info;
}

// --- building the board --------------------------------------------------------------------

Label *Tfrmmain::addLabel(const QString &name, int tag, const QString &text, int fontSize)
{
    auto *label = new Label(name, tag);
    label->setText(text);
    if (fontSize > 0)
        label->setFontSize(fontSize);
    return label;
}

void Tfrmmain::buildBoard()
{
    auto *windowGrid = new PercentGrid(this);
    r = new RectShape(QStringLiteral("r"));
    r->setStroke(QColor(Qt::magenta), 2);
    windowGrid->addWidget(r, 0, 0);

    G_Main = new GridPanel(QStringLiteral("G_Main"));
    (new PercentGrid(r))->addWidget(G_Main, 0, 0);
    PercentGrid *grid = G_Main->grid();
    grid->setColumns({11.06, 27.81, 11.05, 0.30, 11.05, 27.68, 11.05});
    grid->setRows({14.79, 0.50, 19.01, 0.50, 45.73, 0.50, 18.97, PercentGrid::Auto,
                   PercentGrid::Auto, PercentGrid::Auto});

    // The first ten entries trade places pairwise on a change of ends: keep this order.
    p1 = addLabel(QStringLiteral("p1"), 101, {}, 52);
    p2 = addLabel(QStringLiteral("p2"), 102, {}, 52);
    j1 = addLabel(QStringLiteral("j1"), 11, QStringLiteral("2"), 72);
    j2 = addLabel(QStringLiteral("j2"), 11, QStringLiteral("3"), 72);
    s1 = addLabel(QStringLiteral("s1"), 8, QStringLiteral("0"), 136);
    s2 = addLabel(QStringLiteral("s2"), 108, QStringLiteral("0"), 136);
    g_1 = new GridPanel(QStringLiteral("g_1"));
    g_2 = new GridPanel(QStringLiteral("g_2"));
    buildToolColumn(g_1, T1, Light1, DecA, 1);
    buildToolColumn(g_2, T2, Light2, DecB, 2);
    term1 = addLabel(QStringLiteral("term1"), 101, QStringLiteral("参赛队1"), 52);
    term2 = addLabel(QStringLiteral("term2"), 101, QStringLiteral("参赛队2"), 52);
    grid->addWidget(p1, 0, 2, 2);
    grid->addWidget(p2, 5, 2, 2);
    grid->addWidget(j1, 2, 2);
    grid->addWidget(j2, 4, 2);
    grid->addWidget(s1, 1, 4, 2);
    grid->addWidget(s2, 4, 4, 2);
    grid->addWidget(g_1, 0, 4);
    grid->addWidget(g_2, 6, 4);
    grid->addWidget(term1, 0, 0, 3);
    grid->addWidget(term2, 4, 0, 3);

    buildButtonGrids();
    grid->addWidget(G_btns1, 0, 6);
    grid->addWidget(g_center, 6, 6);
    buildBottomTable();
    grid->addWidget(g_bottom, 1, 6, 5);

    // What a size of 0 fits: the longest text each label shows. Scores may reach two digits;
    // fitting "88" from the start keeps the size from jumping at 10 and a point from refitting.
    for (Label *l : {s1, s2})
        l->setFitSample(QStringLiteral("88"));
    for (Label *l : {j1, j2})
        l->setFitSample(QStringLiteral("8"));
    m_bottomFit = new FitGroup(this);
    for (Label *l : g_bottom->findChildren<Label *>())
        m_bottomFit->add(l);
    J11->setFitSample(QStringLiteral("8"));
    j22->setFitSample(QStringLiteral("8"));
    for (int g = 1; g <= Match::kSlots; ++g) {
        labelsA[g]->setFitSample(QStringLiteral("88"));
        labelsB[g]->setFitSample(QStringLiteral("88"));
    }

    L1 = new LineShape(QStringLiteral("L1"), LineShape::Edge::Top, 2);
    L2 = new LineShape(QStringLiteral("L2"), LineShape::Edge::Top, 2);
    L3 = new LineShape(QStringLiteral("L3"), LineShape::Edge::Top, 2);
    L_center = new LineShape(QStringLiteral("L_center"), LineShape::Edge::Left, 2);
    grid->addWidget(L1, 0, 1, 7);
    grid->addWidget(L2, 0, 3, 7);
    grid->addWidget(L3, 0, 5, 7);
    grid->addWidget(L_center, 3, 0, 1, 5);

    // Row 7 takes no height until a save fails; then the notice pushes the board up a little
    // instead of covering a score or a name.
    lbl_SaveError = noticeLabel(QStringLiteral("lbl_SaveError"), 18, QColor(0xd0, 0, 0));
    lbl_SaveError->setMinimumHeight(28);
    grid->addWidget(lbl_SaveError, 0, 7, 7);

    lbl_Undo = noticeLabel(QStringLiteral("lbl_Undo"), 20, QColor(0x30, 0x30, 0x30));
    lbl_Undo->setParent(this);
    lbl_Undo->setContentsMargins(8, 4, 8, 4);
    m_undoNoticeTimer = new QTimer(this);
    m_undoNoticeTimer->setObjectName(QStringLiteral("undoNotice"));
    m_undoNoticeTimer->setSingleShot(true);
    m_undoNoticeTimer->setInterval(kNoticeMs);
    connect(m_undoNoticeTimer, &QTimer::timeout, lbl_Undo, &QWidget::hide);

    m_remoteClose = new QTimer(this);
    m_remoteClose->setObjectName(QStringLiteral("remoteClose"));
    m_remoteClose->setSingleShot(true);
    m_remoteClose->setInterval(kRemoteCloseMs);

    for (QWidget *w : std::initializer_list<QWidget *>{p1, p2, s1, s2, term1, term2, G_Main,
                                                       G_btns1, g_bottom}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { showPopupMenu(w, pos); });
    }
}

Label *Tfrmmain::noticeLabel(const QString &name, int fontSize, QColor background)
{
    // Tag 1: no text-colour role, so the settings never recolour a notice.
    Label *label = addLabel(name, 1, {}, fontSize);
    label->setWordWrap(false);
    label->setTextColor(Qt::white);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, background);
    label->setPalette(p);
    label->hide();
    return label;
}

void Tfrmmain::buildToolColumn(GridPanel *grid, Label *&t, CircleShape *&light, Label *&dec,
                               int side)
{
    grid->grid()->setRows({1, 1, 1});
    t = addLabel(QStringLiteral("T%1").arg(side), kTagGeneral, QStringLiteral("T"), 42);
    t->setToolTip(QStringLiteral("暂停"));
    light = new CircleShape(QStringLiteral("Light%1").arg(side));
    light->setFill(QColor(Qt::yellow));
    dec = addLabel(side == 1 ? QStringLiteral("DecA") : QStringLiteral("DecB"), kTagGeneral,
                   QStringLiteral("-"), 42);
    grid->grid()->addWidget(t, 0, 0);
    grid->grid()->addCentred(light, 0, 1, QSizeF(50, 50));
    grid->grid()->addWidget(dec, 0, 2);

    connect(light, &CircleShape::clicked, this, &Tfrmmain::Action_fqqExecute);
    connect(dec, &Label::clicked, this,
            side == 1 ? &Tfrmmain::Act_A_decExecute : &Tfrmmain::Act_B_decExecute);
}

void Tfrmmain::buildButtonGrids()
{
    // These stay hidden; glyphs rather than themed icons keep them free at start-up.
    auto button = [](const QString &name, const QString &glyph) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(glyph);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedSize(48, 48);
        return b;
    };
    G_btns1 = new GridPanel(QStringLiteral("G_btns1"));
    g_center = new GridPanel(QStringLiteral("g_center"));
    G_btns1->grid()->setRows({1, 1});
    g_center->grid()->setRows({1, 1});
    btn_swap = button(QStringLiteral("btn_swap"), QStringLiteral("⇄"));
    btn_set = button(QStringLiteral("btn_set"), QStringLiteral("┇"));
    btn_NextJu = button(QStringLiteral("btn_NextJu"), QStringLiteral(">"));
    btn_reset = button(QStringLiteral("btn_reset"), QStringLiteral("↻"));
    G_btns1->grid()->addCentred(btn_swap, 0, 0, QSizeF(48, 48));
    G_btns1->grid()->addCentred(btn_set, 0, 1, QSizeF(48, 48));
    g_center->grid()->addCentred(btn_NextJu, 0, 0, QSizeF(48, 48));
    g_center->grid()->addCentred(btn_reset, 0, 1, QSizeF(48, 48));
}

void Tfrmmain::buildBottomTable()
{
    g_bottom = new GridPanel(QStringLiteral("g_bottom"));
    PercentGrid *grid = g_bottom->grid();
    grid->setContentsMargins(0, 0, 0, 2);
    grid->setColumns(QList<double>(19, 100.0 / 19));
    grid->setRows({25.36, 5.04, 34.29, 1.00, 34.30});

    auto cell = [grid](const QString &name, Label *label, int column, int row) {
        auto *rect = new RectShape(name);
        auto *inner = new PercentGrid(rect);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addWidget(label, 0, 0);
        grid->addWidget(rect, column, row);
        return rect;
    };

    lbl_MatchName =
        addLabel(QStringLiteral("lbl_MatchName"), kTagGeneral, QStringLiteral("半决赛"));
    grid->addWidget(lbl_MatchName, 1, 0, 3);
    static const char *const headerNames[] = {"", "j_1", "j_2", "j_3", "J_4", "j_5", "J_6", "J_7"};
    for (int g = 1; g <= Match::kSlots; ++g) {
        gameHeaders[g] = addLabel(QLatin1String(headerNames[g]), kTagGeneral, QString::number(g));
        grid->addWidget(gameHeaders[g], 3 + 2 * g, 0);
    }

    Line1 = new LineShape(QStringLiteral("Line1"), LineShape::Edge::Top, 1);
    Line1->setStroke(QColor(Qt::cyan));
    Line1->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(Line1, 1, 1, 17);

    P11 = addLabel(QStringLiteral("P11"), kTagGeneral);
    P22 = addLabel(QStringLiteral("P22"), kTagGeneral);
    grid->addWidget(P11, 1, 2);
    grid->addWidget(P22, 1, 4);
    J11 = addLabel(QStringLiteral("J11"), kTagGeneral);
    j22 = addLabel(QStringLiteral("j22"), kTagGeneral);
    r_score1 = cell(QStringLiteral("r_score1"), J11, 3, 2);
    r_score2 = cell(QStringLiteral("r_score2"), j22, 3, 4);
    for (int g = 1; g <= Match::kSlots; ++g) {
        labelsA[g] = addLabel(QStringLiteral("A%1").arg(g), kTagGeneral);
        labelsB[g] = addLabel(QStringLiteral("B%1").arg(g), kTagGeneral);
        cellsA[g] = cell(QStringLiteral("A%1%1").arg(g), labelsA[g], 3 + 2 * g, 2);
        cellsB[g] = cell(QStringLiteral("B%1%1").arg(g), labelsB[g], 3 + 2 * g, 4);
    }
}

// --- start-up ------------------------------------------------------------------------------

void Tfrmmain::FormCreate()
{
    m_drawn = m_session->state();
    p_set(m_session->settings());
    SetBottomVisible(m_session->settings());
    Refresh_Scores_Game(m_drawn);
    T1->hide();
    T2->hide();

    move(0, 0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size());

    btn_NextJu->hide();
    btn_reset->hide();
    btn_set->hide();
    btn_swap->hide();

    // Clicks on these fall through to the board beneath, which carries the context menu.
    for (QWidget *w : std::initializer_list<QWidget *>{p1, p2, s1, s2, j1, j2, L_center})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    const double diameter = 0.75 * kDesignToolWidth;
    Light1->setDiameter(diameter);
    Light2->setDiameter(diameter);
    g_1->grid()->setFixedSize(Light1, QSizeF(diameter, diameter));
    g_2->grid()->setFixedSize(Light2, QSizeF(diameter, diameter));
}

void Tfrmmain::closeEvent(QCloseEvent *event)
{
    // Alt+F4 or the window manager's close button: the same question as the quit command, so a
    // stray close never ends a match in play.
    if (m_quitting) {
        event->accept();
        return;
    }
    event->ignore();
    Action_quitExecute();
}

void Tfrmmain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!(windowState() & Qt::WindowFullScreen))
        setWindowState(windowState() | Qt::WindowFullScreen);
    // The operator scores from the keyboard at once; a frameless window is not always focused.
    activateWindow();
}

// --- settings ------------------------------------------------------------------------------

void Tfrmmain::settingsApplied(const BoardSettings &v)
{
    p_set(v);
    SetBottomVisible(v);
    Refresh_Scores_Game(m_drawn);
    if (frm_console)
        frm_console->showSettings(v);
}

void Tfrmmain::p_set(const BoardSettings &v)
{
    m_background = argb(v.Color);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_background);
    setPalette(pal);

    term1->setText(v.Term1);
    term2->setText(v.Term2);
    p1->setText(v.name1);
    p2->setText(v.name2);
    P11->setText(v.name1);
    P22->setText(v.name2);
    showFormat(m_drawn);

    PercentGrid *rows = G_Main->grid();
    rows->setRow(0, v.percent1);
    rows->setRow(2, v.percent2);
    rows->setRow(4, v.percent3);
    rows->setRow(6, v.percent4);
    // A hidden bottom table hides the line above it too.
    rows->setRow(5, rows->row(6) != 0 ? 0.6 : 0);

    r->setStroke(argb(v.Color_L), 2);
    for (LineShape *line : {L1, L2, L3, L_center})
        line->setStroke(argb(v.Color_L));

    term1->setFontSize(v.Size_Term);
    term2->setFontSize(v.Size_Term);
    p1->setFontSize(v.Size_person);
    p2->setFontSize(v.Size_person);
    j1->setFontSize(v.Size_BJ);
    j2->setFontSize(v.Size_BJ);
    s1->setFontSize(v.Size_Score);
    s2->setFontSize(v.Size_Score);
    for (Label *l : {T1, T2, DecA, DecB})
        l->setFontSize(v.Size_T);
    for (Label *l : g_bottom->findChildren<Label *>())
        l->setFontSize(v.Size_Bottom);

    const QColor font = argb(v.Color_Font);
    for (Label *l : findChildren<Label *>()) {
        if (l->tag() == kTagGeneral)
            l->setTextColor(font);
    }
    term1->setTextColor(argb(v.Color_Term));
    term2->setTextColor(argb(v.Color_Term));
    p1->setTextColor(argb(v.Color_Person));
    p2->setTextColor(argb(v.Color_Person));
    j1->setTextColor(argb(v.Color_BJ));
    j2->setTextColor(argb(v.Color_BJ));
    s1->setTextColor(argb(v.Color_Score));
    s2->setTextColor(argb(v.Color_Score));

    Light1->setFill(argb(v.Color_fqq));
    Light2->setFill(argb(v.Color_fqq));
    Color_Win = argb(v.Color_Win);
    r_score1->setFill(argb(v.Color_B_J));
    r_score2->setFill(argb(v.Color_B_J));
    Line1->setStroke(argb(v.Color_Line));

    showServe(m_drawn);
}

void Tfrmmain::SetBottomVisible(const BoardSettings &v)
{
    for (int g = 4; g <= Match::kSlots; ++g) {
        gameHeaders[g]->hide();
        cellsA[g]->hide();
        cellsB[g]->hide();
    }
    // UTF-16 code units, as the names are measured everywhere else.
    const bool longNames = v.name1.size() + v.name2.size() > 8;
    const double margin = longNames ? 20.2 : 24.2;
    const double names = longNames ? 22 : 14;
    g_bottom->grid()->setColumns(
        {margin, names, 0.4, 9, 0.4, 9, 0.4, 9, 0.4, 9, 0, 0, 0, 0, 0, 0, 0, 0, margin});
}

// --- match operations ----------------------------------------------------------------------

void Tfrmmain::draw()
{
    const BoardState s = m_session->state();
    if (s.swapped != m_drawn.swapped)
        SwapSides();
    if (s.game != m_drawn.game || s.finished != m_drawn.finished)
        Refresh_Scores_Game(s);
    else {
        if (s.pointsA != m_drawn.pointsA)
            showScore(s1, s.pointsA);
        if (s.pointsB != m_drawn.pointsB)
            showScore(s2, s.pointsB);
    }
    if (s.serveA != m_drawn.serveA)
        showServe(s);
    if (s.format != m_drawn.format || s.matchName != m_drawn.matchName)
        showFormat(s);
    m_drawn = s;
}

void Tfrmmain::showScore(Label *label, int points)
{
    label->setText(QString::number(points));
}

void Tfrmmain::showServe(const BoardState &s)
{
    Light1->setVisible(s.serveA);
    Light2->setVisible(!s.serveA);
}

void Tfrmmain::showFormat(const BoardState &s)
{
    // The 21-point default shows nothing, so the board looks as it always has.
    lbl_MatchName->setText(s.format == Match::kFormat15.Game_Points
                               ? s.matchName + QStringLiteral("（15分制）")
                               : s.matchName);
    lbl_MatchName->refit();
}

void Tfrmmain::showCountdown()
{
    if (!frm_timer) {
        // Colours and sizes are read once, when the countdown first opens.
        const BoardSettings v = m_session->readSettings(BoardSettings::Reader::Countdown);
        frm_timer = new Tfrm_timer({argb(v.Color), argb(v.Color_Font), v.Size_Timer, v.Size_Score},
                                   m_session, this);
        connect(frm_timer, &Tfrm_timer::finished, this, &Tfrmmain::takeKeyboard);
        // A window manager may give it the keyboard (a screen gone, a click): the keys still score.
        frm_timer->addActions(actions());
    }
    frm_timer->start();
    // The operator's remote window stays over the countdown, as it was over the board.
    if (frm_remote && frm_remote->isVisible())
        frm_remote->raise();
}

void Tfrmmain::takeKeyboard()
{
    // A click on another window may have taken the keyboard; the operator scores from it.
    operatorWindow()->activateWindow();
}

QWidget *Tfrmmain::operatorWindow() const
{
    if (frm_console && frm_console->isVisible())
        return frm_console;
    return const_cast<Tfrmmain *>(this);
}

void Tfrmmain::showToOperator(QWidget *window)
{
    QWidget *op = operatorWindow();
    // Transient for the window in front of the operator, so it opens on that screen and stays
    // in front of it; the board's screen shows only the board.
    if (window->parentWidget() != op) {
        window->setParent(op, window->windowFlags());
        window->move(op->screen()->geometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void Tfrmmain::moveToScreen(QScreen *screen)
{
    if (geometry() != screen->geometry()) {
        // Out of full screen, onto the other screen, and back: a window manager keeps a
        // full-screen window where it is.
        const bool full = windowState() & Qt::WindowFullScreen;
        if (full)
            setWindowState(windowState() & ~Qt::WindowFullScreen);
        setGeometry(screen->geometry());
        if (windowHandle())
            windowHandle()->setScreen(screen);
        if (full)
            setWindowState(windowState() | Qt::WindowFullScreen);
    }
    if (frm_timer)
        frm_timer->followBoard();
}

QList<Tfrm_console::Button> Tfrmmain::consoleButtons() const
{
    return {
        {Act_A_inc, QStringLiteral("A+1分"), Command::APoint, 1},
        {Act_B_inc, QStringLiteral("B+1分"), Command::BPoint, 2},
        {Act_A_dec, QStringLiteral("A-1分"), Command::ATakeBack, 1},
        {Act_B_dec, QStringLiteral("B-1分"), Command::BTakeBack, 2},
        {Action_fqq, QStringLiteral("交换发球权"), Command::Serve},
        {Action_NextJu, QStringLiteral("下一局"), Command::NextGame},
        {Action_Swap, QStringLiteral("交换场地"), Command::ChangeEnds},
        {Action_reset, QStringLiteral("重置"), Command::Reset},
        {Action_undo, QStringLiteral("撤销"), Command::Undo},
        {Action_redo, QStringLiteral("重做"), Command::Redo},
        {Action_pause1, QStringLiteral("暂停"), std::nullopt},
        {Action_set, QStringLiteral("设置"), std::nullopt},
        {Action_remote, QStringLiteral("远程控制"), std::nullopt},
    };
}

void Tfrmmain::setConsole(Tfrm_console *console)
{
    frm_console = console;
    // The board's shortcuts, whichever of the two windows has the keyboard.
    console->addActions(actions());
    connect(console, &Tfrm_console::closeRequested, this, &Tfrmmain::Action_quitExecute);
}

void Tfrmmain::consoleShown()
{
    showSaveError();
}

void Tfrmmain::hideConsole()
{
    frm_console->hide();
    showSaveError();
    takeKeyboard();
}

void Tfrmmain::Act_A_incExecute(QAction *sender)
{
    run(sender->data().toInt() == 1 ? Command::APoint : Command::BPoint);
}

void Tfrmmain::Act_A_decExecute()
{
    run(Command::ATakeBack);
}

void Tfrmmain::Act_B_decExecute()
{
    run(Command::BTakeBack);
}

void Tfrmmain::Action_fqqExecute()
{
    run(Command::Serve);
}

void Tfrmmain::Action_NextJuExecute()
{
    run(Command::NextGame);
}

void Tfrmmain::Action_pause1Execute()
{
    m_session->startTimeOut();
}

void Tfrmmain::ResetMatch()
{
    m_session->run(Command::Reset);
}

void Tfrmmain::Action_undoExecute()
{
    run(Command::Undo);
}

void Tfrmmain::Action_redoExecute()
{
    run(Command::Redo);
}

void Tfrmmain::showNotice(const QString &text, int ms)
{
    // With a console the operator reads it there; the hall's screen shows only the match.
    if (frm_console && frm_console->isVisible()) {
        frm_console->showNotice(text);
        return;
    }
    // Bottom left, over the bottom strip's empty margin: never over a score or a name.
    lbl_Undo->setText(text);
    lbl_Undo->adjustSize();
    // Above the failed-save line when that shows.
    const int bottom =
        lbl_SaveError->isHidden() ? height() : lbl_SaveError->mapTo(this, QPoint(0, 0)).y();
    lbl_Undo->move(8, bottom - lbl_Undo->height() - 8);
    lbl_Undo->show();
    lbl_Undo->raise();
    m_undoNoticeTimer->start(ms);
}

void Tfrmmain::showSaveResult(bool ok)
{
    // Without a console nobody reads a warning: the operator must see that nothing is saved.
    m_saveError.clear();
    if (!ok)
        m_saveError =
            QStringLiteral("未能保存：%1 %2")
                .arg(QDir::toNativeSeparators(m_session->fileName()), m_session->fileError());
    showSaveError();
}

void Tfrmmain::showSaveError()
{
    const bool console = frm_console && frm_console->isVisible();
    if (frm_console)
        frm_console->showSaveError(m_saveError);
    lbl_SaveError->setText(m_saveError);
    lbl_SaveError->setVisible(!console && !m_saveError.isEmpty());
}

void Tfrmmain::Refresh_Scores_Game(const BoardState &s)
{
    const BoardSettings &v = m_session->settings();
    P11->setText(v.name1);
    P22->setText(v.name2);
    s1->setText(QString::number(s.pointsA));
    s2->setText(QString::number(s.pointsB));
    j1->setText(QString::number(s.gamesA));
    j2->setText(QString::number(s.gamesB));
    J11->setText(QString::number(s.gamesA));
    j22->setText(QString::number(s.gamesB));
    for (int g = 1; g <= Match::kSlots; ++g) {
        const bool played = g <= s.finished.size();
        cellsA[g]->setVisible(played);
        cellsB[g]->setVisible(played);
        cellsA[g]->setFill(m_background);
        cellsB[g]->setFill(m_background);
        if (!played) {
            labelsA[g]->clear();
            labelsB[g]->clear();
            continue;
        }
        const auto [a, b] = s.finished.at(g - 1);
        labelsA[g]->setText(QString::number(a));
        labelsB[g]->setText(QString::number(b));
        (a > b ? cellsA[g] : cellsB[g])->setFill(Color_Win);
    }
}

// --- commands ------------------------------------------------------------------------------

QAction *Tfrmmain::addAction(const QString &name, int tag, const QString &text,
                             const QKeySequence &shortcut, const QString &further)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setData(tag);
    QList<QKeySequence> keys;
    if (!shortcut.isEmpty())
        keys.append(shortcut);
    if (!further.isEmpty())
        keys.append(QKeySequence::fromString(further));
    action->setShortcuts(keys);
    QWidget::addAction(action);
    return action;
}

void Tfrmmain::buildActions()
{
    const auto ctrl = Qt::CTRL;
    const auto shift = Qt::SHIFT;
    const auto alt = Qt::ALT;
    // The match's commands, their texts from the command table; every one runs through run().
    struct CommandAction
    {
        QAction *Tfrmmain::*member;
        const char *name;
        int tag;
        Command command;
        QKeySequence key;
        const char *further;
        void (Tfrmmain::*handler)(); // the action's own handler (the two +1s share one)
    };
    const CommandAction commands[] = {
        {&Tfrmmain::Act_A_inc, "Act_A_inc", 1, Command::APoint, ctrl | Qt::Key_A, "ctrl+1",
         nullptr},
        {&Tfrmmain::Act_A_dec, "Act_A_dec", 0, Command::ATakeBack, ctrl | shift | Qt::Key_A,
         "ctrl+shift+1", &Tfrmmain::Act_A_decExecute},
        {&Tfrmmain::Act_B_inc, "Act_B_inc", 2, Command::BPoint, ctrl | Qt::Key_B, "ctrl+2",
         nullptr},
        {&Tfrmmain::Act_B_dec, "Act_B_dec", 0, Command::BTakeBack, ctrl | shift | Qt::Key_B,
         "ctrl+shift+2", &Tfrmmain::Act_B_decExecute},
        {&Tfrmmain::Action_fqq, "Action_fqq", 0, Command::Serve, ctrl | Qt::Key_F, "",
         &Tfrmmain::Action_fqqExecute},
        {&Tfrmmain::Action_NextJu, "Action_NextJu", 0, Command::NextGame, ctrl | Qt::Key_J, "",
         &Tfrmmain::Action_NextJuExecute},
        {&Tfrmmain::Action_Swap, "Action_Swap", 0, Command::ChangeEnds, ctrl | alt | Qt::Key_C, "",
         &Tfrmmain::Action_SwapExecute},
        {&Tfrmmain::Action_reset, "Action_reset", 0, Command::Reset, ctrl | alt | Qt::Key_R, "",
         &Tfrmmain::Action_resetExecute},
        {&Tfrmmain::Action_undo, "Action_undo", 0, Command::Undo, ctrl | Qt::Key_Z, "",
         &Tfrmmain::Action_undoExecute},
        {&Tfrmmain::Action_redo, "Action_redo", 0, Command::Redo, ctrl | Qt::Key_Y, "",
         &Tfrmmain::Action_redoExecute},
    };
    for (const CommandAction &c : commands) {
        QAction *action = addAction(QLatin1String(c.name), c.tag, commandText(c.command), c.key,
                                    QLatin1String(c.further));
        this->*c.member = action;
        // A held key must not pour points onto the board: one press, one command.
        action->setAutoRepeat(false);
        if (c.handler)
            connect(action, &QAction::triggered, this, c.handler);
        else // the +1s: one handler, the side from the action's tag
            connect(action, &QAction::triggered, this,
                    [this, action] { Act_A_incExecute(action); });
    }

    // The rest, each with a handler of its own (or none: carriers of a countdown's kind).
    Action_pause1 = addAction(QStringLiteral("Action_pause1"), 1, QStringLiteral("暂停1"),
                              ctrl | alt | Qt::Key_Z);
    Action_pause2 = addAction(QStringLiteral("Action_pause2"), 2, QStringLiteral("暂停2"),
                              ctrl | alt | Qt::Key_T);
    Action_rest = addAction(QStringLiteral("Action_rest"), 0, QStringLiteral("局间休息"),
                            ctrl | shift | Qt::Key_X);
    Action_TechPause = addAction(QStringLiteral("Action_TechPause"), 0,
                                 QStringLiteral("羽毛球技术暂停"), ctrl | shift | Qt::Key_Z);
    Action_set = addAction(QStringLiteral("Action_set"), 0, QStringLiteral("设置"));
    Action_about = addAction(QStringLiteral("Action_about"), 0, QStringLiteral("关于"));
    Action_quit = addAction(QStringLiteral("Action_quit"), 0, QStringLiteral("退出"));
    Action_remote = addAction(QStringLiteral("Action_remote"), 0, QStringLiteral("远程控制"),
                              ctrl | alt | Qt::Key_N);
    connect(Action_pause1, &QAction::triggered, this, &Tfrmmain::Action_pause1Execute);
    connect(Action_set, &QAction::triggered, this, &Tfrmmain::Action_setExecute);
    connect(Action_about, &QAction::triggered, this, &Tfrmmain::Action_aboutExecute);
    connect(Action_quit, &QAction::triggered, this, &Tfrmmain::Action_quitExecute);
    connect(Action_remote, &QAction::triggered, this, &Tfrmmain::Action_remoteExecute);

    connect(btn_swap, &QToolButton::clicked, Action_Swap, &QAction::trigger);
    connect(btn_set, &QToolButton::clicked, Action_set, &QAction::trigger);
    connect(btn_NextJu, &QToolButton::clicked, Action_NextJu, &QAction::trigger);
    connect(btn_reset, &QToolButton::clicked, Action_reset, &QAction::trigger);
}

void Tfrmmain::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions(
        {Act_A_inc, Act_A_dec, Act_B_inc, Act_B_dec, Action_fqq, Action_NextJu, Action_Swap});
    QAction *separator = PopupMenu1->addSeparator();
    separator->setObjectName(QStringLiteral("MenuItem11"));
    PopupMenu1->addActions({Action_reset, Action_set, Action_about});
    QAction *quit = PopupMenu1->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("MenuItem8"));
    connect(quit, &QAction::triggered, this, &Tfrmmain::Action_quitExecute);

    // The keyboard's way to a context menu, as everywhere else on the desktop.
    Action_menu =
        addAction(QStringLiteral("Action_menu"), 0, {}, Qt::Key_Menu, QStringLiteral("shift+f10"));
    connect(Action_menu, &QAction::triggered, this, &Tfrmmain::showPopupMenuAtCentre);
}

void Tfrmmain::showPopupMenu(QWidget *owner, const QPoint &pos)
{
    PopupMenu1->popup(owner->mapToGlobal(pos));
}

void Tfrmmain::showPopupMenuAtCentre()
{
    QWidget *op = operatorWindow();
    PopupMenu1->popup(op->mapToGlobal(op->rect().center()));
}

void Tfrmmain::Action_SwapExecute()
{
    run(Command::ChangeEnds);
}

void Tfrmmain::SwapSides()
{
    for (int k = 0; k < 5; ++k)
        SwapCells(2 * k, 2 * k + 1);
}

void Tfrmmain::SwapCells(int first, int second)
{
    G_Main->grid()->swapControls(first, second);
}

void Tfrmmain::askThen(const QString &question, void (Tfrmmain::*onOk)())
{
    if (m_question && m_question->isVisible()) { // one question at a time
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, AppTitle, question,
                                QMessageBox::Ok | QMessageBox::Cancel, operatorWindow());
    box->setDefaultButton(QMessageBox::Ok);
    // Chinese whatever the system's language: Qt would translate the standard buttons from it.
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    m_question = box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, onOk](int result) {
        if (result == QMessageBox::Ok)
            (this->*onOk)();
    });
    box->open();
}

void Tfrmmain::Action_quitExecute()
{
    askThen(QStringLiteral("您确认退出吗？"), &Tfrmmain::terminate);
}

void Tfrmmain::terminate()
{
    m_quitting = true;
    // Qt ends the program by closing every window; the console must not ask again.
    if (frm_console)
        frm_console->allowClose();
    QCoreApplication::quit();
}

void Tfrmmain::Action_resetExecute()
{
    askThen(QStringLiteral("您确认重置比赛吗？"), &Tfrmmain::ResetMatch);
}

void Tfrmmain::Action_setExecute()
{
    if (!frm_set) {
        // The dialog offers its own defaults, but the countdown lengths the board holds.
        BoardSettings values = m_session->readSettings(BoardSettings::Reader::Dialog);
        values.PauseSeconds = m_session->settings().PauseSeconds;
        values.RestSeconds = m_session->settings().RestSeconds;
        frm_set = new Tfrm_set(values, this);
        connect(frm_set, &Tfrm_set::confirmed, this, &Tfrmmain::applySettings);
        connect(frm_set, &Tfrm_set::rejected, this, &Tfrmmain::takeKeyboard);
    }
    frm_set->setMatchPoints(m_drawn.format);
    showToOperator(frm_set);
}

void Tfrmmain::applySettings(const BoardSettings &values)
{
    takeKeyboard();
    // The values confirmed, not the file read back: what the operator chose is what shows.
    m_session->applySettings(values);
}

void Tfrmmain::Action_aboutExecute()
{
    showToOperator(aboutWindow());
}

// --- the operator's panels ----------------------------------------------------------------

void Tfrmmain::run(Command command)
{
    // Keys, menu, clicks and phones alike: the session's rules, saves, undo and countdowns.
    if (command == Command::Reset)
        Action_resetExecute(); // asks first
    else
        m_session->run(command);
}

void Tfrmmain::Action_remoteExecute()
{
    if (!frm_remote) {
        frm_remote = new Tfrm_remote(this);
        connect(frm_remote, &Tfrm_remote::newPinRequested, this, &Tfrmmain::newPinRequested);
        connect(frm_remote, &Tfrm_remote::closed, this, &Tfrmmain::takeKeyboard);
        connect(frm_remote, &Tfrm_remote::closed, m_remoteClose, &QTimer::stop);
        connect(m_remoteClose, &QTimer::timeout, frm_remote, &Tfrm_remote::close_);
        // The board's shortcuts go on working while the window has the keyboard.
        frm_remote->addActions(actions());
    }
    showToOperator(frm_remote);
    frm_remote->showServer(m_remoteFacts);
    emit remoteWindowOpened();
}

bool Tfrmmain::remoteWindowShown() const
{
    return frm_remote && frm_remote->isVisible();
}

void Tfrmmain::showRemote(const RemoteFacts &facts)
{
    m_remoteFacts = facts;
    if (remoteWindowShown())
        frm_remote->showServer(facts);
}

void Tfrmmain::closeRemoteWindowSoon()
{
    if (remoteWindowShown() && !m_remoteClose->isActive())
        m_remoteClose->start();
}
