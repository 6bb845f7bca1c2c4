/*
 * Shows the offer that waits at the desk and passes the operator's click on to two actions; it
 * accepts or refuses nothing itself. bind() comes first: it stores the desk and wires the buttons.
 * draw() then reads the desk afresh and keeps no copy of the offer, so it has to be called
 * whenever the offer or the state of the match changes.
 */
#include "windows/offerbox.h"

#include "core/deskoffer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OfferBox::OfferBox(const QFont &big, QWidget *parent) : QGroupBox(QStringLiteral("裁判台"), parent)
{
    setObjectName(QStringLiteral("box_offer"));
    lbl_offer = new QLabel;
    lbl_offer->setObjectName(QStringLiteral("lbl_offer"));
    lbl_offer->setWordWrap(true);
    lbl_offer->setTextFormat(Qt::PlainText); // the desk's texts, never markup
    lbl_offer->setFont(big);
    lbl_offerWait = new QLabel(QStringLiteral("比赛进行中，本场结束后可接受"));
    lbl_offerWait->setObjectName(QStringLiteral("lbl_offerWait"));
    lbl_offerWait->setStyleSheet(QStringLiteral("color: #c00000;"));
    btn_accept = new QPushButton;
    btn_accept->setObjectName(QStringLiteral("btn_accept"));
    btn_refuse = new QPushButton(QStringLiteral("拒绝"));
    btn_refuse->setObjectName(QStringLiteral("btn_refuse"));
    for (QPushButton *b : {btn_accept, btn_refuse}) {
        b->setMinimumHeight(48);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_accept);
    buttons->addWidget(btn_refuse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_offer);
    layout->addWidget(lbl_offerWait);
    layout->addLayout(buttons);
    hide();
}

void OfferBox::bind(DeskOffer *desk, QAction *accept, QAction *refuse)
{
    m_desk = desk;
    connect(btn_accept, &QPushButton::clicked, accept, &QAction::trigger);
    connect(btn_refuse, &QPushButton::clicked, refuse, &QAction::trigger);
    // The shortcut is read once, here, so the action must have it before bind().
    btn_accept->setText(QStringLiteral("接受\n") +
                        accept->shortcut().toString(QKeySequence::NativeText));
}

void OfferBox::draw(bool canTake)
{
    // Without a desk, before bind(), this counts as no offer and the box stays hidden.
    const std::optional<Assignment> offer = m_desk ? m_desk->offer() : std::nullopt;
    setVisible(offer.has_value());
    if (!offer)
        return;
    lbl_offer->setText(offer->text());
    lbl_offerWait->setVisible(!canTake);
    // Just accepting depends on canTake; the refuse button stays enabled.
    btn_accept->setEnabled(canTake);
}
