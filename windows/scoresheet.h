#pragma once

#include "core/matchresult.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;

// The score sheet the umpire and the referee sign, from a result as the court logged it: a
// header, one grid a game with a row a player and a column a rally (each rally's new score in the
// row of the player who serves next, the first server's S and receiver's R, the cards and notes
// where they fell, 20 all and 29 all boxed; 14 and 20 all in 15-point games), the winner, the
// ending and the signatures. One A4 page, landscape.
class ScoreSheet
{
public:
    explicit ScoreSheet(MatchResult result) : m_result(std::move(result)) {}
    // False, and why in `error`, when it could not be written (a link in its place is refused).
    bool writePdf(const QString &path, QString *error = nullptr) const;
    // On any page device (a printer the operator chose): A4, landscape.
    bool paintOn(QPagedPaintDevice &device) const;
    void paint(QPainter &p) const; // on a page 2970 × 2100 units: tenths of a millimetre
    // A file name for a match id: letters, digits, '-' and '_' kept, anything else '_'.
    static QString fileName(const QString &id);

    // What one game's grid holds: column 0 the first server's S and receiver's R, then a column
    // a rally with its new score in the row of the player who serves next ("A1" … "B2"); the
    // cards and notes in the row below the players (`row` empty), those of one rally together;
    // the columns of (points - 1) all and (cap - 1) all boxed.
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
    };
    static Grid grid(const MatchResult &result, const MatchResult::GameRallies &game);
    // A length as the sheet says it, never read as a time of day: "21分09秒", "1小时15分30秒".
    static QString lengthText(int seconds);

private:
    double paintGame(QPainter &p, const MatchResult::GameRallies &game, double top) const;
    MatchResult m_result;
};
