#pragma once

#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/match.h"

#include <QWidget>

#include <array>

class CircleShape;
class FitGroup;
class GridPanel;
class Label;
class LineShape;
class QAction;
class QTimer;
class QToolButton;
class RectShape;

// The board the spectators see: teams, names, games won, points, the serve and the strip of
// finished games, on percent grids built in code. It draws a BoardState under BoardSettings and
// nothing else, redrawing only what changed: a point rewrites one label, a recorded game the
// whole board. Clicks on it are the window's to turn into commands.
class BoardView : public QWidget
{
    Q_OBJECT
public:
    BoardView(const BoardSettings &settings, const BoardState &state, QWidget *parent = nullptr);

    // The settings' colours, sizes, names and shares, and the board drawn again under them.
    void showSettings(const BoardSettings &values);
    // The state, drawn where it differs from what the board shows.
    void draw(const BoardState &state);
    // A failed save, in a row under the board that takes no height while empty.
    void showSaveError(const QString &text);
    // Where a notice may end: above the failed save when that shows.
    int noticeBottom() const;
    // The hidden tool buttons run these actions.
    void bindButtons(QAction *swap, QAction *set, QAction *next, QAction *reset);
    // White text on a colour of its own, hidden until there is something to say.
    static Label *noticeLabel(const QString &name, int fontSize, QColor background);

signals:
    void menuRequested(QWidget *owner, const QPoint &pos);
    void serveClicked();
    // The "-" of side 1 (A) or 2 (B).
    void takeBackClicked(int side);

private:
    static Label *addLabel(const QString &name, int tag, const QString &text = {},
                           int fontSize = 0);
    void buildBoard();
    void buildToolColumn(GridPanel *grid, Label *&t, CircleShape *&light, Label *&dec, int side);
    void buildButtonGrids();
    void buildBottomTable();
    void p_set(const BoardSettings &values);
    void SetBottomVisible(const BoardSettings &values);
    void Refresh_Scores_Game(const BoardState &state);
    void showScore(Label *label, int points);
    void showServe(const BoardState &state);
    void showFormat(const BoardState &state);
    void SwapSides();
    void SwapCells(int first, int second);
    // The verdict of a match not decided on points, or a card just given, across the board.
    void showBanner(const BoardState &state, bool cardGiven);
    void placeBanner();
    void resizeEvent(QResizeEvent *event) override;

    BoardState m_drawn; // what the board shows
    std::pair<QString, QString> m_names;
    QColor Color_Win;
    QColor m_background;
    FitGroup *m_bottomFit = nullptr; // a bottom-strip size of 0: one fitted size for the strip

    RectShape *r = nullptr;
    GridPanel *G_Main = nullptr;
    Label *p1 = nullptr, *p2 = nullptr, *j1 = nullptr, *j2 = nullptr;
    Label *s1 = nullptr, *s2 = nullptr, *term1 = nullptr, *term2 = nullptr;
    GridPanel *g_1 = nullptr, *g_2 = nullptr;
    Label *T1 = nullptr, *T2 = nullptr, *DecA = nullptr, *DecB = nullptr;
    CircleShape *Light1 = nullptr, *Light2 = nullptr;
    GridPanel *G_btns1 = nullptr, *g_center = nullptr;
    QToolButton *btn_swap = nullptr, *btn_set = nullptr, *btn_NextJu = nullptr,
                *btn_reset = nullptr;
    LineShape *L1 = nullptr, *L2 = nullptr, *L3 = nullptr, *L_center = nullptr;
    Label *lbl_SaveError = nullptr;
    Label *lbl_Banner = nullptr;
    QTimer *m_cardShown = nullptr; // how long a card stays in the banner

    // The bottom table; index g is game g (index 0 unused).
    GridPanel *g_bottom = nullptr;
    Label *lbl_MatchName = nullptr, *P11 = nullptr, *P22 = nullptr, *J11 = nullptr, *j22 = nullptr;
    RectShape *r_score1 = nullptr, *r_score2 = nullptr;
    LineShape *Line1 = nullptr;
    std::array<Label *, Match::kSlots + 1> gameHeaders{}; // j_1 … J_7
    std::array<RectShape *, Match::kSlots + 1> cellsA{};  // A11 … A77
    std::array<RectShape *, Match::kSlots + 1> cellsB{};  // B11 … B77
    std::array<Label *, Match::kSlots + 1> labelsA{};     // A1 … A7
    std::array<Label *, Match::kSlots + 1> labelsB{};     // B1 … B7
};
