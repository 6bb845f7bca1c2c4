#pragma once

#include <QGroupBox>

class DeskOffer;
class QAction;
class QLabel;
class QPushButton;

// The console's 裁判台: the desk's next match while one waits for the operator, with the board's
// own accept and refuse actions behind its two buttons; accepting waits while a match is in play.
class OfferBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit OfferBox(const QFont &big, QWidget *parent = nullptr);

    void bind(DeskOffer *desk, QAction *accept, QAction *refuse);
    // Shown while an offer waits; canTake: the court could take it now.
    void draw(bool canTake);

private:
    DeskOffer *m_desk = nullptr;
    QLabel *lbl_offer = nullptr;
    QLabel *lbl_offerWait = nullptr;
    QPushButton *btn_accept = nullptr;
    QPushButton *btn_refuse = nullptr;
};
