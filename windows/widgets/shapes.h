#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

// A label that carries the board's integer tag (text-colour role) and reports clicks.
class FitGroup;

// A label that carries the board's integer tag (text-colour role) and reports clicks. A font size
// of 0 makes it fit: the largest size at which its text (or a sample, such as "88" for a score
// that may reach two digits) fits the label, recomputed when the label is resized or refit() is
// called after a new text. In a FitGroup, the group's members share the smallest such size.
class Label : public QLabel
{
    Q_OBJECT
public:
    Label(const QString &name, int tag, QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTextColor(QColor color);
    void setFontSize(int size);
    void setFitSample(const QString &sample) { m_fitSample = sample; }
    void setFitGroup(FitGroup *group) { m_group = group; }
    bool fitsItself() const { return m_fit; }
    // The size at which the text or sample fits the label as it stands.
    int fittedSize() const;
    void applyPixelSize(int size);
    void refit();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_tag;
    bool m_fit = false;
    QString m_fitSample;
    FitGroup *m_group = nullptr;
};

// Filled rectangle with an optional stroke; its padding insets its children.
class RectShape : public QWidget
{
public:
    explicit RectShape(const QString &name, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(QColor color);
    QColor stroke() const { return m_stroke; }
    void setStroke(QColor color, double thickness);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill; // invalid: no fill
    QColor m_stroke;
    double m_thickness = 0;
};

class CircleShape : public QWidget
{
    Q_OBJECT
public:
    explicit CircleShape(const QString &name, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(QColor color);
    // Drawing size in units; the widget itself is whole pixels.
    void setDiameter(double diameter) { m_diameter = diameter; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_fill;
    double m_diameter = 0;
};

// A line along one edge of its cell, with round caps.
class LineShape : public QWidget
{
public:
    enum class Edge { Top, Left };
    LineShape(const QString &name, Edge edge, double thickness, QWidget *parent = nullptr);

    QColor stroke() const { return m_stroke; }
    void setStroke(QColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edge m_edge;
    double m_thickness;
    QColor m_stroke;
};
