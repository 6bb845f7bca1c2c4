#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>
#include <QWidget>

// A grid whose rows and columns take exact shares of the space. Each percent track gets its value
// over the sum of its kind, out of what the automatic tracks leave; when the values sum to 0 the
// percent tracks share equally. Automatic tracks take what their content asks for, nothing when
// empty. QGridLayout cannot do this: its stretch factors are integers and bend to size hints.
//
// Entries stay in insertion order and keep their cells; swapControls() trades the controls of two
// entries, which is how the board changes ends.
class PercentGrid : public QLayout
{
public:
    static constexpr double Auto = -1.0; // track size meaning "as the content needs"

    explicit PercentGrid(QWidget *parent = nullptr);
    ~PercentGrid() override;

    void setColumns(const QList<double> &sizes);
    void setRows(const QList<double> &sizes);
    void setRow(int index, double size);
    double row(int index) const { return m_rows.at(index); }

    // The widget fills the cell (and its spans).
    void addWidget(QWidget *widget, int column, int row, int columnSpan = 1, int rowSpan = 1);
    // The widget keeps the given size and sits centred in its cell.
    void addCentred(QWidget *widget, int column, int row, QSizeF size);
    void setFixedSize(QWidget *widget, QSizeF size);

    QWidget *control(int entry) const;
    void swapControls(int first, int second);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry
    {
        QLayoutItem *item;
        int column, row, columnSpan, rowSpan;
        QSizeF fixedSize; // empty: fill the cell
    };

    static QList<double> edges(const QList<double> &tracks, const QList<double> &autoSizes,
                               double start, double length);
    QList<double> autoSizes(const QList<double> &tracks, bool columns) const;

    QList<Entry> m_entries;
    QList<double> m_columns{100.0};
    QList<double> m_rows{100.0};
};

// A plain container whose children sit in a PercentGrid.
class GridPanel : public QWidget
{
public:
    explicit GridPanel(const QString &name, QWidget *parent = nullptr);
    PercentGrid *grid() const { return m_grid; }

private:
    PercentGrid *m_grid;
};
