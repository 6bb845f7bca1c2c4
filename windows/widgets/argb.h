#pragma once

#include <QColor>

// A colour as config.ini keeps it: a signed 32-bit ARGB value (-1 is opaque white).
inline QColor argb(int value)
{
    return QColor::fromRgba(QRgb(quint32(value)));
}
