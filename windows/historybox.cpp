/*
 * Lists the latest steps of a match session and undoes back to the one that is clicked. Each row
 * carries its step's index in the session as user data, and a click passes that index to undoTo.
 * The list does not follow the session by itself: it stays empty until draw is called, and draw
 * has to be called again after the steps change.
 */
#include "windows/historybox.h"

#include "core/matchsession.h"

#include <QDateTime>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Steps the list shows, newest first.
constexpr int kHistoryShown = 50;

} // namespace

// The session is kept as a plain pointer and used on each click and draw, so it must outlive the
// box.
HistoryBox::HistoryBox(MatchSession *session, QWidget *parent)
    : QGroupBox(QStringLiteral("撤销记录（点击撤销到该步）"), parent), m_session(session)
{
    lst_history = new QListWidget;
    lst_history->setObjectName(QStringLiteral("lst_history"));
    (new QVBoxLayout(this))->addWidget(lst_history);
    connect(lst_history, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_session->undoTo(size_t(item->data(Qt::UserRole).toULongLong()));
    });
}

QString HistoryBox::stepText(size_t index) const
{
    const MatchSession::StepFacts step = m_session->step(index);
    return QStringLiteral("%1 → %2:%3 %4")
        .arg(step.name)
        .arg(step.pointsA)
        .arg(step.pointsB)
        .arg(QDateTime::fromMSecsSinceEpoch(step.at).toString(QStringLiteral("HH:mm")));
}

void HistoryBox::draw()
{
    const size_t done = m_session->doneSteps();
    const size_t shown = std::min<size_t>(done, kHistoryShown);
    // The number of rows and the newest index are not enough: undoing one step and playing another
    // leaves both the same, so the text is compared too. With no steps there is no item 0 to look
    // at.
    if (lst_history->count() == int(shown) &&
        (shown == 0 || (lst_history->item(0)->data(Qt::UserRole).toULongLong() == done - 1 &&
                        lst_history->item(0)->text() == stepText(done - 1))))
        return;
    lst_history->clear();
    for (size_t k = 0; k < shown; ++k) {
        // With 60 steps done, the 50 rows run from index 59 down to 10.
        const size_t index = done - 1 - k;
        auto *item = new QListWidgetItem(stepText(index));
        item->setData(Qt::UserRole, qulonglong(index));
        lst_history->addItem(item);
    }
}
