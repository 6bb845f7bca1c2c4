#pragma once

#include "core/boardstate.h"

#include <QWidget>

#include <array>

// The court as the umpire sees the players stand: each half's two service courts, the side drawn
// on the left as on the board, the server's box filled, the receiver's framed and an arrow from
// one to the other while a rally is to be served.
class CourtPicture : public QWidget
{
    Q_OBJECT
public:
    struct Box
    {
        QString player; // "A1" … "B2", empty where nobody stands (singles)
        bool server = false;
        bool receiver = false;
    };
    // The four service courts in the order left half top, left half bottom, right half top,
    // right half bottom. Facing the net, a player's right-hand court is the bottom one on the
    // left half and the top one on the right half.
    static std::array<Box, 4> boxes(const BoardState &state);

    explicit CourtPicture(QWidget *parent = nullptr);
    void setState(const BoardState &state);

    QSize sizeHint() const override { return {330, 136}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardState m_state;
};
