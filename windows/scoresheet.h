#pragma once

#include "core/matchresult.h"
#include "core/sheetlayout.h"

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

    // A length as the sheet says it, never read as a time of day: "21分09秒", "1小时15分30秒".
    static QString lengthText(int seconds);

private:
    double paintGame(QPainter &p, const MatchResult::GameRallies &game, double top) const;
    MatchResult m_result;
};
