#include "core/resultslog.h"

#include "core/boardstate.h"
#include "core/durablefile.h"
#include "core/matchresult.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

ResultsLog::ResultsLog(const QString &path) : m_path(path)
{
    load();
}

QString ResultsLog::beside(const QString &configPath)
{
    return QFileInfo(configPath).dir().filePath(QStringLiteral("results.jsonl"));
}

bool ResultsLog::isWithdrawal(const QJsonObject &entry)
{
    return entry.value(QLatin1String("withdrawn")).toBool();
}

void ResultsLog::load()
{
    QFile file(m_path);
    // Never a link, and never a pipe or a device, whose read would hang the start for ever.
    const QFileInfo info(m_path);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    if (size > kMaxRead)
        file.seek(size - kMaxRead);
    const QByteArray bytes = file.read(kMaxRead);
    const QList<QByteArray> lines = bytes.split('\n');
    // The last piece has no newline: a line still being written when the program stopped.
    for (qsizetype i = size > kMaxRead ? 1 : 0; i + 1 < lines.size(); ++i) {
        if (lines[i].size() > kMaxLine)
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        if (!entry.value(QLatin1String("id")).toString().isEmpty())
            keep(entry);
    }
}

void ResultsLog::keep(const QJsonObject &entry)
{
    const QString id = entry.value(QLatin1String("id")).toString();
    if (!m_latest.contains(id))
        m_order.append(id);
    m_latest.insert(id, entry);
}

bool ResultsLog::openForAppend(QFile *file)
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        m_error = QStringLiteral("无法创建文件夹");
        return false;
    }
    // A board run as root must not append to whatever a link points at.
    if (QFileInfo(m_path).isSymLink()) {
        m_error = QStringLiteral("成绩记录是符号链接，已拒绝写入");
        return false;
    }
#ifdef Q_OS_UNIX
    // The same again where nothing can swap the file for a link in between.
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = errno == ELOOP ? QStringLiteral("成绩记录是符号链接，已拒绝写入")
                                 : QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_error = QStringLiteral("成绩记录不是普通文件，已拒绝写入");
        return false;
    }
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = file->errorString();
        return false;
    }
    return true;
#else
    file->setFileName(m_path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = file->errorString();
        return false;
    }
    return true;
#endif
}

bool ResultsLog::append(const QJsonObject &entry)
{
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    QFile file;
    if (!openForAppend(&file))
        return false;
    // After a line cut short, a line of its own: the cut one stays unreadable, this one whole.
    const qint64 before = file.size();
    if (before > 0) {
        file.seek(before - 1);
        if (file.read(1) != "\n")
            line.prepend('\n');
    }
    if (!(file.write(line) == line.size() && file.flush() && DurableFile::syncToDisk(file))) {
        m_error = DurableFile::writeError(file);
        // A full disk may have taken part of the line: the log stays as it was.
        file.resize(before);
        return false;
    }
    m_error.clear();
    keep(entry);
    return true;
}

QList<QJsonObject> ResultsLog::latest() const
{
    QList<QJsonObject> out;
    for (const QString &id : m_order)
        out.append(m_latest.value(id));
    return out;
}

QString ResultsLog::csvCell(QString text)
{
    // A spreadsheet runs a cell that starts like a formula: a name from the order of play or the
    // settings must stay a name.
    static const QString formula = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formula.contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

int ResultsLog::statusCode(const QString &status)
{
    // The codes tournament planners' software reads: 0 played out, 1 walkover, 2 retired,
    // 3 disqualified, 4 not played.
    static const QStringList codes{QStringLiteral("played"), QStringLiteral("walkover"),
                                   QStringLiteral("retired"), QStringLiteral("disqualified"),
                                   QStringLiteral("noMatch")};
    return std::max(0, int(codes.indexOf(status)));
}

QByteArray ResultsLog::csv(const QList<QJsonObject> &results)
{
    // Nothing a spreadsheet would take for a date or a time of day: each game's points as plain
    // numbers a column a side, the winner and the status as codes, the length in minutes, the
    // start and end as whole date-times.
    QByteArray out("\xEF\xBB\xBF");
    QStringList header{QStringLiteral("场次"),    QStringLiteral("场地"),
                       QStringLiteral("项目"),    QStringLiteral("轮次"),
                       QStringLiteral("A方队名"), QStringLiteral("A方选手"),
                       QStringLiteral("B方队名"), QStringLiteral("B方选手")};
    for (int g = 1; g <= kCsvGames; ++g)
        header << QStringLiteral("第%1局A").arg(g) << QStringLiteral("第%1局B").arg(g);
    header << QStringLiteral("结果") << QStringLiteral("结果代码") << QStringLiteral("胜方")
           << QStringLiteral("胜方代码") << QStringLiteral("用时（分钟）")
           << QStringLiteral("开始时间") << QStringLiteral("结束时间") << QStringLiteral("判罚");
    out += header.join(u',').toUtf8() + "\r\n";
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (const QJsonObject &entry : results) {
        const MatchResult r = MatchResult::fromJson(entry);
        QStringList row{r.num,    r.court,     r.event,  r.round,
                        r.A.team, r.A.names(), r.B.team, r.B.names()};
        for (qsizetype g = 0; g < kCsvGames; ++g) {
            const bool played = g < r.games.size();
            row << (played ? QString::number(r.games[g][0]) : QString())
                << (played ? QString::number(r.games[g][1]) : QString());
        }
        const QString winnerCode = r.winner == QLatin1String("A")   ? QStringLiteral("1")
                                   : r.winner == QLatin1String("B") ? QStringLiteral("2")
                                                                    : QStringLiteral("0");
        row << r.statusText() << QString::number(statusCode(r.status)) << r.winnerNames()
            << winnerCode << QString::number(qRound(r.durationSeconds / 60.0))
            << r.startedText(when) << r.endedText(when) << r.cardsText();
        for (QString &f : row)
            f = csvCell(f);
        out += row.join(u',').toUtf8() + "\r\n";
    }
    return out;
}
