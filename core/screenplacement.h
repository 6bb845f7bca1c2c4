#pragma once

#include <QList>
#include <QSize>

// Which screen the board fills and which the operator's console takes, as indices into the
// screens in Qt's order; console -1: no console (one screen).
struct ScreenPlacement
{
    int board = 0;
    int console = -1;
    bool operator==(const ScreenPlacement &o) const
    {
        return board == o.board && console == o.console;
    }
};

// boardScreen is the setting: 0 picks the largest screen that is not the primary one for the
// board and puts the console on the primary; 1, 2, … name the board's screen, and the console
// goes to the first other one. A screen that is not there counts as 0.
ScreenPlacement placeScreens(const QList<QSize> &sizes, int primary, int boardScreen);
