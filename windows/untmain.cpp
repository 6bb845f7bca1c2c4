#include "windows/untmain.h"

#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "windows/application.h"
#include "windows/boardview.h"
#include "windows/untinfo.h"
#include "windows/untset.h"
#include "windows/unttimer.h"
#include "windows/widgets/argb.h"
#include "windows/widgets/idlepointer.h"
#include "windows/widgets/percentgrid.h"
#include "windows/widgets/shapes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The pointer leaves the spectators' view after this long without a movement.
constexpr int kPointerIdleMs = 3000;

// How long the board's notices show: an undo, a format that waits for the reset.
constexpr int kNoticeMs = 2000;
// The desk's next match stays longer: the operator may be watching the rally.
constexpr int kOfferNoticeMs = 10000;

// The remote window closes this long after the first phone has proved the PIN.
constexpr int kRemoteCloseMs = 3000;

} // namespace

Tfrmmain::Tfrmmain(MatchSession *session, DeskOffer *desk, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_session(session), m_desk(desk)
{
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(AppTitle);
    setAutoFillBackground(true);
    resize(674, 501);
    FormCreate();
    buildActions();
    buildMenu();
    // Only where the spectators look: the board's screen (with the countdown over it).
    new IdlePointer(
        kPointerIdleMs, [this](const QPoint &at) { return geometry().contains(at); }, this);
    connect(m_session, &MatchSession::changed, this, &Tfrmmain::draw);
    connect(m_session, &MatchSession::settingsApplied, this, &Tfrmmain::settingsApplied);
    connect(m_session, &MatchSession::namesApplied, this, &Tfrmmain::settingsApplied);
    connect(m_session, &MatchSession::countdownStarted, this, &Tfrmmain::showCountdown);
    connect(m_desk, &DeskOffer::changed, this, &Tfrmmain::offerChanged);
}

void Tfrmmain::offerChanged()
{
    const std::optional<Assignment> &offer = m_desk->offer();
    for (QAction *item : std::as_const(m_offerItems))
        item->setVisible(offer.has_value());
    if (!offer || offer->seq == m_offerSaid)
        return;
    m_offerSaid = offer->seq;
    emit notice(offer->text() + QStringLiteral("（") +
                    Action_accept->shortcut().toString(QKeySequence::NativeText) +
                    QStringLiteral(" 接受）"),
                kOfferNoticeMs);
}

void Tfrmmain::Action_acceptExecute()
{
    m_desk->accept();
}

void Tfrmmain::Action_refuseExecute()
{
    m_desk->refuse();
}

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

// --- start-up ------------------------------------------------------------------------------

void Tfrmmain::FormCreate()
{
    m_board = new BoardView(m_session->settings(), m_session->state(), this);
    (new PercentGrid(this))->addWidget(m_board, 0, 0);
    connect(m_board, &BoardView::menuRequested, this, &Tfrmmain::showPopupMenu);
    connect(m_board, &BoardView::serveClicked, this, &Tfrmmain::Action_fqqExecute);
    connect(m_board, &BoardView::takeBackClicked, this,
            [this](int side) { side == 1 ? Act_A_decExecute() : Act_B_decExecute(); });
    p_set(m_session->settings());

    lbl_Undo = BoardView::noticeLabel(QStringLiteral("lbl_Undo"), 20, QColor(0x30, 0x30, 0x30));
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

    move(0, 0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size());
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
    // What changed without the dialog (the desk's match, its undo) goes into its inputs too.
    if (frm_set)
        frm_set->takeChanges(m_dialogBase, v);
    m_dialogBase = v;
    p_set(v);
    m_board->showSettings(v);
}

void Tfrmmain::p_set(const BoardSettings &v)
{
    // The board's background is the window's: the countdown and the notices stand on it too.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, argb(v.Color));
    setPalette(pal);
}

void Tfrmmain::draw(const BoardState &state)
{
    m_board->draw(state);
}

// --- match operations ----------------------------------------------------------------------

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
    if (m_operator && m_operator->isVisible())
        return m_operator;
    return const_cast<Tfrmmain *>(this);
}

void Tfrmmain::setOperatorWindow(QWidget *window)
{
    m_operator = window;
    if (!window)
        takeKeyboard();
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
        {Act_A_inc, Command::APoint},
        {Act_B_inc, Command::BPoint},
        {Act_A_dec, Command::ATakeBack},
        {Act_B_dec, Command::BTakeBack},
        {Action_fqq, Command::Serve},
        {Action_NextJu, Command::NextGame},
        {Action_Swap, Command::ChangeEnds},
        {Action_reset, Command::Reset},
        {Action_undo, Command::Undo},
        {Action_redo, Command::Redo},
        {Action_pause1, std::nullopt, QStringLiteral("暂停")},
        {Action_umpire, std::nullopt, Action_umpire->text(), m_umpireMenu},
        {Action_set, std::nullopt, QStringLiteral("设置")},
        {Action_remote, std::nullopt, QStringLiteral("远程控制")},
    };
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
    // Bottom left, over the bottom strip's empty margin: never over a score or a name.
    lbl_Undo->setText(text);
    lbl_Undo->adjustSize();
    // Above the failed-save line when that shows.
    lbl_Undo->move(8, m_board->noticeBottom() - lbl_Undo->height() - 8);
    lbl_Undo->show();
    lbl_Undo->raise();
    m_undoNoticeTimer->start(ms);
}

void Tfrmmain::showSaveError(const QString &text)
{
    m_board->showSaveError(text);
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
    // After every older key: the desk's next match.
    Action_accept = addAction(QStringLiteral("Action_accept"), 0, QStringLiteral("接受下一场"),
                              ctrl | alt | Qt::Key_M);
    Action_accept->setAutoRepeat(false);
    Action_refuse = addAction(QStringLiteral("Action_refuse"), 0, QStringLiteral("拒绝下一场"));
    connect(Action_accept, &QAction::triggered, this, &Tfrmmain::Action_acceptExecute);
    connect(Action_refuse, &QAction::triggered, this, &Tfrmmain::Action_refuseExecute);

    buildUmpireActions();
    m_board->bindButtons(Action_Swap, Action_set, Action_NextJu, Action_reset);
}

void Tfrmmain::buildUmpireActions()
{
    m_umpireMenu = new QMenu(QStringLiteral("判罚与结束"), this);
    m_umpireMenu->setObjectName(QStringLiteral("UmpireMenu"));
    connect(m_umpireMenu, &QMenu::aboutToShow, this, &Tfrmmain::fillUmpireMenu);
    Action_umpire = addAction(QStringLiteral("Action_umpire"), 0, m_umpireMenu->title());
    connect(Action_umpire, &QAction::triggered, this, [this] {
        QWidget *op = operatorWindow();
        m_umpireMenu->popup(op->mapToGlobal(op->rect().center()));
    });
    for (const CommandInfo &i : commandTable()) {
        if (!i.asks() && !i.isNote() && !i.isPosition())
            continue;
        // Cards and endings have no key: each asks first, and none should come by a slip.
        const QString name =
            QStringLiteral("Action_") + QString::fromLatin1(i.wire).replace(u':', u'_');
        QAction *action = addAction(name, 0, commandText(i.command));
        const Command command = i.command;
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
        // The cards by kind, then the endings.
        if (i.command == Command::FaultA1 || i.command == Command::DisqualifiedA1 ||
            i.command == Command::RetiredA || i.command == Command::NoteInjury ||
            i.command == Command::ServerA1)
            m_umpireMenu->addSeparator();
        QAction *item = m_umpireMenu->addAction(action->text());
        item->setObjectName(name + QStringLiteral("Item"));
        connect(item, &QAction::triggered, action, &QAction::trigger);
        m_umpireItems.append({item, command});
    }
}

void Tfrmmain::fillUmpireMenu()
{
    const BoardSettings &v = m_session->settings();
    for (const auto &[item, command] : std::as_const(m_umpireItems)) {
        const CommandInfo &i = commandInfo(command);
        item->setText(commandText(command, v.name1, v.name2));
        // A second player only in doubles; the rest greyed where the match refuses them.
        const QString &names = i.side == 'B' ? v.name2 : v.name1;
        const bool pair = names.split(u'/', Qt::SkipEmptyParts).size() >= 2;
        // The positions only in doubles; a second player only where the side is a pair.
        item->setVisible(i.isPosition() ? m_session->match().doubles : i.player != 2 || pair);
        item->setEnabled(m_session->canRun(command));
    }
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
    // The umpire's cards and the endings after the given items, which keep their places for the
    // operator's keys counted from the top.
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("UmpireSeparator"));
    PopupMenu1->addMenu(m_umpireMenu)->setObjectName(QStringLiteral("UmpireMenuItem"));
    // Only while the desk's next match waits: items of their own, as a hidden action would
    // lose its key too.
    for (QAction *action : {Action_accept, Action_refuse}) {
        QAction *item = PopupMenu1->addAction(action->text());
        item->setObjectName(action->objectName() + QStringLiteral("Item"));
        item->setShortcut(action->shortcut());
        item->setShortcutContext(Qt::WidgetShortcut); // shown, not a second key
        item->setVisible(false);
        connect(item, &QAction::triggered, action, &QAction::trigger);
        m_offerItems.append(item);
    }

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

void Tfrmmain::askThen(const QString &question, void (Tfrmmain::*onOk)())
{
    askThen(question, [this, onOk] { (this->*onOk)(); });
}

void Tfrmmain::askThen(const QString &question, std::function<void()> onOk)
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
    connect(box, &QMessageBox::finished, this, [onOk = std::move(onOk)](int result) {
        if (result == QMessageBox::Ok)
            onOk();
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
    emit quitting();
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
        m_dialogBase = m_session->settings();
        connect(frm_set, &Tfrm_set::confirmed, this, &Tfrmmain::applySettings);
        connect(frm_set, &Tfrm_set::rejected, this, &Tfrmmain::takeKeyboard);
    }
    frm_set->setMatchPoints(m_session->state().format);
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
    if (command == Command::Reset) {
        Action_resetExecute(); // asks first
    } else if (commandInfo(command).asks()) {
        if (!m_session->canRun(command))
            return; // nothing to ask about
        const BoardSettings &v = m_session->settings();
        askThen(commandQuestion(command, v.name1, v.name2),
                [this, command] { m_session->run(command); });
    } else {
        m_session->run(command);
    }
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
