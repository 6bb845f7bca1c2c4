#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Match;
struct BoardSettings;
struct MatchIdentity;

// A decided match as the court logs it and the broker carries it, or the withdrawal of one (the
// deciding game undone). Written and read only here, so the log, the console, the CSV and the feeds
// all read the same record.
struct MatchResult
{
    struct Side
    {
        QString team;
        QStringList players;
        QString names() const { return players.join(u'/'); }
    };

    // A card as the state and the results carry it.
    struct Card
    {
        QString to;   // "A1" … "B2"
        QString card; // "warning", "fault" or "disqualified"
        int game = 1;
        int a = 0, b = 0; // the score when it was given
        QString at;       // ISO 8601 with the offset
        QJsonObject toJson() const;
        static Card fromJson(const QJsonObject &o);
        // "王昶 违例", the player named from the side's names ("梁伟铿/王昶").
        QString text(const QString &namesA, const QString &namesB) const;
        // As the board shows it to the stands: "黄牌 警告 · 石宇奇".
        QString boardText(const QString &namesA, const QString &namesB) const;
    };
    static QList<Card> cardsOf(const Match &match);

    // One game's rallies: who won each, in order ("ABBA…"), and who served and received first.
    struct GameRallies
    {
        int game = 1;
        QString winners;
        QString server = QStringLiteral("A1");
        QString receiver = QStringLiteral("B1");
        QString servers; // each rally's server, "A1A1B2…", corrections included
    };
    // An umpire's note: after `rally` rallies of `game`, `seconds` into it.
    struct Note
    {
        QString note; // "injury", "suspension", "referee", "shuttle"
        int game = 1;
        int rally = 0;
        int seconds = 0;
        QString at;
    };
    static QList<GameRallies> ralliesOf(const Match &match);
    static QList<Note> notesOf(const Match &match);

    QString id;
    QString num;
    QString event;
    QString round;
    QString court;
    QString umpire, serviceJudge; // the desk's, empty for the court's own match
    Side A;
    Side B;
    QList<std::array<int, 2>> games;
    QString winner; // "A" or "B"; empty for a match not played
    // "played", "retired", "walkover", "disqualified" or "noMatch"; a line without it was played.
    QString status = QStringLiteral("played");
    QList<Card> cards;
    QList<GameRallies> rallies;
    QList<Note> notes;
    int format = 21;
    QString tournament;     // the match's name as the board shows it (the settings' 比赛名称)
    QList<int> gameSeconds; // each finished game's length, from its first point to its end
    QString started;        // ISO 8601 with the offset; empty when not known
    QString ended;
    int durationSeconds = 0;
    bool withdrawn = false;
    QString at; // when it was withdrawn

    // The decided match as the board holds it, under the names in force.
    static MatchResult decided(const Match &match, const MatchIdentity &identity,
                               const BoardSettings &names);
    static MatchResult withdrawal(const QString &id, const QString &court, qint64 msSinceEpoch);
    QJsonObject toJson() const;
    // Any object: what is not there or of another kind reads as empty.
    static MatchResult fromJson(const QJsonObject &o);

    // "21-17"
    QString gameText(qsizetype game) const;
    // How it ended as the sheets say it, with the side it happened to: "石宇奇 退赛", "未赛";
    // empty for a match played out.
    QString statusText() const;
    static QString statusText(const QString &status, const QString &winner, const QString &namesA,
                              const QString &namesB);
    // The cards as one cell: "王昶 违例（第2局 3:5）；…"
    QString cardsText() const;
    // The winner's players, empty when there is none.
    QString winnerNames() const;
    int gamesWon(const QString &side) const;
    // The start and the end, in this machine's time zone; empty when not known.
    QString startedText(const QString &format) const;
    QString endedText(const QString &format) const;
    // A time as the log holds it: ISO 8601 with the offset, "2026-12-16T10:30:05+08:00".
    static QString isoTime(qint64 msSinceEpoch);
};
