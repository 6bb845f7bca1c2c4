/*
 * Loads the program's icon from the image in its Qt resources.
 */
#include "about/picture.h"

QIcon programPicture()
{
    return QIcon(QStringLiteral(":/about/shuttlecock.png"));
}
