#pragma once

#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/match.h"
#include "windows/untconsole.h"
#include "windows/untremote.h"

#include <QPointer>
#include <QWidget>

#include <array>

class CircleShape;
class FitGroup;
class MatchSession;
class GridPanel;
class Label;
class LineShape;
class QAction;
class QMenu;
class QMessageBox;
class QScreen;
class QTimer;
class QToolButton;
class RectShape;
class Tfrm_info;
class Tfrm_set;
class Tfrm_timer;

// The scoreboard window. It draws the session's state and settings on percent grids built in
// code, redrawing only what changed (a point rewrites one label, a recorded game the whole
// board), and turns every key, menu item and click into one of the session's commands. The
// about, settings, countdown and remote windows are created here, on first use, and kept to the
// end; they know nothing of the board: it hands them values and listens to their signals. What
// the feeds and the screens say reaches it from the application object that owns it.
class Tfrmmain : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrmmain(MatchSession *session, QWidget *parent = nullptr);
    ~Tfrmmain() override;

    MatchSession *session() const { return m_session; }
    // Any command of the table, as its key would run it: a reset asks first.
    void run(Command command);
    Tfrm_info *aboutWindow();
    // Where the operator looks: the console when it shows, else the board.
    QWidget *operatorWindow() const;
    // The console's buttons: the board's own actions, with the console's texts.
    QList<Tfrm_console::Button> consoleButtons() const;
    void setConsole(Tfrm_console *console);
    // The console came on screen, or is put away (one screen left).
    void consoleShown();
    void hideConsole();
    // The board fills this screen; the countdown follows it.
    void moveToScreen(QScreen *screen);
    // Bottom left for a while: what was undone, a format that waits, a feed's failure. With a
    // console showing, in its list instead.
    void showNotice(const QString &text, int ms = 2000);
    // The remote window's facts, drawn while it shows.
    void showRemote(const RemoteFacts &facts);
    bool remoteWindowShown() const;
    // The PIN and its code leave the hall's screen once a phone has it.
    void closeRemoteWindowSoon();

    // Match operations, bound to the actions below.
    void Act_A_incExecute(QAction *sender);
    void Act_A_decExecute();
    void Act_B_decExecute();
    void Action_fqqExecute();
    void Action_NextJuExecute();
    void Action_pause1Execute();
    void Action_SwapExecute();
    void Action_setExecute();
    void Action_aboutExecute();
    void Action_quitExecute();
    void Action_resetExecute();
    void Action_undoExecute();
    void Action_redoExecute();
    void Action_remoteExecute();
    void ResetMatch();

signals:
    void newPinRequested();
    void remoteWindowOpened();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildBoard();
    void buildToolColumn(GridPanel *grid, Label *&t, CircleShape *&light, Label *&dec, int side);
    void buildButtonGrids();
    void buildBottomTable();
    void buildActions();
    void buildMenu();
    QAction *addAction(const QString &name, int tag, const QString &text,
                       const QKeySequence &shortcut = {}, const QString &further = {});
    Label *addLabel(const QString &name, int tag, const QString &text = {}, int fontSize = 0);
    // White text on a colour of its own, hidden until there is something to say.
    Label *noticeLabel(const QString &name, int fontSize, QColor background);
    void showPopupMenu(QWidget *owner, const QPoint &pos);
    void showPopupMenuAtCentre();
    void askThen(const QString &question, void (Tfrmmain::*onOk)());
    void terminate();

    // Drawing: the board as these settings and this state show it.
    void p_set(const BoardSettings &values);
    void SetBottomVisible(const BoardSettings &values);
    void Refresh_Scores_Game(const BoardState &state);
    void showScore(Label *label, int points);
    void showServe(const BoardState &state);
    void showFormat(const BoardState &state);
    // The session's state, drawn where it differs from what the board shows.
    void draw();
    void settingsApplied(const BoardSettings &values);
    void showCountdown();
    void showSaveResult(bool ok);
    // A failed save where the operator looks: the console, or under the board.
    void showSaveError();
    void takeKeyboard();
    // A dialog or panel of the operator's, in front of the operator, centred on their screen.
    void showToOperator(QWidget *window);
    void applySettings(const BoardSettings &values);
    void SwapSides();
    void SwapCells(int first, int second);

    MatchSession *m_session;
    BoardState m_drawn; // what the board shows
    QColor Color_Win;
    QColor m_background;
    Label *lbl_Undo = nullptr;       // the notice: what was just undone or redone, and the like
    FitGroup *m_bottomFit = nullptr; // a bottom-strip size of 0: one fitted size for the strip
    QTimer *m_undoNoticeTimer = nullptr;
    QTimer *m_remoteClose = nullptr; // the remote window, once a phone has proved the PIN
    RemoteFacts m_remoteFacts;
    QPointer<Tfrm_info> frm_info;
    QPointer<Tfrm_set> frm_set;
    QPointer<Tfrm_timer> frm_timer;
    QPointer<Tfrm_remote> frm_remote;
    QPointer<Tfrm_console> frm_console;
    QString m_saveError;              // the last save's failure, empty once a save succeeds
    QPointer<QMessageBox> m_question; // the open confirmation, so a second close asks only once
    bool m_quitting = false;

    // The board.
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
    Label *lbl_SaveError = nullptr; // a failed save, in an automatic row under the board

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

    // Commands.
    QAction *Act_A_inc = nullptr, *Act_A_dec = nullptr, *Act_B_inc = nullptr, *Act_B_dec = nullptr;
    QAction *Action_fqq = nullptr, *Action_NextJu = nullptr, *Action_pause1 = nullptr,
            *Action_pause2 = nullptr, *Action_rest = nullptr, *Action_TechPause = nullptr;
    QAction *Action_Swap = nullptr, *Action_set = nullptr, *Action_about = nullptr,
            *Action_quit = nullptr, *Action_reset = nullptr;
    QAction *Action_menu = nullptr; // the Menu key and Shift+F10
    QAction *Action_undo = nullptr, *Action_redo = nullptr, *Action_remote = nullptr;
    QMenu *PopupMenu1 = nullptr;
};
