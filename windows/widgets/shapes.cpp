/*
 * Draws rectangles, circles and lines, styles text labels, and turns a left-button release inside
 * a label or circle into clicked(). The shapes' colour setters store a value and request a
 * repaint, and paintEvent() reads it back. A fitting label goes through refit() on every resize:
 * alone it measures and applies its own size, in a group it leaves both to FitGroup, which calls
 * back fittedSize() and applyPixelSize().
 */
#include "windows/widgets/shapes.h"

#include "windows/widgets/textfit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// A font far larger than any screen only costs memory in the glyph cache.
constexpr int kMaxFontPixels = 2000;

// The position is relative to the widget, so a press dragged off it before release is no click.
bool releasedInside(const QWidget *w, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint());
}

} // namespace

Label::Label(const QString &name, int tag, QWidget *parent) : QLabel(parent), m_tag(tag)
{
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

void Label::setTextColor(QColor color)
{
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Label::setFontSize(int size)
{
    // Cleared by any other size, which also takes the label out of its group's measuring.
    m_fit = size == 0;
    if (m_fit) {
        refit();
        return;
    }
    // Negative sizes become 1, and 5000 becomes 2000.
    applyPixelSize(std::clamp(size, 1, kMaxFontPixels));
}

void Label::applyPixelSize(int size)
{
    // Stops here when nothing changes, since setFont() can trigger another layout pass and so
    // another refit.
    if (font().pixelSize() == size)
        return;
    QFont f = font();
    f.setPixelSize(size);
    setFont(f);
}

int Label::fittedSize() const
{
    return fittedPixelSize(font(), m_fitSample.isEmpty() ? text() : m_fitSample,
                           contentsRect().size());
}

void Label::refit()
{
    if (!m_fit)
        return;
    // One label cannot know the shared size, so the group measures its members later.
    if (m_group) {
        m_group->scheduleRefit();
        return;
    }
    // Before layout the box may be empty, and fitting to it would give size 1.
    if (!contentsRect().isEmpty())
        applyPixelSize(fittedSize());
}

void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (releasedInside(this, event))
        emit clicked();
}

RectShape::RectShape(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
}

void RectShape::setFill(QColor color)
{
    if (m_fill == color)
        return;
    m_fill = color;
    update();
}

void RectShape::setStroke(QColor color, double thickness)
{
    m_stroke = color;
    m_thickness = thickness;
    update();
}

void RectShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fill.isValid())
        p.fillRect(rect(), m_fill);
    if (m_thickness > 0 && m_stroke.isValid()) {
        // The pen is centred on its path, so the path moves in by half: at thickness 4 and width
        // 100 it runs from 2 to 98 and the stroke stays inside.
        const double half = m_thickness / 2;
        p.setPen(QPen(m_stroke, m_thickness));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

CircleShape::CircleShape(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
}

void CircleShape::setFill(QColor color)
{
    m_fill = color;
    update();
}

void CircleShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    // A diameter of 0 fills the shorter side; a larger one is capped, so 50 in a 40 by 60 widget
    // draws 40.
    const double d = m_diameter > 0 ? std::min({m_diameter, double(width()), double(height())})
                                    : std::min(width(), height());
    p.drawEllipse(QRectF(rect()).center(), d / 2, d / 2);
}

void CircleShape::mouseReleaseEvent(QMouseEvent *event)
{
    if (releasedInside(this, event))
        emit clicked();
}

LineShape::LineShape(const QString &name, Edge edge, double thickness, QWidget *parent)
    : QWidget(parent), m_edge(edge), m_thickness(thickness)
{
    setObjectName(name);
}

void LineShape::setStroke(QColor color)
{
    if (m_stroke == color)
        return;
    m_stroke = color;
    update();
}

void LineShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_stroke, m_thickness, Qt::SolidLine, Qt::RoundCap));
    // Leaves room for the round caps, which reach half the thickness past each end.
    const double half = m_thickness / 2;
    if (m_edge == Edge::Top)
        p.drawLine(QPointF(half, half), QPointF(width() - half, half));
    else
        p.drawLine(QPointF(half, half), QPointF(half, height() - half));
}
