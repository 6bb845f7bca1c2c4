#pragma once

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The court's results: results.jsonl beside config.ini, one JSON object a line. A result when the
// deciding game is recorded; a withdrawal ({"id", "court", "withdrawn": true, "at"}) when that is
// undone. Only ever appended, each line on the disk before it is published; a line a crash cut
// short is never read as a result, and the next one starts on a line of its own.
class ResultsLog
{
public:
    // What is read back of a long log: its last part, and lines up to a bound.
    static constexpr qint64 kMaxRead = 8 * 1024 * 1024;
    static constexpr int kMaxLine = 64 * 1024;

    explicit ResultsLog(const QString &path);
    static QString beside(const QString &configPath);

    QString fileName() const { return m_path; }
    // Appends one entry, on the disk when it returns true; false with errorString() when the
    // disk refused it (nothing is then kept of it).
    bool append(const QJsonObject &entry);
    QString errorString() const { return m_error; }

    // Each match's last entry, in the order the matches first appeared.
    QList<QJsonObject> latest() const;
    QJsonObject latest(const QString &id) const { return m_latest.value(id); }
    static bool isWithdrawal(const QJsonObject &entry);

    // The results as a sheet: UTF-8 with a BOM (a spreadsheet in Chinese opens it right), one row a
    // match, the columns the desk's sheet has: a column a game, the teams beside the players.
    static constexpr int kCsvGames = 3;
    static QByteArray csv(const QList<QJsonObject> &results);
    // The planners' code of a status: 0 played, 1 walkover, 2 retired, 3 disqualified, 4 not
    // played.
    static int statusCode(const QString &status);
    // One cell: quoted where it must be, and never read as a formula.
    static QString csvCell(QString text);

private:
    bool openForAppend(QFile *file);
    void load();
    void keep(const QJsonObject &entry);

    QString m_path;
    QString m_error;
    QHash<QString, QJsonObject> m_latest;
    QStringList m_order;
};
