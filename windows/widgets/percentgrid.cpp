/*
 * A layout that divides its area into columns and rows, each either a relative share or Auto,
 * which takes the size its contents ask for. Changes to tracks or entries only call invalidate();
 * the work happens in setGeometry, where autoSizes measures the Auto tracks, edges turns sizes
 * into positions, and each entry gets the cell between its edges. Entries are addressed by their
 * index in the order of adding, or by widget in setFixedSize.
 */
#include "windows/widgets/percentgrid.h"

#include <QWidgetItem>

#include <algorithm>
#include <cmath>

PercentGrid::PercentGrid(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The grid sizes its children, never its owner: no minimum size pushed up the tree.
    setSizeConstraint(QLayout::SetNoConstraint);
}

PercentGrid::~PercentGrid()
{
    // The grid owns the layout items; deleting a QWidgetItem leaves its widget to the widget's
    // parent.
    for (const Entry &e : std::as_const(m_entries))
        delete e.item;
}

void PercentGrid::setColumns(const QList<double> &sizes)
{
    m_columns = sizes;
    invalidate();
}

void PercentGrid::setRows(const QList<double> &sizes)
{
    m_rows = sizes;
    invalidate();
}

void PercentGrid::setRow(int index, double size)
{
    // The row must already exist, so setRows comes first.
    m_rows[index] = size;
    invalidate();
}

void PercentGrid::addWidget(QWidget *widget, int column, int row, int columnSpan, int rowSpan)
{
    addChildWidget(widget);
    m_entries.append(Entry{new QWidgetItem(widget), column, row, columnSpan, rowSpan, {}});
    invalidate();
}

void PercentGrid::addCentred(QWidget *widget, int column, int row, QSizeF size)
{
    addWidget(widget, column, row);
    // Relies on addWidget having just appended this widget's entry.
    m_entries.last().fixedSize = size;
}

void PercentGrid::setFixedSize(QWidget *widget, QSizeF size)
{
    // An empty size makes the widget fill its cell again.
    for (Entry &e : m_entries) {
        if (e.item->widget() == widget)
            e.fixedSize = size;
    }
    invalidate();
}

QWidget *PercentGrid::control(int entry) const
{
    return m_entries.at(entry).item->widget();
}

void PercentGrid::swapControls(int first, int second)
{
    Entry &a = m_entries[first];
    Entry &b = m_entries[second];
    // Only the content and its fixed size trade places; column, row and spans stay with the entry.
    std::swap(a.item, b.item);
    std::swap(a.fixedSize, b.fixedSize);
    invalidate();
}

void PercentGrid::addItem(QLayoutItem *item)
{
    m_entries.append(Entry{item, 0, 0, 1, 1, {}});
    invalidate();
}

int PercentGrid::count() const
{
    return int(m_entries.size());
}

QLayoutItem *PercentGrid::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *PercentGrid::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // The caller now owns the item, and later entries move down by one, which shifts the indexes
    // used by control() and swapControls().
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

QSize PercentGrid::sizeHint() const
{
    const QMargins m = contentsMargins();
    double w = m.left() + m.right();
    double h = m.top() + m.bottom();
    // Share tracks count as 0 here, so a grid without Auto tracks hints at its margins alone.
    for (double s : autoSizes(m_columns, true))
        w += s;
    for (double s : autoSizes(m_rows, false))
        h += s;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize PercentGrid::minimumSize() const
{
    return QSize(0, 0);
}

QList<double> PercentGrid::autoSizes(const QList<double> &tracks, bool columns) const
{
    QList<double> sizes(tracks.size(), 0.0);
    for (const Entry &e : m_entries) {
        const int index = columns ? e.column : e.row;
        const int span = columns ? e.columnSpan : e.rowSpan;
        // A spanning entry does not size any track, and a hidden widget's item is empty, so an
        // Auto row with only hidden widgets shrinks to 0.
        if (span != 1 || index < 0 || index >= tracks.size() || tracks.at(index) != Auto ||
            e.item->isEmpty())
            continue;
        // The widget's own hint: the item's is bounded by the fixed size the grid gave it.
        const QWidget *w = e.item->widget();
        const QSize hint = !e.fixedSize.isEmpty() ? e.fixedSize.toSize()
                           : w                    ? w->sizeHint()
                                                  : e.item->sizeHint();
        sizes[index] = std::max(sizes[index], double(columns ? hint.width() : hint.height()));
    }
    return sizes;
}

QList<double> PercentGrid::edges(const QList<double> &tracks, const QList<double> &autoSizes,
                                 double start, double length)
{
    double fixed = 0;
    double shareSum = 0;
    int shareCount = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks.at(i) == Auto) {
            fixed += autoSizes.at(i);
        } else {
            shareSum += std::max(0.0, tracks.at(i)); // a negative share draws as nothing
            ++shareCount;
        }
    }
    // Auto tracks are served first and shares divide the rest by their sum, which need not be 100:
    // Auto 30 with shares 1 and 3 over 230 gives edges 0, 30, 80, 230. If the Auto tracks exceed
    // the length, shares get 0 and the last edges lie beyond the area.
    const double left = std::max(0.0, length - fixed);
    QList<double> result{start};
    double pos = start;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // If all shares are 0, the rest is split evenly; shareCount is at least 1 there, because
        // the track at hand is a share.
        double size;
        if (tracks.at(i) == Auto)
            size = autoSizes.at(i);
        else if (shareSum > 0)
            size = left * std::max(0.0, tracks.at(i)) / shareSum;
        else
            size = left / shareCount;
        pos += size;
        result.append(pos);
    }
    return result;
}

void PercentGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<double> xs =
        edges(m_columns, autoSizes(m_columns, true), area.left(), area.width());
    const QList<double> ys = edges(m_rows, autoSizes(m_rows, false), area.top(), area.height());

    for (const Entry &e : std::as_const(m_entries)) {
        // There is one more edge than tracks, so the track count is a valid index. An entry
        // outside the grid gets a cell of no width or height: column 5 of 3 gives c0 = c1 = 3.
        const int c0 = std::clamp(e.column, 0, int(m_columns.size()));
        const int c1 = std::clamp(e.column + e.columnSpan, c0, int(m_columns.size()));
        const int r0 = std::clamp(e.row, 0, int(m_rows.size()));
        const int r1 = std::clamp(e.row + e.rowSpan, r0, int(m_rows.size()));
        // Rounding the edges, not the sizes, keeps neighbouring cells flush and the grid full.
        const int x0 = int(std::lround(xs.at(c0)));
        // Three equal shares of 100 have edges 0, 33, 67, 100, so widths 33, 34, 33 with no gap.
        const int x1 = int(std::lround(xs.at(c1)));
        const int y0 = int(std::lround(ys.at(r0)));
        const int y1 = int(std::lround(ys.at(r1)));
        QRect cell(x0, y0, x1 - x0, y1 - y0);
        if (!e.fixedSize.isEmpty()) {
            const QSize size = e.fixedSize.toSize();
            // A fixed size larger than the cell gives a negative offset and overhangs evenly: 140
            // in a cell of 100 starts 20 before it.
            cell = QRect(x0 + (cell.width() - size.width()) / 2,
                         y0 + (cell.height() - size.height()) / 2, size.width(), size.height());
        }
        // Straight to the widget: the cell is exact, whatever the style's layout margins or the
        // widget's size policy would make of it. Fixing the size also tells Qt that the widget's
        // size hint does not matter, so a label's new text repaints it without a relayout.
        if (QWidget *w = e.item->widget()) {
            w->setFixedSize(cell.size());
            w->move(cell.topLeft());
        } else {
            e.item->setGeometry(cell);
        }
    }
}

// Constructing the grid with the panel as parent also installs it as the panel's layout.
GridPanel::GridPanel(const QString &name, QWidget *parent)
    : QWidget(parent), m_grid(new PercentGrid(this))
{
    setObjectName(name);
}
