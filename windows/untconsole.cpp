#include "windows/untconsole.h"

#include "core/matchsession.h"
#include "windows/widgets/boardpreview.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Steps the history list shows, newest first.
constexpr int kHistoryShown = 50;

QColor argb(int value)
{
    return QColor::fromRgba(QRgb(quint32(value)));
}

} // namespace

Tfrm_console::Tfrm_console(MatchSession *session, const QList<Button> &buttons, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("frm_console"));
    setWindowTitle(QStringLiteral("控制台"));
    resize(1280, 720);

    preview = new BoardPreview;
    lbl_match = new QLabel;
    lbl_match->setObjectName(QStringLiteral("lbl_match"));
    lbl_match->setWordWrap(true);
    QFont big = font();
    big.setPointSize(14);
    lbl_match->setFont(big);

    auto *clock = new QGroupBox(QStringLiteral("计时"));
    lbl_countdown = new QLabel;
    lbl_countdown->setObjectName(QStringLiteral("lbl_countdown"));
    lbl_countdown->setFont(big);
    btn_endCountdown = new QPushButton(QStringLiteral("结束计时"));
    btn_endCountdown->setObjectName(QStringLiteral("btn_endCountdown"));
    auto *clockLayout = new QVBoxLayout(clock);
    clockLayout->addWidget(lbl_countdown);
    clockLayout->addWidget(btn_endCountdown);
    connect(btn_endCountdown, &QPushButton::clicked, session, &MatchSession::endCountdown);

    auto *history = new QGroupBox(QStringLiteral("撤销记录（点击撤销到该步）"));
    lst_history = new QListWidget;
    lst_history->setObjectName(QStringLiteral("lst_history"));
    (new QVBoxLayout(history))->addWidget(lst_history);
    connect(lst_history, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_session->undoTo(size_t(item->data(Qt::UserRole).toULongLong()));
    });

    auto *commands = new QGridLayout;
    QFont buttonFont = font();
    buttonFont.setPointSize(13);
    int i = 0;
    for (const Button &b : buttons) {
        const QString keys = b.action->shortcut().toString(QKeySequence::NativeText);
        auto *button = new QPushButton(keys.isEmpty() ? b.text : b.text + u'\n' + keys);
        button->setObjectName(QStringLiteral("btn_") + b.action->objectName());
        button->setFont(buttonFont);
        button->setMinimumHeight(64);
        button->setFocusPolicy(Qt::NoFocus); // the keyboard stays with the shortcuts
        connect(button, &QPushButton::clicked, b.action, &QAction::trigger);
        commands->addWidget(button, i / 5, i % 5);
        m_buttons.append({button, b});
        ++i;
    }

    auto *side = new QVBoxLayout;
    side->addWidget(lbl_match);
    side->addWidget(clock);
    side->addWidget(history, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(preview, 3);
    top->addLayout(side, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(commands);

    connect(session, &MatchSession::changed, this, &Tfrm_console::draw);
    showSettings(session->settings());
}

void Tfrm_console::showSettings(const BoardSettings &v)
{
    preview->setColours(argb(v.Color), argb(v.Color_Score), argb(v.Color_fqq));
    draw();
}

void Tfrm_console::draw()
{
    const BoardState s = m_session->state();
    preview->setState(s);
    lbl_match->setText(QStringLiteral("%1\n%2 %3 : %4 %5\n第%6局 · %7分制")
                           .arg(s.matchName, s.teamA, s.nameA, s.nameB, s.teamB)
                           .arg(s.game)
                           .arg(s.format));
    const MatchSession::Countdown &c = m_session->countdown();
    if (c.showing) {
        const QString kind = c.kind == MatchSession::Rest ? QStringLiteral("局间休息 R")
                                                          : QStringLiteral("技术暂停 T");
        lbl_countdown->setText(QStringLiteral("%1：剩余 %2 秒").arg(kind).arg(c.secondsLeft));
    } else {
        lbl_countdown->setText(QStringLiteral("无"));
    }
    btn_endCountdown->setEnabled(c.showing);
    for (const auto &[button, b] : std::as_const(m_buttons))
        button->setEnabled(!b.command || m_session->canRun(*b.command));
    drawHistory();
}

void Tfrm_console::drawHistory()
{
    const MatchHistory &h = m_session->history();
    const size_t done = h.done();
    const size_t shown = std::min<size_t>(done, kHistoryShown);
    const auto text = [&h](size_t index) {
        const MatchHistory::Step &step = h.step(index);
        return commandText(Command(step.command)) + u' ' +
               QDateTime::fromMSecsSinceEpoch(step.at).toString(QStringLiteral("HH:mm"));
    };
    // Rebuilt only when the steps differ: the countdown's seconds change nothing here.
    if (lst_history->count() == int(shown) &&
        (shown == 0 ||
         (lst_history->item(0)->data(Qt::UserRole).toULongLong() == done - 1 &&
          lst_history->item(0)->text() == text(done - 1))))
        return;
    lst_history->clear();
    for (size_t k = 0; k < shown; ++k) {
        const size_t index = done - 1 - k;
        auto *item = new QListWidgetItem(text(index));
        item->setData(Qt::UserRole, qulonglong(index));
        lst_history->addItem(item);
    }
}

void Tfrm_console::closeEvent(QCloseEvent *event)
{
    event->ignore();
    emit closeRequested();
}
