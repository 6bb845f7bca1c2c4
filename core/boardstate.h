#pragma once

#include "core/matchidentity.h"
#include "core/matchresult.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class Match;
struct BoardSettings;

// The whole board as a value, as every feed shows it: teams, players, points, games won, the
// finished games, the serve, which side is drawn on the left, the game in play, the format and
// the countdown. Serialised here and nowhere else.
struct BoardState
{
    QString matchName;
    QString teamA, teamB, nameA, nameB;
    int pointsA = 0, pointsB = 0;
    int gamesA = 0, gamesB = 0;
    QList<std::pair<int, int>> finished; // A : B of each recorded game
    QList<int> finishedSeconds;          // and how long each took
    bool serveA = true;
    bool swapped = false; // side A drawn on the right
    int game = 1;
    int format = 21;
    QString phase = QStringLiteral("playing"); // "playing", "gameOver" or "matchOver"
    QString winner; // "A" or "B" once the match is decided; empty for a match not played
    // How it was decided: "" while undecided, then "points", "retired", "walkover",
    // "disqualified" or "noMatch".
    QString ending;
    QList<MatchResult::Card> cards;
    int notes =
        0; // the umpire's notes so far: each one is a change a phone's replay must not repeat
    QString rallies; // the game in play's rally winners so far: "ABBA…"
    QString server = QStringLiteral("A1"), receiver = QStringLiteral("B1"); // "A1" … "B2"
    QString rightA, rightB; // doubles: each side's player in the right service court
    QString gamePoint;      // "A", "B", "AB" (the next point wins the game either way) or empty
    QString matchPoint;     // the same, for a point that would win the match
    QString serviceCourt = QStringLiteral("right"); // the server's: "right" or "left"
    int elapsedSeconds = 0; // time on court: from the first point, to the deciding game's end
    // The time on court is kept (a point has been played), and runs on between two states (the
    // match is not decided yet): every view's clock follows these two.
    bool timed = false;
    bool timeRuns = false;
    MatchIdentity match;
    // A match under way (a point, a game, or the desk's match taken): of two boards on one court,
    // the views show the one whose match has begun.
    bool begun = false;
    // The court can take its next match now (none begun, or this one decided): the desk's rule
    // for a free court, and the board's for accepting an offer.
    bool canTake = true;
    QStringList can; // the phone's commands (wire names) that would change the match now
    // Of the rest, why, where it is more than "nothing": wire name -> reason.
    QList<std::pair<QString, QString>> refusals;
    struct Countdown
    {
        bool showing = false;
        QString kind;            // "R", "T", or empty for a time-out
        int seconds = 0;         // left of a count; since a time-out began
        bool changeEnds = false; // the deciding game's interval: the players change ends
    } countdown;

    // The match's part of it, from the rules' own record.
    void setMatch(const Match &match);
    // The match's name, the teams and the players, as the settings in force give them.
    void setNames(const BoardSettings &values);
    QJsonObject toJson() const;
    // An ending other than on points as the board says it where the match's name stands:
    // "石宇奇 退赛", "未赛"; empty otherwise.
    QString endingText() const;
    // The same for the stands, with who won: "石宇奇 退赛 · 林丹 胜", "未赛"; empty otherwise.
    QString verdictText() const;
    // The countdown as the operator's and the hall's views say it: "T 0:42", "R 1:20", "暂停 0:42".
    QString clockText() const;
    // The same as the spectators' pages say it: "局间休息 1:20", "技术暂停 0:42", "暂停 0:42".
    QString clockLongText() const;
    // Its time alone, "0:42".
    QString clockTime() const;
    // A length of time as the views say it: "23:41", "1:02:05" past the hour.
    static QString duration(int seconds);
};
