/*
 * Fills a combo box from a shared model whose rows hold a colour name, its swatch and its ARGB
 * value under Qt::UserRole. value() and setValue() go through that role, so callers handle the
 * stored integer and not a row number.
 */
#include "windows/widgets/colorpicker.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

namespace {

// One model for every picker: 148 swatches are drawn once, not once per picker.
QStandardItemModel *sharedModel()
{
    // Built on the first call; having no parent, it outlives the pickers that show it.
    static QStandardItemModel *model = [] {
        auto *m = new QStandardItemModel;
        for (const QString &name : QColor::colorNames()) {
            const QColor colour = QColor::fromString(name);
            QPixmap swatch(16, 16);
            swatch.fill(Qt::transparent);
            QPainter p(&swatch);
            p.setPen(Qt::gray);
            p.setBrush(colour);
            p.drawRect(0, 0, 15, 15);
            p.end();
            auto *item = new QStandardItem(QIcon(swatch), name);
            // The cast gives the signed form that findData compares: opaque white, 0xffffffff, is
            // kept as -1.
            item->setData(int(colour.rgba()), Qt::UserRole);
            m->appendRow(item);
        }
        return m;
    }();
    return model;
}

} // namespace

ColorPicker::ColorPicker(const QString &name, const QString &designColour, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(name);
    setModel(sharedModel());
    view()->setMinimumWidth(200);
    m_designIndex = findText(designColour);
    setCurrentIndex(m_designIndex);
}

int ColorPicker::value() const
{
    return currentData(Qt::UserRole).toInt();
}

void ColorPicker::setValue(int argb)
{
    const int index = findData(argb, Qt::UserRole); // the first match: aqua, not cyan
    setCurrentIndex(index >= 0 ? index : m_designIndex);
}
