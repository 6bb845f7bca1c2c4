#pragma once

#include "core/boardsettings.h"
#include "core/commands.h"
#include "windows/untconsole.h"
#include "windows/untremote.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BoardView;
class DeskOffer;
class Label;
class MatchSession;
class QAction;
class QMenu;
class QMessageBox;
class QScreen;
class QTimer;
class Tfrm_info;
class Tfrm_set;
class Tfrm_timer;

// The scoreboard window: the board (BoardView) full screen, and every key, menu item and click
// turned into one of the session's commands. The about, settings, countdown and remote windows
// are made here on first use and kept; they know nothing of the board. What the feeds and the
// screens say reaches it from the application object that owns it.
class Tfrmmain : public QWidget
{
    Q_OBJECT
public:
    Tfrmmain(MatchSession *session, DeskOffer *desk, QWidget *parent = nullptr);

    MatchSession *session() const { return m_session; }
    // Any command of the table, as its key would run it: a reset asks first.
    void run(Command command);
    Tfrm_info *aboutWindow();
    // The console's buttons: the board's own actions, with the console's texts.
    QList<Tfrm_console::Button> consoleButtons() const;
    // The desk's next match: the board's actions behind the console's offer.
    QAction *acceptAction() const { return Action_accept; }
    QAction *refuseAction() const { return Action_refuse; }
    // The window in front of the operator, where the board's questions and panels open: the
    // console while it shows; none, the board itself.
    void setOperatorWindow(QWidget *window);
    // The board fills this screen; the countdown follows it.
    void moveToScreen(QScreen *screen);
    // Bottom left for a while: what was undone, a format that waits, a feed's failure.
    void showNotice(const QString &text, int ms = 2000);
    // A failed save, under the board, until a save succeeds (empty).
    void showSaveError(const QString &text);
    // The remote window's facts, drawn while it shows.
    void showRemote(const RemoteFacts &facts);
    bool remoteWindowShown() const;
    // The PIN and its code leave the hall's screen once a phone has it.
    void closeRemoteWindowSoon();
    // A phone that proved the PIN waits for the operator (its address): Enter allows it, Esc
    // refuses it, said on the board unless the console shows. Empty: none waits.
    void askPhone(const QString &from);
    static QString phoneQuestion(const QString &from);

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
    void Action_acceptExecute();
    void Action_refuseExecute();
    void ResetMatch();

signals:
    // What the board has to say to the operator (the desk's offer as it comes).
    void notice(const QString &text, int ms);
    // The confirmed 退出: every window closes now without asking.
    void quitting();
    void newPinRequested();
    void remoteWindowOpened();
    // The operator's answer to the phone that waits.
    void phoneAnswered(bool allow);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildActions();
    void buildMenu();
    QAction *addAction(const QString &name, const QString &text, const QKeySequence &shortcut = {},
                       const QString &further = {});
    void showPopupMenu(QWidget *owner, const QPoint &pos);
    void showPopupMenuAtCentre();
    void askThen(const QString &question, void (Tfrmmain::*onOk)());
    void askThen(const QString &question, std::function<void()> onOk);
    // The umpire's cards and the endings other than on points: an action each (the table's
    // text), and a submenu whose items name the players.
    void buildUmpireActions();
    void fillUmpireMenu();
    void terminate();
    // Where the operator looks: the console when it shows, else the board.
    QWidget *operatorWindow() const;

    // The window's background, the board's under it.
    void p_set(const BoardSettings &values);
    // The session's state on the board.
    void draw(const BoardState &state);
    void settingsApplied(const BoardSettings &values);
    // The clicker's keys as set; one the board already uses stays off (Qt would run neither).
    void applyClicker(const BoardSettings &values);
    QList<QKeySequence> boardKeys() const;
    void showCountdown();
    void takeKeyboard();
    // A dialog or panel of the operator's, in front of the operator, centred on their screen.
    void showToOperator(QWidget *window);
    void applySettings(const BoardSettings &values);
    // The desk's next match: said to the operator as it comes, and in the menu while it waits.
    void offerChanged();

    MatchSession *m_session;
    DeskOffer *m_desk;
    BoardView *m_board = nullptr;
    Label *lbl_Undo = nullptr; // the notice: what was just undone or redone, and the like
    QTimer *m_undoNoticeTimer = nullptr;
    QTimer *m_remoteClose = nullptr; // the remote window, once a phone has proved the PIN
    RemoteFacts m_remoteFacts;
    QPointer<Tfrm_info> frm_info;
    QPointer<Tfrm_set> frm_set;
    BoardSettings m_dialogBase; // the settings in force when the dialog last took them
    QPointer<Tfrm_timer> frm_timer;
    QPointer<Tfrm_remote> frm_remote;
    QPointer<QWidget> m_operator;     // the console while it shows
    QPointer<QMessageBox> m_question; // the open confirmation, so a second close asks only once
    bool m_quitting = false;

    // Commands.
    QAction *Act_A_inc = nullptr, *Act_A_dec = nullptr, *Act_B_inc = nullptr, *Act_B_dec = nullptr;
    QAction *Action_fqq = nullptr, *Action_NextJu = nullptr, *Action_pause1 = nullptr,
            *Action_pause2 = nullptr, *Action_rest = nullptr, *Action_TechPause = nullptr;
    QAction *Action_Swap = nullptr, *Action_set = nullptr, *Action_about = nullptr,
            *Action_quit = nullptr, *Action_reset = nullptr;
    QAction *Action_menu = nullptr; // the Menu key and Shift+F10
    QAction *Action_undo = nullptr, *Action_redo = nullptr, *Action_remote = nullptr;
    QAction *Action_accept = nullptr, *Action_refuse = nullptr;          // the desk's next match
    QAction *Action_allowPhone = nullptr, *Action_refusePhone = nullptr; // a phone that waits
    // A clicker's keys for A+1, B+1 and 撤销, as 设置 maps them: one press, one command.
    QAction *Action_clickerA = nullptr, *Action_clickerB = nullptr, *Action_clickerUndo = nullptr;
    Label *lbl_Phone = nullptr;       // and its question
    QList<QAction *> m_offerItems;    // their menu items
    QAction *Action_umpire = nullptr; // the umpire's submenu, from the keyboard or the console
    QList<std::pair<QAction *, Command>> m_umpireItems; // its items, the players named
    QMenu *m_umpireMenu = nullptr;
    qint64 m_offerSaid = 0; // the offer last said to the operator
    QMenu *PopupMenu1 = nullptr;
};
