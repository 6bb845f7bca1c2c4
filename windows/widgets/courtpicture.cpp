/*
 * Works out who stands in which service court and paints the court from that. boxes() turns a
 * BoardState into four boxes, first placing the players and then marking server and receiver;
 * paintEvent uses the result twice, for the fills and names and again for the arrow. Later drawing
 * covers earlier: ground, boxes with text, white lines, arrow. setState copies the state and
 * requests a repaint.
 */
#include "windows/widgets/courtpicture.h"

#include "core/commands.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The box a side's right-hand service court is drawn in.
int rightBox(bool onLeft)
{
    return onLeft ? 1 : 2;
}

int leftBox(bool onLeft)
{
    return onLeft ? 0 : 3;
}

} // namespace

std::array<CourtPicture::Box, 4> CourtPicture::boxes(const BoardState &s)
{
    std::array<Box, 4> out;
    for (const QChar side : {u'A', u'B'}) {
        // Side A is on the left when not swapped, side B when swapped, so the two sides land on
        // opposite halves.
        const bool onLeft = (side == u'A') != s.swapped;
        const QString right = side == u'A' ? s.rightA : s.rightB;
        if (!right.isEmpty()) {
            // Only the player in the right-hand court is stored; the partner follows from the last
            // digit. With "A2" on the left half, box 1 gets A2 and box 0 gets A1.
            const QString other = QString(side) + (right.endsWith(u'1') ? u'2' : u'1');
            out[rightBox(onLeft)].player = right;
            out[leftBox(onLeft)].player = other;
        } else {
            // Singles: both players stand in the courts the server's score gives.
            const bool inRight = s.serviceCourt != QLatin1String("left");
            // Any value but "left", an empty one included, counts as right. Both sides use the
            // same court name, which puts them diagonally opposite: boxes 1 and 2 for right, 0 and
            // 3 for left.
            out[inRight ? rightBox(onLeft) : leftBox(onLeft)].player = QString(side) + u'1';
        }
    }
    if (s.phase == QLatin1String("playing")) {
        for (Box &b : out) {
            // The test for an empty player keeps a vacant box from matching an empty server or
            // receiver.
            b.server = !b.player.isEmpty() && b.player == s.server;
            b.receiver = !b.player.isEmpty() && b.player == s.receiver;
        }
    }
    return out;
}

CourtPicture::CourtPicture(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("court"));
    // Its own height: the console's side column gives each part no more than its minimum.
    setMinimumSize(300, 136);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CourtPicture::setState(const BoardState &state)
{
    m_state = state;
    update();
}

void CourtPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A court is 13.4 m by 6.1 m (about 2.2 : 1), centred.
    QSizeF size(width() - 2, (width() - 2) / 2.2);
    // The 2 pixels held back leave room for the outline. At 330 x 136 the full width would need a
    // height of 149, so the court becomes 294.8 x 134.
    if (size.height() > height() - 2)
        size = QSizeF((height() - 2) * 2.2, height() - 2);
    const QRectF court(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    const double w = court.width() / 2, h = court.height() / 2;
    // Same order as boxes(), because one index is used for both arrays.
    const std::array<QRectF, 4> rects = {QRectF(court.left(), court.top(), w, h),
                                         QRectF(court.left(), court.top() + h, w, h),
                                         QRectF(court.left() + w, court.top(), w, h),
                                         QRectF(court.left() + w, court.top() + h, w, h)};
    const std::array<Box, 4> boxes = CourtPicture::boxes(m_state);

    p.fillRect(court, QColor(0x2e, 0x7d, 0x32));
    QFont f = font();
    f.setPixelSize(std::max(10, int(h * 0.24)));
    QFont small = f;
    small.setPixelSize(std::max(9, int(h * 0.22)));
    for (size_t i = 0; i < rects.size(); ++i) {
        const Box &b = boxes[i];
        const QRectF r = rects[i].adjusted(3, 3, -3, -3);
        if (b.server)
            p.fillRect(r, QColor(0xff, 0xd4, 0x00));
        if (b.receiver) {
            p.setPen(QPen(QColor(0xff, 0xd4, 0x00), 3));
            p.drawRect(r);
        }
        if (b.player.isEmpty())
            continue;
        const QString &names = b.player.startsWith(u'A') ? m_state.nameA : m_state.nameB;
        // The code splits into side and number: "B2" asks for player 2 in nameB. If no name comes
        // back, the code itself is shown.
        QString name = playerName(names, b.player.mid(1).toInt());
        if (name.isEmpty())
            name = b.player;
        // Towards the back of the court, clear of the arrow that crosses the net.
        const bool leftHalf = i < 2;
        const QRectF text = leftHalf ? r.adjusted(4, 0, -r.width() * 0.34, 0)
                                     : r.adjusted(r.width() * 0.34, 0, -4, 0);
        const Qt::Alignment align = leftHalf ? Qt::AlignLeft : Qt::AlignRight;
        p.setPen(b.server ? Qt::black : Qt::white);
        p.setFont(f);
        const bool marked = b.server || b.receiver;
        // A marked box holds two lines: the name is centred in the upper 60% and the caption in
        // the lower 45%. An unmarked name uses the full height.
        p.drawText(marked ? text.adjusted(0, 0, 0, -r.height() * 0.4) : text,
                   int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
        if (marked) {
            p.setFont(small);
            p.drawText(text.adjusted(0, r.height() * 0.55, 0, 0),
                       int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                       b.server ? QStringLiteral("发球") : QStringLiteral("接发球"));
        }
    }
    // The lines: the outer court, the net (thicker) and each half's centre line.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(court);
    p.drawLine(QPointF(court.left(), court.center().y()),
               QPointF(court.right(), court.center().y()));
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(QPointF(court.center().x(), court.top() - 1),
               QPointF(court.center().x(), court.bottom() + 1));

    // The arrow, from the server's box to the receiver's, diagonally over the net.
    int from = -1, to = -1;
    for (int i = 0; i < 4; ++i) {
        if (boxes[size_t(i)].server)
            from = i;
        if (boxes[size_t(i)].receiver)
            to = i;
    }
    // Outside the playing phase no box is marked, so the picture ends here without an arrow.
    if (from < 0 || to < 0)
        return;
    const QPointF a = rects[size_t(from)].center(), b = rects[size_t(to)].center();
    // Only the middle 40% of the way between the centres is drawn, which leaves both ends clear
    // for the names.
    const QLineF line(a + (b - a) * 0.3, a + (b - a) * 0.7);
    p.setPen(QPen(QColor(0xd0, 0x00, 0x00), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
    // The head is a triangle with its point at the line's end and its two edges running back 0.45
    // radians, about 26 degrees, to either side of the line.
    const double angle = std::atan2(line.dy(), line.dx());
    const double head = std::max(8.0, h * 0.2);
    QPainterPath tip;
    tip.moveTo(line.p2());
    tip.lineTo(line.p2() - QPointF(std::cos(angle - 0.45), std::sin(angle - 0.45)) * head);
    tip.lineTo(line.p2() - QPointF(std::cos(angle + 0.45), std::sin(angle + 0.45)) * head);
    tip.closeSubpath();
    p.fillPath(tip, QColor(0xd0, 0x00, 0x00));
}
