/*
 * Builds the score board from nested percent grids and keeps it in step with the state snapshots
 * handed to it. A state goes through draw, which compares it with m_drawn, rewrites the parts that
 * differ and stores it last. Settings go through showSettings, which stores names and colours
 * first and then redraws the scores from m_drawn. Labels belong to a team, not to an edge: a
 * change of ends moves the widgets between cells and leaves their contents alone. Clicks leave as
 * signals, and the banner floats above the grids under a timer of its own.
 */
#include "windows/boardview.h"

#include "windows/widgets/argb.h"
#include "windows/widgets/percentgrid.h"
#include "windows/widgets/shapes.h"
#include "windows/widgets/textfit.h"

#include <QTimer>
#include <QToolButton>

namespace {

// The tool column's design width (11.06 % of the 674-unit design board). The serve circles are
// sized from it before the first layout, so they come out the same on every screen.
constexpr double kDesignToolWidth = 74.5;

// Tags of the labels: the text-colour role (0 is the general text colour).
constexpr int kTagGeneral = 0;

// A card stays on the board long enough to be read from the stands, then the score is back.
constexpr int kCardShownMs = 6000;

// The banner's colours: the card's own, or a dark band for the verdict.
QColor bannerColour(const QString &card)
{
    // An empty string stands for the verdict. A card that is neither of the two named ones gets
    // black.
    return card == QLatin1String("warning") ? QColor(0xf2, 0xc2, 0x00)
           : card == QLatin1String("fault") ? QColor(0xd0, 0x10, 0x10)
           : card.isEmpty()                 ? QColor(0x30, 0x30, 0x30)
                                            : QColor(Qt::black);
}

} // namespace

// m_drawn starts as the given state because showSettings draws from it. The next draw therefore
// sees no difference in swapped, so an initial change of ends has to be applied here, after
// buildBoard has filled the cells in their unswapped order.
BoardView::BoardView(const BoardSettings &settings, const BoardState &state, QWidget *parent)
    : QWidget(parent), m_drawn(state)
{
    setObjectName(QStringLiteral("board"));
    buildBoard();
    T1->hide();
    T2->hide();
    for (QToolButton *b : {btn_NextJu, btn_reset, btn_set, btn_swap})
        b->hide();
    // Clicks on these fall through to the board beneath, which carries the context menu.
    for (QWidget *w : std::initializer_list<QWidget *>{p1, p2, s1, s2, j1, j2, L_center})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // 0.75 * 74.5 gives 55.875 units; the grids get the same size as the circles, replacing the 50
    // by 50 set in buildToolColumn.
    const double diameter = 0.75 * kDesignToolWidth;
    Light1->setDiameter(diameter);
    Light2->setDiameter(diameter);
    g_1->grid()->setFixedSize(Light1, QSizeF(diameter, diameter));
    g_2->grid()->setFixedSize(Light2, QSizeF(diameter, diameter));
    showSettings(settings);
    if (state.swapped)
        SwapSides();
    // Over every cell, never in one: what the cells hold stays as it is.
    lbl_Banner = noticeLabel(QStringLiteral("lbl_Banner"), 0, bannerColour({}));
    // The label gets a parent but no grid cell, so no layout moves it: placeBanner sets its
    // geometry. It must exist before the first resize event, which already places it.
    lbl_Banner->setParent(this);
    lbl_Banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_Banner->setFontSize(0); // fitted to the band
    m_cardShown = new QTimer(this);
    m_cardShown->setObjectName(QStringLiteral("cardShown"));
    m_cardShown->setSingleShot(true);
    m_cardShown->setInterval(kCardShownMs);
    // A single-shot timer is no longer active when it fires, so showBanner does not take its early
    // return here; it falls back to the verdict, or hides the band if there is none.
    connect(m_cardShown, &QTimer::timeout, this, [this] { showBanner(m_drawn, false); });
    showBanner(state, false);
}

// The order matters: p_set stores the names, the background and the winner's colour that
// Refresh_Scores_Game paints with, and SetBottomVisible hides the later games before the refresh
// decides which cells show.
void BoardView::showSettings(const BoardSettings &values)
{
    p_set(values);
    SetBottomVisible(values);
    Refresh_Scores_Game(m_drawn);
}

// Call this once: every further call adds connections, and one click would then trigger its action
// several times.
void BoardView::bindButtons(QAction *swap, QAction *set, QAction *next, QAction *reset)
{
    connect(btn_swap, &QToolButton::clicked, swap, &QAction::trigger);
    connect(btn_set, &QToolButton::clicked, set, &QAction::trigger);
    connect(btn_NextJu, &QToolButton::clicked, next, &QAction::trigger);
    connect(btn_reset, &QToolButton::clicked, reset, &QAction::trigger);
}

// An empty text hides the label, which gives the height of its row back to the board.
void BoardView::showSaveError(const QString &text)
{
    lbl_SaveError->setText(text);
    lbl_SaveError->setVisible(!text.isEmpty());
}

// Measured in the board's own coordinates. isHidden asks whether the label itself was hidden, so
// the answer does not depend on the window being on screen yet.
int BoardView::noticeBottom() const
{
    return lbl_SaveError->isHidden() ? height() : lbl_SaveError->mapTo(this, QPoint(0, 0)).y();
}

// The label comes back without a parent; the caller places it in a grid or gives it one. A
// fontSize of 0 skips the call and leaves the label's initial size.
Label *BoardView::addLabel(const QString &name, int tag, const QString &text, int fontSize)
{
    auto *label = new Label(name, tag);
    label->setText(text);
    if (fontSize > 0)
        label->setFontSize(fontSize);
    return label;
}

void BoardView::buildBoard()
{
    auto *windowGrid = new PercentGrid(this);
    r = new RectShape(QStringLiteral("r"));
    r->setStroke(QColor(Qt::magenta), 2);
    windowGrid->addWidget(r, 0, 0);

    G_Main = new GridPanel(QStringLiteral("G_Main"));
    (new PercentGrid(r))->addWidget(G_Main, 0, 0);
    PercentGrid *grid = G_Main->grid();
    // The shares add up to 100 and lie about the 0.30 centre line: tools, score and games won on
    // the left, the same in reverse on the right. Rows 1, 3 and 5 are the thin gaps that hold the
    // dividing lines.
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
    // The arguments are column, row, column span and row span. SwapCells addresses the cells by
    // the order in which they are added here: 0 and 1 are the names, 2 and 3 the games won, 4 and
    // 5 the points, 6 and 7 the tool columns, 8 and 9 the teams. Anything new has to be added
    // after these ten.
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
    // findChildren sees the labels only once the table is built and its cells are nested in
    // g_bottom, so this cannot move above buildBottomTable.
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

    for (QWidget *w : std::initializer_list<QWidget *>{p1, p2, s1, s2, term1, term2, G_Main,
                                                       G_btns1, g_bottom}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position is in the coordinates of w, so w travels with it; the receiver needs both
        // to find the point on the screen.
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { emit menuRequested(w, pos); });
    }
}

// The label is returned hidden and without a parent, so the caller has to place it and show it.
Label *BoardView::noticeLabel(const QString &name, int fontSize, QColor background)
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

// The pointers come in by reference so that one routine fills the members of either side. The side
// number stays with the widgets: after a change of ends the column stands at the other edge, and
// its "-" still reports the same team.
void BoardView::buildToolColumn(GridPanel *grid, Label *&t, CircleShape *&light, Label *&dec,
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

    // Both circles raise the same signal without a side. Only the serving side's circle is
    // visible, so only that one can be clicked.
    connect(light, &CircleShape::clicked, this, &BoardView::serveClicked);
    connect(dec, &Label::clicked, this, [this, side] { emit takeBackClicked(side); });
}

// The two grids fill the bottom corners on either side of the table, two buttons each.
void BoardView::buildButtonGrids()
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

void BoardView::buildBottomTable()
{
    g_bottom = new GridPanel(QStringLiteral("g_bottom"));
    PercentGrid *grid = g_bottom->grid();
    grid->setContentsMargins(0, 0, 0, 2);
    // Nineteen columns: a margin at each end, and between them content in the odd columns with
    // gaps in the even ones. Game g sits in column 3 + 2g, so game 1 is in column 5 and game 7 in
    // column 17. These equal widths last only until SetBottomVisible sets the real ones.
    grid->setColumns(QList<double>(19, 100.0 / 19));
    grid->setRows({25.36, 5.04, 34.29, 1.00, 34.30});

    // Wraps a label in a rectangle with a 2-pixel margin and returns the rectangle, since that is
    // what gets filled with the winner's colour and hidden; the label inside disappears with it.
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
    // Indexed by game number, with an unused entry at 0. The names end at index 7, so a larger
    // Match::kSlots needs more entries here and more columns above.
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
        // arg replaces both %1 markers with the same number, so game 3 gets the names A33 and B33.
        cellsA[g] = cell(QStringLiteral("A%1%1").arg(g), labelsA[g], 3 + 2 * g, 2);
        cellsB[g] = cell(QStringLiteral("B%1%1").arg(g), labelsB[g], 3 + 2 * g, 4);
    }
}

// Copies the settings into the widgets. m_background and Color_Win are only stored here; the cells
// take them on at the next Refresh_Scores_Game, so calling this alone leaves the finished games in
// their old colours.
void BoardView::p_set(const BoardSettings &v)
{
    m_background = argb(v.Color);

    term1->setText(v.Term1);
    term2->setText(v.Term2);
    p1->setText(v.name1);
    p2->setText(v.name2);
    P11->setText(v.name1);
    P22->setText(v.name2);
    m_names = {v.name1, v.name2};
    showFormat(m_drawn);

    PercentGrid *rows = G_Main->grid();
    rows->setRow(0, v.percent1);
    rows->setRow(2, v.percent2);
    rows->setRow(4, v.percent3);
    // Row 6 must be set before row 5, which is derived from it: a percent4 of 0 makes row 5 0 as
    // well, any other share makes it 0.6.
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
    // Only labels tagged kTagGeneral follow the general font colour: the tool columns and the
    // bottom table. The others carry a different tag and are coloured by name below, or keep their
    // own colour as the notices do.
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

// Lays the table out for three games: the later ones are hidden and their columns, 10 to 17, get
// no width.
void BoardView::SetBottomVisible(const BoardSettings &v)
{
    for (int g = 4; g <= Match::kSlots; ++g) {
        gameHeaders[g]->hide();
        cellsA[g]->hide();
        cellsB[g]->hide();
    }
    // UTF-16 code units, as the names are measured everywhere else.
    const bool longNames = v.name1.size() + v.name2.size() > 8;
    // Names of 4 and 4 units make 8 and keep the narrow column; 4 and 5 make 9 and get the wide
    // one. The margins give way so that the total stays 100: 2 * 20.2 + 22 + 4 * 0.4 + 4 * 9, or 2
    // * 24.2 + 14 + 37.6.
    const double margin = longNames ? 20.2 : 24.2;
    const double names = longNames ? 22 : 14;
    g_bottom->grid()->setColumns(
        {margin, names, 0.4, 9, 0.4, 9, 0.4, 9, 0.4, 9, 0, 0, 0, 0, 0, 0, 0, 0, margin});
}

// A new game number or a change in the finished games redraws all scores, games won included;
// otherwise a point from 10 to 11 rewrites one label. The games won are not compared on their own,
// so they must change together with one of those two.
void BoardView::draw(const BoardState &s)
{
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
    if (s.format != m_drawn.format || s.matchName != m_drawn.matchName ||
        s.endingText() != m_drawn.endingText())
        showFormat(s);
    // Cards are compared by number: a longer list means one was just given, a shorter one that it
    // was taken back.
    const bool cardGiven = s.cards.size() > m_drawn.cards.size();
    if (cardGiven || s.cards.size() < m_drawn.cards.size() ||
        s.verdictText() != m_drawn.verdictText())
        showBanner(s, cardGiven);
    // This has to come last: the comparisons above and the one inside showBanner need the previous
    // state.
    m_drawn = s;
}

// A new card takes precedence over the verdict for kCardShownMs, then the timer calls back with
// m_drawn and the verdict, if any, takes its place. While a card is showing, a call that brings
// neither a new card, a removed card nor a verdict leaves it alone.
void BoardView::showBanner(const BoardState &s, bool cardGiven)
{
    // A card taken back leaves with its undo; the verdict stays while the match is decided.
    if (!cardGiven && m_cardShown->isActive() && s.cards.size() >= m_drawn.cards.size() &&
        s.verdictText().isEmpty())
        return;
    // If the timer ran on after a verdict had replaced a card, undoing that verdict with the cards
    // unchanged would end in the early return above, and its text would stay up until the timeout.
    m_cardShown->stop();
    QString text = s.verdictText();
    QString card;
    if (cardGiven && !s.cards.isEmpty()) {
        card = s.cards.last().card;
        text = s.cards.last().boardText(s.nameA, s.nameB);
        m_cardShown->start();
    }
    if (text.isEmpty()) {
        lbl_Banner->hide();
        return;
    }
    QPalette p = lbl_Banner->palette();
    p.setColor(QPalette::Window, bannerColour(card));
    p.setColor(QPalette::WindowText,
               card == QLatin1String("warning") ? QColor(Qt::black) : QColor(Qt::white));
    lbl_Banner->setPalette(p);
    lbl_Banner->setText(text);
    // The text is set before this call because placeBanner refits the font to it.
    placeBanner();
    lbl_Banner->show();
    // The banner is a sibling of the frame that holds the whole board, so it has to be stacked
    // above it.
    lbl_Banner->raise();
}

// Integer arithmetic, so the multiplication comes before the division; 16 / 100 alone would be 0.
// A board of 1000 by 500 gives a band 900 wide and 80 high at 50, 160, with margins of 26 and 10.
void BoardView::placeBanner()
{
    // The band between the names and the points, as tall as a name is, across the board.
    const int h = height() * 16 / 100;
    lbl_Banner->setContentsMargins(h / 3, h / 8, h / 3, h / 8);
    lbl_Banner->setGeometry(width() / 20, height() * 32 / 100, width() * 18 / 20, h);
    lbl_Banner->refit();
}

void BoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBanner();
}

void BoardView::showScore(Label *label, int points)
{
    label->setText(QString::number(points));
}

// Exactly one circle shows at a time. The circles move with their team's column, so a change of
// ends alone needs no call here.
void BoardView::showServe(const BoardState &s)
{
    Light1->setVisible(s.serveA);
    Light2->setVisible(!s.serveA);
}

void BoardView::showFormat(const BoardState &s)
{
    // A match ended other than on points says so in the match name's place: "石宇奇 退赛".
    // The 21-point default shows nothing, so the board looks as it always has.
    const QString ending = s.endingText();
    // An ending replaces the match name altogether, and the 15-point note goes with it.
    lbl_MatchName->setText(!ending.isEmpty() ? ending
                           : s.format == Match::kFormat15.Game_Points
                               ? s.matchName + QStringLiteral("（15分制）")
                               : s.matchName);
    // This label has no fit sample, so its size depends on the text just set.
    lbl_MatchName->refit();
}

// Rewrites every score from the given state; p_set must have run before, as the names and both
// fill colours come from members it sets. With finished games of 21:15 and 18:21, games 1 and 2
// show, the winner's colour goes to cellsA[1] and cellsB[2], and the remaining cells are cleared
// and hidden.
void BoardView::Refresh_Scores_Game(const BoardState &s)
{
    P11->setText(m_names.first);
    P22->setText(m_names.second);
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
        // Both cells go back to the background first, so that a winner's colour from an earlier
        // drawing does not linger after an undo.
        cellsA[g]->setFill(m_background);
        cellsB[g]->setFill(m_background);
        if (!played) {
            labelsA[g]->clear();
            labelsB[g]->clear();
            continue;
        }
        // The list counts from 0 while the games count from 1.
        const auto [a, b] = s.finished.at(g - 1);
        labelsA[g]->setText(QString::number(a));
        labelsB[g]->setText(QString::number(b));
        (a > b ? cellsA[g] : cellsB[g])->setFill(Color_Win);
    }
}

// Exchanges the pairs 0 and 1 up to 8 and 9. A second call undoes the first, so it may run only
// when the swapped flag really changes. The bottom table is not part of this: its upper row stays
// with A and its lower row with B.
void BoardView::SwapSides()
{
    for (int k = 0; k < 5; ++k)
        SwapCells(2 * k, 2 * k + 1);
}

void BoardView::SwapCells(int first, int second)
{
    G_Main->grid()->swapControls(first, second);
}
