/*
 * Finds the largest font size for a box by binary search, and keeps a group of labels at the
 * smallest of their fitted sizes. Labels request a group refit, which runs once from the event
 * loop.
 */
#include "windows/widgets/textfit.h"

#include "windows/widgets/shapes.h"

#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>

int fittedPixelSize(const QFont &font, const QString &text, const QSize &box)
{
    const double width = box.width() * kFitShare;
    const double height = box.height() * kFitShare;
    const QString sample = text.isEmpty() ? QStringLiteral("8") : text;
    QFont f = font;
    auto fits = [&](int size) {
        f.setPixelSize(size);
        const QRectF r = QFontMetricsF(f).boundingRect(sample);
        return r.width() <= width && r.height() <= height;
    };
    // Sizes grow the text almost in proportion: a binary search finds the largest that fits.
    int low = 1;
    int high = 2000;
    if (!fits(low))
        return low;
    while (low < high) {
        // Rounds up so the search ends: with low 4 and high 5, rounding down would retry 4
        // forever.
        const int mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

void FitGroup::add(Label *label)
{
    m_members.append(label);
    label->setFitGroup(this);
}

void FitGroup::scheduleRefit()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &FitGroup::refit);
}

void FitGroup::refit()
{
    // Cleared first, so resizes caused by the new sizes can schedule another pass.
    m_scheduled = false;
    int size = 0;
    for (const QPointer<Label> &l : std::as_const(m_members)) {
        if (!l || l->isHidden() || l->contentsRect().isEmpty() || !l->fitsItself())
            continue;
        const int own = l->fittedSize();
        size = size == 0 ? own : std::min(size, own);
    }
    // No member could be measured, so all keep their sizes.
    if (size == 0)
        return;
    // Hidden members take the size too, though they had no say in it.
    for (const QPointer<Label> &l : std::as_const(m_members))
        if (l && l->fitsItself())
            l->applyPixelSize(size);
}
