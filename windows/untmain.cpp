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

// The remote window closes this long after the first phone has proved the PIN, and at the latest
// this long after it opened: the PIN and its code do not stand on the hall's TV for anyone to take.
constexpr int kRemoteCloseMs = 3000;
constexpr int kRemoteShownMs = 30000;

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
    lbl_Phone = BoardView::noticeLabel(QStringLiteral("lbl_Phone"), 24, QColor(0x15, 0x65, 0xc0));
    lbl_Phone->setParent(this);
    lbl_Phone->setContentsMargins(12, 6, 12, 6);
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
    applyClicker(v);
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
        connect(frm_timer, &Tfrm_timer::menuRequested, this, &Tfrmmain::showPopupMenu);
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

// --- the operator's panels ----------------------------------------------------------------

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
    m_remoteClose->start(kRemoteShownMs);
    emit remoteWindowOpened();
}

QString Tfrmmain::phoneQuestion(const QString &from)
{
    return QStringLiteral("手机（%1）请求控制记分牌：Enter 允许，Esc 拒绝").arg(from);
}

void Tfrmmain::askPhone(const QString &from)
{
    const bool waiting = !from.isEmpty();
    Action_allowPhone->setEnabled(waiting);
    Action_refusePhone->setEnabled(waiting);
    // Until answered, top left on the board where no score stands; the console says it itself.
    lbl_Phone->setVisible(waiting && !m_operator);
    if (!waiting)
        return;
    lbl_Phone->setText(phoneQuestion(from));
    lbl_Phone->adjustSize();
    lbl_Phone->move(8, 8);
    lbl_Phone->raise();
    closeRemoteWindowSoon();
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
    if (remoteWindowShown() &&
        (!m_remoteClose->isActive() || m_remoteClose->remainingTime() > kRemoteCloseMs))
        m_remoteClose->start(kRemoteCloseMs);
}
