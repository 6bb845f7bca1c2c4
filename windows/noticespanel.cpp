/*
 * Stacks two labels over a list and lets three setters fill them, independent of one another. The
 * save error and the links are states: a new text replaces the old and an empty one hides the
 * label. A notice is an event: it goes on top of the list with its time, and the oldest beyond the
 * limit is dropped.
 */
#include "windows/noticespanel.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The operator's notices kept.
constexpr int kNoticesKept = 20;

} // namespace

NoticesPanel::NoticesPanel(QWidget *parent) : QWidget(parent)
{
    lbl_saveError = new QLabel;
    lbl_saveError->setObjectName(QStringLiteral("lbl_saveError"));
    lbl_saveError->setWordWrap(true);
    lbl_saveError->setStyleSheet(
        QStringLiteral("color: white; background: #d00000; padding: 4px;"));
    lbl_saveError->hide();
    lbl_links = new QLabel;
    lbl_links->setObjectName(QStringLiteral("lbl_links"));
    lbl_links->setWordWrap(true);
    lst_notices = new QListWidget;
    lst_notices->setObjectName(QStringLiteral("lst_notices"));
    lst_notices->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lbl_saveError);
    layout->addWidget(lbl_links);
    layout->addWidget(lst_notices);
}

void NoticesPanel::showNotice(const QString &text)
{
    lst_notices->insertItem(0, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) +
                                   text);
    // takeItem() hands the item over without freeing it, so it is deleted here; the 21st notice
    // pushes out the last row.
    while (lst_notices->count() > kNoticesKept)
        delete lst_notices->takeItem(lst_notices->count() - 1);
}

void NoticesPanel::showSaveError(const QString &text)
{
    lbl_saveError->setText(text);
    lbl_saveError->setVisible(!text.isEmpty());
}

void NoticesPanel::showLinks(const QString &text)
{
    lbl_links->setText(text);
    lbl_links->setVisible(!text.isEmpty());
}
