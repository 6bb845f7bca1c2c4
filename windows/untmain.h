#pragma once

#include "core/boardsettings.h"
#include "core/boardstate.h"
#include "core/commands.h"
#include "core/match.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <array>

class BrokerLink;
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
class RemoteLink;
class Tfrm_console;
class Tfrm_info;
class Tfrm_remote;
class Tfrm_set;
class Tfrm_timer;

// The scoreboard window. It owns the match session (MatchSession: the match, its undo history,
// its countdown clock and the settings file), builds the board in code on percent grids, turns
// every key, menu item and click into one of the session's commands, and draws the session's
// state, redrawing only what changed: a point rewrites one label, a recorded game the whole board.
// The about, settings and countdown windows are created here, on first use, and kept to the end.
// They know nothing of the board: it hands them values and listens to their signals (the
// dialog's confirmed settings, the countdown's and the about window's end), so every dependency
// runs one way, from here outwards.
class Tfrmmain : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrmmain(const QString &configPath = defaultConfigPath(), QWidget *parent = nullptr);
    ~Tfrmmain() override;

    static QString defaultConfigPath();

    MatchSession *session() const { return m_session; }
    const Match &match() const;
    // The board as the local-network feed shows it.
    QJsonObject snapshot() const;
    // The local-network server's process, while a port is set.
    RemoteLink *remoteLink() const { return m_remote; }
    // The hall's broker, while one is set.
    BrokerLink *brokerLink() const { return m_broker; }
    // A command by its wire name in the command table, as a phone sends it.
    void runRemoteCommand(const QString &name);
    // Any command of the table, as its key would run it: a reset asks first.
    void run(Command command);
    Tfrm_info *aboutWindow();
    // The operator's console, while the board has a screen of its own.
    Tfrm_console *console() const;
    // Where the operator looks: the console when it shows, else the board.
    QWidget *operatorWindow() const;
    // Board and console on their screens, as the screens and BoardScreen say.
    void placeWindows();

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
    void SaveMatch();
    void LoadMatch();

    // Redraw and settings.
    void Refresh_Scores_Game();
    void p_set();
    // The board as these settings draw it (colours, sizes, names, shares, serve, port).
    void showSettings(const BoardSettings &values);
    void SetBottomVisible();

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
    void showScore(Match::Side side);
    void showServe();
    // The session's state, drawn where it differs from what the board shows.
    void draw();
    void showCountdown();
    void showSaveResult(bool ok);
    // A failed save where the operator looks: the console, or under the board.
    void showSaveError();
    void showLinks();
    QString duplicateText() const;
    // Bottom left for a while: what was undone, a format that waits, a port that failed.
    void showNotice(const QString &text, int ms = 2000);
    // The feed: started, moved or stopped as RemotePort says.
    void applyRemotePort(int port);
    void remoteStatusChanged();
    // The hall's broker: started, changed or stopped as BrokerHost says.
    void applyBroker(const BoardSettings &values);
    void brokerStatusChanged();
    void showRemoteWindow();
    void closeRemoteWindowSoon();
    QString remoteError() const;
    void showFormat();
    void applySettings(const BoardSettings &values);
    void takeKeyboard();
    // A dialog or panel of the operator's, in front of the operator, centred on their screen.
    void showToOperator(QWidget *window);
    void showConsole(QScreen *screen);
    void SwapSides();
    void SwapCells(int first, int second);

    MatchSession *m_session = nullptr;
    BoardState m_drawn; // what the board shows
    QColor Color_Win;
    BoardSettings m_values;          // the settings the board shows
    Label *lbl_Undo = nullptr;       // the notice: what was just undone or redone, and the like
    FitGroup *m_bottomFit = nullptr; // a bottom-strip size of 0: one fitted size for the strip
    QTimer *m_undoNoticeTimer = nullptr;
    QTimer *m_remoteClose = nullptr; // the remote window, once a phone has proved the PIN
    QColor m_background;
    QPointer<Tfrm_info> frm_info;
    QPointer<Tfrm_set> frm_set;
    QPointer<Tfrm_timer> frm_timer;
    QPointer<Tfrm_remote> frm_remote;
    QPointer<Tfrm_console> frm_console;
    QTimer *m_placement = nullptr; // screens come and go in bursts: placed once they settle
    bool m_placed = false;
    RemoteLink *m_remote = nullptr; // created only when a port is set
    BrokerLink *m_broker = nullptr; // created only when a broker is set
    QString m_brokerError;          // said once, not at every retry
    QString m_remoteError;          // the same for the remote's server
    bool m_brokerDuplicate = false; // another board publishes our court: said once
    QString m_saveError;            // the last save's failure, empty once a save succeeds
    int m_remotePort = 0;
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
