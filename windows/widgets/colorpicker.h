#pragma once

#include <QColor>
#include <QComboBox>

// A drop-down of the 148 named colours, each with a swatch. It only ever holds a named colour:
// setting one that has no name leaves the picker at its design colour.
class ColorPicker : public QComboBox
{
public:
    ColorPicker(const QString &name, const QString &designColour, QWidget *parent = nullptr);

    // 32-bit ARGB as stored in config.ini (signed).
    int value() const;
    void setValue(int argb);

private:
    int m_designIndex;
};
