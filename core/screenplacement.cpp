/*
 * Given two or more screens, honours a board setting from 1 to n, otherwise takes the largest
 * non-primary screen by area.
 */
#include "core/screenplacement.h"

ScreenPlacement placeScreens(const QList<QSize> &sizes, int primary, int boardScreen)
{
    const int n = int(sizes.size());
    if (n <= 1)
        return {};
    if (primary < 0 || primary >= n)
        primary = 0;
    if (boardScreen >= 1 && boardScreen <= n) {
        const int board = boardScreen - 1;
        // Setting 2 gives board 1, console 0.
        return {board, board == 0 ? 1 : 0};
    }
    int board = -1;
    qint64 largest = -1;
    for (int i = 0; i < n; ++i) {
        const qint64 area = qint64(sizes[i].width()) * sizes[i].height();
        // Strictly larger, so the first of equals wins.
        if (i != primary && area > largest) {
            board = i;
            largest = area;
        }
    }
    return {board, primary};
}
