#include "windows/unttimer.h"

#include "windows/widgets/percentgrid.h"
#include "windows/widgets/shapes.h"
#include "windows/widgets/textfit.h"

#include <QScreen>

#include <algorithm>

Tfrm_timer::Tfrm_timer(const Look &look, MatchSession *session, QWidget *board)
    : QWidget(board, Qt::Dialog | Qt::FramelessWindowHint), m_session(session)
{
    setObjectName(QStringLiteral("frm_timer"));
    setWindowTitle(QStringLiteral("计时"));
    setAutoFillBackground(true);
    // The board keeps the keyboard: the operator can still correct a score during a countdown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // In front of the full-screen board under every window manager: a dialog is transient for
    // the board (WM_TRANSIENT_FOR on X11, which Qt writes for dialogs only; an owned window on
    // Windows, which the system always keeps above its owner), and being full-screen itself puts
    // it in the board's layer. A maximised plain window sits in the normal layer, below the
    // full-screen board, under openbox and metacity. Not modal: the board keeps the keyboard.
    resize(640, 480);
    if (const QScreen *screen = board->screen())
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowFullScreen);

    G_Timer1 = new GridPanel(QStringLiteral("G_Timer1"), this);
    (new PercentGrid(this))->addWidget(G_Timer1, 0, 0);
    G_Timer1->grid()->setColumns({25.42, 49.91, 24.67});
    G_Timer1->grid()->setRows({25.62, 64.06, 10.31});
    lbl_rest = new Label(QStringLiteral("lbl_rest"), 0);
    lbl_rest->setText(QStringLiteral("R"));
    lbl_rest->setFontSize(100);
    timer = new Label(QStringLiteral("timer"), 0);
    timer->setText(QStringLiteral("60"));
    timer->setFontSize(138);
    timer->setWordWrap(false);
    timer->setCursor(Qt::PointingHandCursor);
    lbl_ends = new Label(QStringLiteral("lbl_ends"), 0);
    lbl_ends->setText(QStringLiteral("交换场地"));
    lbl_ends->setWordWrap(false);
    lbl_ends->hide();
    G_Timer1->grid()->addWidget(lbl_rest, 0, 0);
    G_Timer1->grid()->addWidget(lbl_ends, 1, 2);
    G_Timer1->grid()->addCentred(timer, 1, 1, timer->sizeHint());

    connect(timer, &Label::clicked, this, &Tfrm_timer::timerClick);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit menuRequested(this, pos); });
    connect(session, &MatchSession::countdownTicked, this, &Tfrm_timer::showSeconds);
    connect(session, &MatchSession::countdownEnded, this, [this] {
        hide();
        emit finished();
    });
    FormCreate(look);
}

void Tfrm_timer::FormCreate(const Look &look)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, look.background);
    setPalette(p);
    timer->setTextColor(look.text);
    lbl_rest->setTextColor(look.text);
    lbl_ends->setTextColor(look.text);
    m_fitNumber = look.timerSize == 0;
    if (!m_fitNumber)
        timer->setFontSize(look.timerSize);
    lbl_rest->setFontSize(look.letterSize); // 0: fits its cell
    // The bottom row is a tenth of the screen; the reminder stays smaller than the letter.
    lbl_ends->setFontSize(look.letterSize == 0
                              ? 0
                              : int(std::clamp<qint64>(qint64(look.letterSize) * 3 / 5, 1, 2000)));
    showSeconds();
}

void Tfrm_timer::followBoard()
{
    const QScreen *screen = parentWidget()->screen();
    if (!screen || geometry() == screen->geometry())
        return;
    const bool full = windowState() & Qt::WindowFullScreen;
    if (full)
        setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(screen->geometry());
    if (full)
        setWindowState(windowState() | Qt::WindowFullScreen);
}

void Tfrm_timer::start()
{
    followBoard();
    const MatchSession::Countdown &count = m_session->countdown();
    if (count.secondsLeft > 0) {
        lbl_rest->setText(count.kind == MatchSession::Rest ? QStringLiteral("R")
                                                           : QStringLiteral("T"));
        lbl_ends->setVisible(count.changeEnds);
        fitNumber();
        showSeconds();
    }
    show();
    raise();
}

void Tfrm_timer::fitNumber()
{
    if (!m_fitNumber)
        return;
    // The first number of a count is its longest; every digit as wide as an 8.
    QString sample = QString::number(secondsLeft());
    sample.fill(u'8');
    const QSize cell(int(width() * 0.4991), int(height() * 0.6406));
    timer->applyPixelSize(fittedPixelSize(timer->font(), sample, cell));
}

void Tfrm_timer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fitNumber) {
        fitNumber();
        showSeconds();
    }
}

void Tfrm_timer::showSeconds()
{
    // The number stays at its last second once the count has ended, under a later time-out.
    if (secondsLeft() > 0)
        timer->setText(QString::number(secondsLeft()));
    // The number is the click target, so it is only as large as its text.
    G_Timer1->grid()->setFixedSize(timer, timer->sizeHint());
}

void Tfrm_timer::Timer1Timer()
{
    m_session->Timer1Timer();
}

void Tfrm_timer::timerClick()
{
    m_session->endCountdown();
}
