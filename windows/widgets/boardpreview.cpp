#include "windows/widgets/boardpreview.h"

#include <QPainter>

namespace {

void drawText(QPainter &p, const QRectF &box, const QString &text, double height,
              Qt::Alignment align = Qt::AlignCenter, bool bold = false)
{
    QFont f = p.font();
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
    if (size.height() > height())
        size = QSizeF(height() * 16.0 / 9, height());
    const QRectF board(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                       size);
    p.fillRect(board, m_background);
    p.setPen(m_text);
    const double h = board.height();
    if (m_state.countdown.showing) {
        const QString text = m_state.countdown.kind.isEmpty()
                                 ? QString::number(m_state.countdown.seconds)
                                 : QStringLiteral("%1 %2").arg(m_state.countdown.kind).arg(
                                       m_state.countdown.seconds);
        drawText(p, board, text, h * 0.4, Qt::AlignCenter, true);
        return;
    }
    const QRectF top(board.left(), board.top(), board.width(), h * 0.4);
    const QRectF bottom(board.left(), board.top() + h * 0.4, board.width(), h * 0.4);
    // Side A is on top unless the ends changed.
    drawSide(p, top, !m_state.swapped);
    drawSide(p, bottom, m_state.swapped);
    p.drawLine(QPointF(board.left(), top.bottom()), QPointF(board.right(), top.bottom()));

    QStringList games;
    for (const auto &[a, b] : m_state.finished)
        games << QStringLiteral("%1:%2").arg(a).arg(b);
    QString line = m_state.matchName;
    if (m_state.format == 15)
        line += QStringLiteral("（15分制）");
    if (!games.isEmpty())
        line += QStringLiteral("   ") + games.join(QStringLiteral("  "));
    drawText(p, QRectF(board.left(), board.top() + h * 0.8, board.width(), h * 0.2), line,
             h * 0.08);
}

void BoardPreview::drawSide(QPainter &p, const QRectF &row, bool sideA) const
{
    const double w = row.width();
    const double h = row.height();
    const QString team = sideA ? m_state.teamA : m_state.teamB;
    const QString name = sideA ? m_state.nameA : m_state.nameB;
    const int games = sideA ? m_state.gamesA : m_state.gamesB;
    const int points = sideA ? m_state.pointsA : m_state.pointsB;
    drawText(p, QRectF(row.left(), row.top(), w * 0.3, h / 2), team, h * 0.18);
    drawText(p, QRectF(row.left(), row.top() + h / 2, w * 0.3, h / 2), name, h * 0.2);
    drawText(p, QRectF(row.left() + w * 0.3, row.top(), w * 0.12, h), QString::number(games),
             h * 0.4);
    drawText(p, QRectF(row.left() + w * 0.42, row.top(), w * 0.4, h), QString::number(points),
             h * 0.8, Qt::AlignCenter, true);
    if (m_state.serveA == sideA) {
        const double d = h * 0.3;
        p.setBrush(m_serve);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(row.left() + w * 0.88, row.center().y() - d / 2, d, d));
        p.setPen(m_text);
        p.setBrush(Qt::NoBrush);
    }
}
