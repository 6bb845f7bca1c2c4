/*
 * Builds the icon from a PNG in the program's Qt resources.
 */
#include "windows/picture.h"

QIcon programPicture()
{
    return QIcon(QStringLiteral(":/shuttlecock.png"));
}
