#pragma once

#include <QIcon>

// The program's 64 × 64 picture: a shuttlecock.
QIcon programPicture();
