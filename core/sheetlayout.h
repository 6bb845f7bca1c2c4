#pragma once

#include "core/matchresult.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One game's grid on the score sheet, laid out once for every sheet drawn (the board's PDF and
// print, the desk's page): column 0 the first server's S and receiver's R, then a column a rally
// with its new score in the row of the player who serves next ("A1" … "B2"); the cards and notes
// in the row below the players (`row` empty), those of one rally together; the columns of
// (points - 1) all and (cap - 1) all boxed.
namespace SheetLayout {

// A short game still gets columns of a readable width.
inline constexpr int kMinColumns = 32;

struct Cell
{
    int column = 0;
    QString row;
    QString text;
    bool operator==(const Cell &o) const
    {
        return column == o.column && row == o.row && text == o.text;
    }
};

struct Grid
{
    QList<Cell> cells;
    QList<int> boxed;
    int columns = 0;
    // {"columns": n, "boxed": [...], "cells": [[column, row, text], ...]}, as the result carries
    // it.
    QJsonObject toJson() const;
};

Grid grid(const MatchResult &result, const MatchResult::GameRallies &game);

// The marks of the cards and notes, as the sheet writes them in a cell.
const char *noteMark(const QString &note);
const char *cardMark(const QString &card);

} // namespace SheetLayout
