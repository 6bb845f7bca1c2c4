#pragma once

#include <QVBoxLayout>

#include <algorithm>

// A column in a scroll area: as tall as its parts need at its width (a wrapped label's lines
// counted), not as tall as they would like, so the lists share the height there is and the column
// scrolls only past it.
class SideColumn : public QVBoxLayout
{
public:
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        int height = m.top() + m.bottom(), shown = 0;
        for (int i = 0; i < count(); ++i) {
            QLayoutItem *item = itemAt(i);
            if (item->isEmpty())
                continue;
            height += item->hasHeightForWidth() ? item->heightForWidth(width - m.left() - m.right())
                                                : item->minimumSize().height();
            ++shown;
        }
        return height + std::max(0, shown - 1) * spacing();
    }
};
