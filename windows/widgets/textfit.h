#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class Label;

// The largest pixel size at which text, on one line, fits a box with a small margin all round:
// what a text size of 0 in the settings means.
int fittedPixelSize(const QFont &font, const QString &text, const QSize &box);
// The part of a cell a fitted text may fill.
constexpr double kFitShare = 0.92;

// Labels that show one size between them, the largest at which each one's text fits its cell:
// the bottom strip stays even.
class FitGroup : public QObject
{
public:
    explicit FitGroup(QObject *parent = nullptr) : QObject(parent) {}
    // The label shows the group's size from now on.
    void add(Label *label);
    // Recomputed once the current layout pass is over, however many members changed.
    void scheduleRefit();

private:
    void refit();

    QList<QPointer<Label>> m_members;
    bool m_scheduled = false;
};
