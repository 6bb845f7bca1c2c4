#pragma once

#include "core/boardstate.h"

#include <QColor>
#include <QWidget>

// The board as the hall sees it, scaled into any size, drawn from the board's state alone: the two
// sides as the hall sees them, left and right (team, player, points, games, the serve), the
// finished games and the match's name under them, and a countdown as a band over the names while it
// shows.
class BoardPreview : public QWidget
{
    Q_OBJECT
public:
    explicit BoardPreview(QWidget *parent = nullptr);

    void setState(const BoardState &state);
    void setColours(QColor background, QColor text, QColor serve);
    const BoardState &state() const { return m_state; }

    QSize sizeHint() const override { return {480, 270}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawSide(QPainter &p, const QRectF &column, bool sideA, bool onLeft) const;

    BoardState m_state;
    QColor m_background = Qt::white;
    QColor m_text = Qt::black;
    QColor m_serve = Qt::yellow;
};
