#include "countdown/unttimer.h"

#include "scoreboard/untmain.h"
#include "settings/configini.h"
#include "ui/percentgrid.h"
#include "ui/shapes.h"

#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

const QString SYS = QStringLiteral("SYS");
constexpr int kKindRest = 3;
constexpr int kKindTechPause = 4;

} // namespace

Tfrm_timer::Tfrm_timer(Tfrmmain *main)
    : QWidget(main, Qt::Dialog | Qt::FramelessWindowHint), m_main(main)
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
    if (const QScreen *screen = main->screen())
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
    G_Timer1->grid()->addWidget(lbl_rest, 0, 0);
    G_Timer1->grid()->addCentred(timer, 1, 1, timer->sizeHint());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_timer::Timer1Timer);
    connect(timer, &Label::clicked, this, &Tfrm_timer::timerClick);
    FormCreate();
}

void Tfrm_timer::FormCreate()
{
    const ConfigIni &ini = m_main->configIni();
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(QRgb(ini.readInteger(SYS, "Color", -1))));
    setPalette(p);
    const QColor text = QColor::fromRgba(QRgb(ini.readInteger(SYS, "Color_Font", -16777216)));
    timer->setTextColor(text);
    lbl_rest->setTextColor(text);
    timer->setFontSize(ini.readInteger(SYS, "Size_Timer", 80));
    lbl_rest->setFontSize(ini.readInteger(SYS, "Size_Score", 80));
    showSeconds();
}

void Tfrm_timer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) // a real hidden-to-shown, not a window manager's restore
        FormShow();
}

void Tfrm_timer::FormShow()
{
    switch (m_main->Timer_Kind) {
    case kKindRest:
        lbl_rest->setText(QStringLiteral("R"));
        m_secondsLeft = m_main->RestSeconds;
        break;
    case kKindTechPause:
        lbl_rest->setText(QStringLiteral("T"));
        m_secondsLeft = m_main->PauseSeconds;
        break;
    default:
        return; // a time-out: shows what it showed last, without counting
    }
    showSeconds();
    Timer1->start();
}

void Tfrm_timer::showSeconds()
{
    timer->setText(QString::number(m_secondsLeft));
    // The number is the click target, so it is only as large as its text.
    G_Timer1->grid()->setFixedSize(timer, timer->sizeHint());
}

void Tfrm_timer::Timer1Timer()
{
    --m_secondsLeft;
    if (m_secondsLeft != 0) {
        showSeconds();
        return;
    }
    Timer1->stop();
    hide();
    // A click on the number may have taken the keyboard from the board; give it back.
    m_main->activateWindow();
}

void Tfrm_timer::timerClick()
{
    m_secondsLeft = 1;
    Timer1Timer();
}
