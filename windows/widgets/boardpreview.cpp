/*
 * Draws a small scoreboard from a copied BoardState and three colours. The setters store their
 * values and call update(), so drawing waits for the next paint event. paintEvent fits the board
 * into the widget, has drawSide fill each half, then adds the bottom line and the countdown band.
 * Text sizes and positions are fractions of the board's height or width, so the picture scales as
 * a whole.
 */
#include "windows/widgets/boardpreview.h"

#include <QPainter>

namespace {

void drawText(QPainter &p, const QRectF &box, const QString &text, double height,
              Qt::Alignment align = Qt::AlignCenter, bool bold = false)
{
    // The font stays set on the shared painter, so size and weight are set in each call; otherwise
    // the bold points would carry over to the games count.
    QFont f = p.font();
    // Qt rejects a pixel size of 0, which a tiny board would give: at height 10, 10 * 0.08
    // truncates to 0.
    f.setPixelSize(std::max(1, int(height)));
    f.setBold(bold);
    p.setFont(f);
    p.drawText(box, int(align) | Qt::TextSingleLine, text);
}

} // namespace

BoardPreview::BoardPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("preview"));
    setMinimumSize(240, 135);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BoardPreview::setState(const BoardState &state)
{
    m_state = state;
    update();
}

void BoardPreview::setColours(QColor background, QColor text, QColor serve)
{
    m_background = background;
    m_text = text;
    m_serve = serve;
    update();
}

void BoardPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // 16 : 9, centred: the hall's screen in small.
    QSizeF size(width(), width() * 9.0 / 16);
    // Too tall at full width, so the height decides: 400 x 180 would need 225, so the board
    // becomes 320 x 180 with 40 free on each side.
    if (size.height() > height())
        size = QSizeF(height() * 16.0 / 9, height());
    const QRectF board(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.fillRect(board, m_background);
    p.setPen(m_text);
    const double h = board.height();
    const double half = board.width() / 2;
    const QRectF left(board.left(), board.top(), half, h * 0.8);
    const QRectF right(board.left() + half, board.top(), half, h * 0.8);
    // Side A on the left unless the ends changed, as on the board.
    drawSide(p, left, !m_state.swapped, true);
    drawSide(p, right, m_state.swapped, false);
    p.drawLine(QPointF(board.left() + half, board.top()),
               QPointF(board.left() + half, left.bottom()));

    QStringList games;
    // Each pair prints in its stored order, whether or not the sides are swapped.
    for (const auto &[a, b] : m_state.finished)
        games << QStringLiteral("%1:%2").arg(a).arg(b);
    QString line = m_state.matchName;
    if (m_state.format == 15)
        line += QStringLiteral("（15分制）");
    // An ending text replaces the name together with its 15-point mark; the finished games follow
    // either one.
    if (!m_state.endingText().isEmpty())
        line = m_state.endingText();
    if (!games.isEmpty())
        line += QStringLiteral("   ") + games.join(QStringLiteral("  "));
    drawText(p, QRectF(board.left(), board.top() + h * 0.8, board.width(), h * 0.2), line,
             h * 0.08);
    // A countdown as a band over the names, so the score stays in sight beneath it.
    if (m_state.countdown.showing) {
        const QRectF band(board.left(), board.top() + h * 0.02, board.width(), h * 0.3);
        p.fillRect(band, QColor(0, 0, 0, 190));
        p.setPen(Qt::white);
        drawText(p, band, m_state.clockText(), h * 0.2, Qt::AlignCenter, true);
        p.setPen(m_text);
    }
}

void BoardPreview::drawSide(QPainter &p, const QRectF &column, bool sideA, bool onLeft) const
{
    const double w = column.width();
    const double h = column.height();
    const QString team = sideA ? m_state.teamA : m_state.teamB;
    const QString name = sideA ? m_state.nameA : m_state.nameB;
    const int games = sideA ? m_state.gamesA : m_state.gamesB;
    const int points = sideA ? m_state.pointsA : m_state.pointsB;
    drawText(p, QRectF(column.left(), column.top(), w, h * 0.18), team, h * 0.1);
    drawText(p, QRectF(column.left(), column.top() + h * 0.18, w, h * 0.2), name, h * 0.11);
    const QRectF pointsRow(column.left(), column.top() + h * 0.38, w, h * 0.62);
    drawText(p, pointsRow, QString::number(points), h * 0.45, Qt::AlignCenter, true);
    // Games won beside the points, towards the middle; the serve at the outer edge.
    const QRectF inner(onLeft ? pointsRow.right() - w * 0.14 : pointsRow.left(), pointsRow.top(),
                       w * 0.14, pointsRow.height());
    drawText(p, inner, QString::number(games), h * 0.14);
    if (m_state.serveA == sideA) {
        const double d = h * 0.1;
        // An ellipse is placed by its left edge, so the right column also subtracts the diameter
        // to keep the same 6% margin.
        const double x = onLeft ? column.left() + w * 0.06 : column.right() - w * 0.06 - d;
        p.setBrush(m_serve);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, pointsRow.center().y() - d / 2, d, d));
        // The divider and the other column are drawn with the same painter; without a pen they
        // would not appear.
        p.setPen(m_text);
        p.setBrush(Qt::NoBrush);
    }
}
