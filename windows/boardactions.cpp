// The board's actions: the match's commands with their keys, the umpire's menu, the context
// menu and the handlers the actions run, each asking first where a slip would cost the match.
#include "windows/untmain.h"

#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "windows/application.h"
#include "windows/boardview.h"
#include "windows/untinfo.h"
#include "windows/untset.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

// --- the match's commands ----------------------------------------------------------------

void Tfrmmain::Act_A_incExecute(QAction *sender)
{
    run(sender->data().value<Command>()); // either side's +1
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

void Tfrmmain::Action_acceptExecute()
{
    m_desk->accept();
}

void Tfrmmain::Action_refuseExecute()
{
    m_desk->refuse();
}

// --- commands ------------------------------------------------------------------------------

QAction *Tfrmmain::addAction(const QString &name, const QString &text, const QKeySequence &shortcut,
                             const QString &further)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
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
        Command command;
        QKeySequence key;
        const char *further;
        void (Tfrmmain::*handler)(); // the action's own handler (the two +1s share one)
    };
    const CommandAction commands[] = {
        {&Tfrmmain::Act_A_inc, "Act_A_inc", Command::APoint, ctrl | Qt::Key_A, "ctrl+1", nullptr},
        {&Tfrmmain::Act_A_dec, "Act_A_dec", Command::ATakeBack, ctrl | shift | Qt::Key_A,
         "ctrl+shift+1", &Tfrmmain::Act_A_decExecute},
        {&Tfrmmain::Act_B_inc, "Act_B_inc", Command::BPoint, ctrl | Qt::Key_B, "ctrl+2", nullptr},
        {&Tfrmmain::Act_B_dec, "Act_B_dec", Command::BTakeBack, ctrl | shift | Qt::Key_B,
         "ctrl+shift+2", &Tfrmmain::Act_B_decExecute},
        {&Tfrmmain::Action_fqq, "Action_fqq", Command::Serve, ctrl | Qt::Key_F, "",
         &Tfrmmain::Action_fqqExecute},
        {&Tfrmmain::Action_NextJu, "Action_NextJu", Command::NextGame, ctrl | Qt::Key_J, "",
         &Tfrmmain::Action_NextJuExecute},
        {&Tfrmmain::Action_Swap, "Action_Swap", Command::ChangeEnds, ctrl | alt | Qt::Key_C, "",
         &Tfrmmain::Action_SwapExecute},
        {&Tfrmmain::Action_reset, "Action_reset", Command::Reset, ctrl | alt | Qt::Key_R, "",
         &Tfrmmain::Action_resetExecute},
        {&Tfrmmain::Action_undo, "Action_undo", Command::Undo, ctrl | Qt::Key_Z, "",
         &Tfrmmain::Action_undoExecute},
        {&Tfrmmain::Action_redo, "Action_redo", Command::Redo, ctrl | Qt::Key_Y, "",
         &Tfrmmain::Action_redoExecute},
    };
    for (const CommandAction &c : commands) {
        QAction *action = addAction(QLatin1String(c.name), commandText(c.command), c.key,
                                    QLatin1String(c.further));
        action->setData(QVariant::fromValue(c.command));
        this->*c.member = action;
        // A held key must not pour points onto the board: one press, one command.
        action->setAutoRepeat(false);
        if (c.handler)
            connect(action, &QAction::triggered, this, c.handler);
        else // the +1s: one handler, the side from the action's command
            connect(action, &QAction::triggered, this,
                    [this, action] { Act_A_incExecute(action); });
    }

    // The rest, each with a handler of its own (or none: carriers of a countdown's kind).
    Action_pause1 =
        addAction(QStringLiteral("Action_pause1"), QStringLiteral("暂停1"), ctrl | alt | Qt::Key_Z);
    Action_pause2 =
        addAction(QStringLiteral("Action_pause2"), QStringLiteral("暂停2"), ctrl | alt | Qt::Key_T);
    Action_rest = addAction(QStringLiteral("Action_rest"), QStringLiteral("局间休息"),
                            ctrl | shift | Qt::Key_X);
    Action_TechPause = addAction(QStringLiteral("Action_TechPause"),
                                 QStringLiteral("羽毛球技术暂停"), ctrl | shift | Qt::Key_Z);
    Action_set = addAction(QStringLiteral("Action_set"), QStringLiteral("设置"));
    Action_about = addAction(QStringLiteral("Action_about"), QStringLiteral("关于"));
    Action_quit = addAction(QStringLiteral("Action_quit"), QStringLiteral("退出"));
    Action_remote = addAction(QStringLiteral("Action_remote"), QStringLiteral("远程控制"),
                              ctrl | alt | Qt::Key_N);
    connect(Action_pause1, &QAction::triggered, this, &Tfrmmain::Action_pause1Execute);
    connect(Action_set, &QAction::triggered, this, &Tfrmmain::Action_setExecute);
    connect(Action_about, &QAction::triggered, this, &Tfrmmain::Action_aboutExecute);
    connect(Action_quit, &QAction::triggered, this, &Tfrmmain::Action_quitExecute);
    connect(Action_remote, &QAction::triggered, this, &Tfrmmain::Action_remoteExecute);
    // After every older key: the desk's next match.
    Action_accept = addAction(QStringLiteral("Action_accept"), QStringLiteral("接受下一场"),
                              ctrl | alt | Qt::Key_M);
    Action_accept->setAutoRepeat(false);
    Action_refuse = addAction(QStringLiteral("Action_refuse"), QStringLiteral("拒绝下一场"));
    connect(Action_accept, &QAction::triggered, this, &Tfrmmain::Action_acceptExecute);
    connect(Action_refuse, &QAction::triggered, this, &Tfrmmain::Action_refuseExecute);
    // Only while a phone waits: Enter and Esc are nothing of the board's otherwise.
    Action_allowPhone =
        addAction(QStringLiteral("Action_allowPhone"), QStringLiteral("允许手机控制"),
                  Qt::Key_Return, QStringLiteral("Enter"));
    Action_refusePhone = addAction(QStringLiteral("Action_refusePhone"),
                                   QStringLiteral("拒绝手机控制"), Qt::Key_Escape);
    for (QAction *a : {Action_allowPhone, Action_refusePhone}) {
        a->setEnabled(false);
        a->setAutoRepeat(false);
    }
    connect(Action_allowPhone, &QAction::triggered, this, [this] { emit phoneAnswered(true); });
    connect(Action_refusePhone, &QAction::triggered, this, [this] { emit phoneAnswered(false); });
    Action_clickerA = addAction(QStringLiteral("Action_clickerA"), QStringLiteral("翻页器 A方+1"));
    Action_clickerB = addAction(QStringLiteral("Action_clickerB"), QStringLiteral("翻页器 B方+1"));
    Action_clickerUndo =
        addAction(QStringLiteral("Action_clickerUndo"), QStringLiteral("翻页器 撤销"));
    for (auto [clicker, command] :
         {std::pair{Action_clickerA, Act_A_inc}, std::pair{Action_clickerB, Act_B_inc},
          std::pair{Action_clickerUndo, Action_undo}}) {
        clicker->setAutoRepeat(false);
        connect(clicker, &QAction::triggered, command, &QAction::trigger);
    }

    buildUmpireActions();
    applyClicker(m_session->settings()); // once every key of the board is known
    m_board->bindButtons(Action_Swap, Action_set, Action_NextJu, Action_reset);
}

void Tfrmmain::buildUmpireActions()
{
    m_umpireMenu = new QMenu(QStringLiteral("判罚与结束"), this);
    m_umpireMenu->setObjectName(QStringLiteral("UmpireMenu"));
    connect(m_umpireMenu, &QMenu::aboutToShow, this, &Tfrmmain::fillUmpireMenu);
    Action_umpire = addAction(QStringLiteral("Action_umpire"), m_umpireMenu->title());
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
        QAction *action = addAction(name, commandText(i.command));
        action->setData(QVariant::fromValue(i.command));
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
        addAction(QStringLiteral("Action_menu"), {}, Qt::Key_Menu, QStringLiteral("shift+f10"));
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
        frm_set->setBoardKeys(boardKeys());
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

// --- the clicker ---------------------------------------------------------------------------

QList<QKeySequence> Tfrmmain::boardKeys() const
{
    QList<QKeySequence> keys;
    for (const QAction *a : actions())
        if (a != Action_clickerA && a != Action_clickerB && a != Action_clickerUndo)
            keys += a->shortcuts();
    return keys;
}

void Tfrmmain::applyClicker(const BoardSettings &v)
{
    const QList<QKeySequence> taken = boardKeys();
    QList<QKeySequence> given;
    for (auto [clicker, text] :
         {std::pair{Action_clickerA, v.ClickerA}, std::pair{Action_clickerB, v.ClickerB},
          std::pair{Action_clickerUndo, v.ClickerUndo}}) {
        // A hand-edited file may name a key twice or one of the board's.
        const QKeySequence key = Tfrm_set::clickerKey(text);
        const bool free = !key.isEmpty() && !taken.contains(key) && !given.contains(key);
        clicker->setShortcut(free ? key : QKeySequence());
        if (free)
            given.append(key);
    }
}
