#pragma once

#include <QString>

class ConfigIni;

// Which match the court plays: the desk's (its id, the number called in the hall, the event and
// the round), or one begun at the court, whose id the board makes from its first point.
struct MatchIdentity
{
    QString id, num, event, round;
    QString umpire, serviceJudge; // as the desk named them, for the score sheet
    bool operator==(const MatchIdentity &o) const
    {
        return id == o.id && num == o.num && event == o.event && round == o.round &&
               umpire == o.umpire && serviceJudge == o.serviceJudge;
    }
    bool operator!=(const MatchIdentity &o) const { return !(*this == o); }

    // A match begun at the court: named by its court and its first point.
    static MatchIdentity courts(const QString &court, qint64 firstPoint);
    // The desk's match as config.ini keeps it, after every older key; empty for the court's own.
    static MatchIdentity read(const ConfigIni &ini);
    // The sequence number of the last assignment the court answered; 0 for none.
    static qint64 readDeskSeq(const ConfigIni &ini);
    // Written only once the desk has been heard from, so a court without one keeps its file as
    // it was.
    void write(ConfigIni &ini, qint64 deskSeq) const;
};
