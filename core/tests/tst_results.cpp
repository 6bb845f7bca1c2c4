#include "core/configini.h"
#include "core/match.h"
#include "core/matchfile.h"
#include "core/matchsession.h"
#include "core/resultslog.h"
#include "core/resultsrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file this process asks the system to put on disk, and its size then.
struct Synced
{
    QString path;
    qint64 size;
};
std::vector<Synced> &synced()
{
    static std::vector<Synced> files;
    return files;
}
// Asked at each of them, before it is made.
std::function<void(const QString &path)> &beforeSync()
{
    static std::function<void(const QString &)> ask;
    return ask;
}

} // namespace

// The system's fsync, watched: the log and config.ini reach it directly, from the core's code.
extern "C" int fsync(int fd)
{
    char path[4096] = {};
    const ssize_t n =
        readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path, 4095);
    struct stat st = {};
    fstat(fd, &st);
    if (beforeSync())
        beforeSync()(QString::fromLocal8Bit(path, n > 0 ? n : 0));
    synced().push_back({QString::fromLocal8Bit(path, n > 0 ? n : 0), qint64(st.st_size)});
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

// The court's results log: what the deciding game, undo, redo and reset write to it, what a crash
// or a refusing disk leave behind.
// One result's CSV row, cell by column name; empty when the row and the header differ in width.
// A table of cases the page tests read too (tests/data/); empty when it cannot be read.
static QJsonArray sharedTable(const char *path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array()
                                          : QJsonArray();
}

static QHash<QString, QString> csvRow(const QJsonObject &result)
{
    const QStringList rows =
        QString::fromUtf8(ResultsLog::csv({result}).mid(3)).split(QStringLiteral("\r\n"));
    const QStringList header = rows.value(0).split(u',');
    const QStringList row = rows.value(1).split(u',');
    QHash<QString, QString> cells;
    for (qsizetype i = 0; row.size() == header.size() && i < header.size(); ++i)
        cells.insert(header[i], row[i]);
    return cells;
}

class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void ending_gameLengthInItsOwnSlot();
    void recorder_whileTheDiskRefuses_eachChangeOnceInOrder();
    void init();
    void log_roundTrip_andALineCutShort();
    void written_onDiskBeforeTheyAreDone();
    void log_linesThatAreNoResult_notRead_data();
    void log_linesThatAreNoResult_notRead();
    void log_longFile_readFromItsEnd();
    void session_resultsPaths_data();
    void session_resultsPaths();
    void session_resultAsPlayed();
    void session_diskRefuses_operatorToldAndNothingPublished();
    void session_resultOnDiskBeforeTheDecidedMatch();
    void start_decidedMatchWithoutItsResult_loggedOnce_data();
    void start_decidedMatchWithoutItsResult_loggedOnce();
    void log_symlink_refused();
    void csv_cellsNeverFormulas_data();
    void csv_cellsNeverFormulas();
    void csv_rowsAsTheDeskWritesThem_data();
    void csv_rowsAsTheDeskWritesThem();
    void duration_asEveryViewSaysIt_data();
    void duration_asEveryViewSaysIt();
    void csv_nothingASpreadsheetReadsAsADateOrATime_data();
    void csv_nothingASpreadsheetReadsAsADateOrATime();
    void csv_statusAndCards_data();
    void csv_statusAndCards();

private:
    QString config(const QByteArray &ini = "[SYS]\nCourt=3\nRestSeconds=0\nPauseSeconds=0\n");
    QStringList lines() const;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestResults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestResults::config(const QByteArray &ini)
{
    const QString path = m_dir->filePath(QStringLiteral("config.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(ini);
    return path;
}

// The log as a user's file: one letter a line, R a result, W a withdrawal, ? anything else.
QStringList TestResults::lines() const
{
    QFile f(m_dir->filePath(QStringLiteral("results.jsonl")));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        out << (o.isEmpty()                   ? QStringLiteral("?")
                : ResultsLog::isWithdrawal(o) ? QStringLiteral("W")
                                              : QStringLiteral("R"));
    }
    return out;
}

void TestResults::log_roundTrip_andALineCutShort()
{
    const QString path = m_dir->filePath(QStringLiteral("results.jsonl"));
    {
        ResultsLog log(path);
        QVERIFY(log.append({{"id", "M1"}, {"winner", "A"}}));
        QVERIFY(log.append({{"id", "M2"}, {"winner", "B"}}));
    }
    // A crash in the middle of the third line.
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    f.write(R"({"id":"M3","winner":"A","gam)");
    f.close();
    ResultsLog after(path);
    QCOMPARE(after.latest().size(), 2);
    QVERIFY(after.latest(QStringLiteral("M3")).isEmpty());
    // The next line is whole, and read; the cut one stays unread.
    QVERIFY(after.append({{"id", "M4"}, {"winner", "B"}}));
    QVERIFY(after.append({{"id", "M1"}, {"withdrawn", true}}));
    ResultsLog again(path);
    QCOMPARE(again.latest().size(), 3);
    QCOMPARE(again.latest(QStringLiteral("M4")).value("winner").toString(), QStringLiteral("B"));
    QVERIFY(ResultsLog::isWithdrawal(again.latest(QStringLiteral("M1"))));
    QVERIFY(again.latest(QStringLiteral("M3")).isEmpty());

    // A log the disk will not take: refused, with the reason, and nothing kept of it.
    ResultsLog refused(m_dir->path()); // a folder, not a file
    QVERIFY(!refused.append({{"id", "M5"}}));
    QVERIFY(!refused.errorString().isEmpty());
    QVERIFY(refused.latest(QStringLiteral("M5")).isEmpty());
}

void TestResults::written_onDiskBeforeTheyAreDone()
{
    // A result and config.ini are handed to the disk whole, before anyone is told they are
    // written: a power cut a moment later loses neither.
    const QString log = m_dir->filePath(QStringLiteral("results.jsonl"));
    synced().clear();
    ResultsLog results(log);
    QVERIFY(results.append({{"id", "M1"}, {"court", "3"}}));
    QVERIFY(!synced().empty());
    QCOMPARE(synced().back().path, log);
    QCOMPARE(synced().back().size, QFileInfo(log).size());

    synced().clear();
    ConfigIni ini(config("[SYS]\r\nname1=甲\r\n"));
    ini.writeString(QStringLiteral("SYS"), QStringLiteral("name2"), QStringLiteral("乙"));
    QVERIFY(ini.UpdateFile());
    const QString path = m_dir->filePath(QStringLiteral("config.ini"));
    // The new file (a nameless one in the same folder), synced before it takes the old one's
    // name.
    QVERIFY(!synced().empty());
    QVERIFY2(synced().back().path.startsWith(m_dir->path() + QLatin1Char('/')),
             qPrintable(synced().back().path));
    QCOMPARE(synced().back().size, QFileInfo(path).size());
}

void TestResults::log_linesThatAreNoResult_notRead_data()
{
    QTest::addColumn<QByteArray>("tail"); // after one whole result, M1
    QTest::newRow("a whole line without its newline (a crash before it)")
        << QByteArray(R"({"id":"M2","winner":"A"})");
    QTest::newRow("a line over 64 KiB")
        << R"({"id":"M2","pad":")" + QByteArray(ResultsLog::kMaxLine, 'x') + "\"}\n";
    QTest::newRow("a line of no JSON") << QByteArray("M2,A\n");
    QTest::newRow("an object without an id") << QByteArray(R"({"winner":"A"})"
                                                           "\n");
}

void TestResults::log_linesThatAreNoResult_notRead()
{
    QFETCH(QByteArray, tail);
    const QString path = m_dir->filePath(QStringLiteral("results.jsonl"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"id":"M1","winner":"B"})"
            "\n" +
            tail);
    f.close();
    const QList<QJsonObject> read = ResultsLog(path).latest();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().value("id").toString(), QStringLiteral("M1"));
}

void TestResults::log_longFile_readFromItsEnd()
{
    const QString path = m_dir->filePath(QStringLiteral("results.jsonl"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray filler = QByteArray(1000, 'x');
    const int lines = int(ResultsLog::kMaxRead / 1000) + 100;
    for (int i = 0; i < lines; ++i)
        f.write(R"({"id":"M)" + QByteArray::number(i) + R"(","pad":")" + filler + "\"}\n");
    f.close();
    ResultsLog log(path);
    // The last part: the newest results, none of them half read.
    QVERIFY(!log.latest(QStringLiteral("M%1").arg(lines - 1)).isEmpty());
    QVERIFY(log.latest(QStringLiteral("M0")).isEmpty());
    for (const QJsonObject &e : log.latest())
        QCOMPARE(e.value("pad").toString().size(), 1000);
}

void TestResults::session_resultsPaths_data()
{
    QTest::addColumn<QString>(
        "steps"); // a point, b point, x take back, j 下一局, u undo, d redo, r reset
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("games"); // the last result's games
    const QString decided = QString(21, u'a') + u'j' + QString(21, u'a') + u'j';
    QTest::newRow("the deciding 下一局") << decided << QStringList{"R"} << "21-0 21-0";
    QTest::newRow("undone") << decided + u'u' << QStringList{"R", "W"} << "";
    QTest::newRow("undone, recorded again with another score")
        << decided + "uxbaj" << QStringList{"R", "W", "R"} << "21-0 21-1";
    QTest::newRow("undone, redone") << decided + "ud" << QStringList{"R", "W", "R"} << "21-0 21-0";
    QTest::newRow("undone twice, then points: nothing more")
        << decided + "uux" << QStringList{"R", "W"} << "";
    QTest::newRow("reset after it: the result stands")
        << decided + 'r' << QStringList{"R"} << "21-0 21-0";
    QTest::newRow("the reset undone: not logged twice")
        << decided + "ru" << QStringList{"R"} << "21-0 21-0";
    QTest::newRow("two matches in a row")
        << decided + 'r' + QString(21, u'b') + u'j' + QString(21, u'b') + u'j'
        << QStringList{"R", "R"} << "0-21 0-21";
}

void TestResults::session_resultsPaths()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, log);
    QFETCH(QString, games);
    MatchSession session(config());
    qint64 clock = QDateTime(QDate(2026, 12, 16), QTime(9, 0)).toMSecsSinceEpoch();
    session.setClock([&clock] { return clock += 1000; }); // a second a step
    QSignalSpy published(&session, &MatchSession::resultLogged);
    static const QHash<QChar, Command> commands{
        {u'a', Command::APoint},   {u'b', Command::BPoint}, {u'x', Command::ATakeBack},
        {u'j', Command::NextGame}, {u'u', Command::Undo},   {u'd', Command::Redo},
        {u'r', Command::Reset}};
    for (const QChar step : steps)
        session.run(commands.value(step));
    QCOMPARE(lines(), log);
    // Everything in the log went out, in its order, and nothing else.
    QCOMPARE(published.size(), log.size());
    const QList<QJsonObject> latest = ResultsLog(session.results().fileName()).latest();
    QCOMPARE(latest.size(), log == QStringList({"R", "R"}) ? 2 : 1); // a match each, in its order
    QStringList shown;
    for (const QJsonValue &g : latest.last().value("games").toArray())
        shown << QStringLiteral("%1-%2").arg(g[0].toInt()).arg(g[1].toInt());
    QCOMPARE(shown.join(u' '), games);
}

void TestResults::session_resultAsPlayed()
{
    MatchSession session(config("[SYS]\nCourt=3\nRestSeconds=0\nname1=梁伟铿/王昶\nname2=安赛龙\n"
                                "Term1=中国队\nTerm2=丹麦队\n"));
    const QDateTime start(QDate(2026, 12, 16), QTime(9, 0));
    qint64 clock = start.toMSecsSinceEpoch();
    session.setClock([&clock] { return clock; });
    auto game = [&session](Command point) {
        for (int i = 0; i < 21; ++i)
            session.run(point);
    };
    game(Command::BPoint);
    session.run(Command::NextGame);
    game(Command::APoint);
    session.run(Command::NextGame);
    game(Command::APoint);
    clock = start.addSecs(23 * 60 + 41).toMSecsSinceEpoch();
    session.run(Command::NextGame);
    const QJsonObject r = session.results().latest().value(0);
    QCOMPARE(r.value("id").toString(), QStringLiteral("3-20261216-090000"));
    QCOMPARE(r.value("court").toString(), QStringLiteral("3"));
    QCOMPARE(r.value("A").toObject().value("players").toArray(), (QJsonArray{"梁伟铿", "王昶"}));
    QCOMPARE(r.value("B").toObject().value("team").toString(), QStringLiteral("丹麦队"));
    QCOMPARE(r.value("games").toArray(),
             (QJsonArray{QJsonArray{0, 21}, QJsonArray{21, 0}, QJsonArray{21, 0}}));
    QCOMPARE(r.value("winner").toString(), QStringLiteral("A"));
    QCOMPARE(r.value("format").toInt(), 21);
    QCOMPARE(QDateTime::fromString(r.value("started").toString(), Qt::ISODate), start);
    QCOMPARE(QDateTime::fromString(r.value("ended").toString(), Qt::ISODate),
             start.addSecs(23 * 60 + 41));
    QVERIFY(r.value("ended").toString().contains(
        QRegularExpression(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"))));
    QCOMPARE(r.value("durationSeconds").toInt(), 23 * 60 + 41);
    // The sheet: a BOM, the header, one row with the Chinese names.
    const QByteArray sheet = ResultsLog::csv(session.results().latest());
    QVERIFY(sheet.startsWith("\xEF\xBB\xBF"));
    const QStringList rows =
        QString::fromUtf8(sheet.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0],
             QStringLiteral("场次,场地,项目,轮次,A方队名,A方选手,B方队名,B方选手,第1局A,第1局B,"
                            "第2局A,第2局B,第3局A,第3局B,结果,结果代码,胜方,胜方代码,用时（分钟）,"
                            "开始时间,结束时间,判罚"));
    QCOMPARE(rows[1], QStringLiteral(",3,,,中国队,梁伟铿/王昶,丹麦队,安赛龙,0,21,21,0,21,0,,0,"
                                     "梁伟铿/王昶,1,24,2026-12-16 09:00:00,2026-12-16 09:23:41,"));
}

void TestResults::session_diskRefuses_operatorToldAndNothingPublished()
{
    // results.jsonl cannot be written: a folder stands in its place.
    const QString path = config();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("results.jsonl")));
    MatchSession session(path);
    QSignalSpy published(&session, &MatchSession::resultLogged);
    QSignalSpy saved(&session, &MatchSession::saved);
    for (int game = 0; game < 2; ++game) {
        for (int i = 0; i < 21; ++i)
            session.run(Command::APoint);
        session.run(Command::NextGame);
    }
    QCOMPARE(saved.last().at(0).toBool(), false);
    QCOMPARE(session.store().failedFile(), ResultsLog::beside(path));
    QVERIFY(!session.store().fileError().isEmpty());
    QCOMPARE(published.size(), 0);
    // The disk takes it again: the next save writes the result, and only then is it published.
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("results.jsonl")));
    session.applySettings(session.settings());
    QCOMPARE(saved.last().at(0).toBool(), true);
    QCOMPARE(published.size(), 1);
    QCOMPARE(lines(), QStringList{"R"});
}

namespace {

void decide(MatchSession &session)
{
    for (int game = 0; game < 2; ++game) {
        for (int i = 0; i < 21; ++i)
            session.run(Command::APoint);
        session.run(Command::NextGame);
    }
}

bool decidedOnDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const ConfigIni ini(path, f.readAll());
    Match m;
    MatchFile::loadCurrentGame(m, ini);
    MatchFile::load(m, ini);
    return m.matchDecided();
}

} // namespace

void TestResults::session_resultOnDiskBeforeTheDecidedMatch()
{
    // A crash between the two writes must find the result logged, never only the decided match.
    const QString path = config();
    MatchSession session(path);
    bool decidedWhenLogged = true;
    beforeSync() = [&](const QString &file) {
        if (file == session.results().fileName())
            decidedWhenLogged = decidedOnDisk(path);
    };
    decide(session);
    beforeSync() = nullptr;
    QCOMPARE(lines(), QStringList{"R"});
    QVERIFY2(!decidedWhenLogged,
             "config.ini held the decided match before the log held its result");
    QVERIFY(decidedOnDisk(path));
}

void TestResults::start_decidedMatchWithoutItsResult_loggedOnce_data()
{
    QTest::addColumn<QString>("log"); // what the log held when the board stopped
    QTest::addColumn<QStringList>("after");
    QTest::newRow("no log at all") << "" << QStringList{"R"};
    QTest::newRow("the result withdrawn (the undo's log line, then the crash)")
        << "RW" << QStringList{"R", "W", "R"};
    QTest::newRow("logged already") << "R" << QStringList{"R"};
}

void TestResults::start_decidedMatchWithoutItsResult_loggedOnce()
{
    QFETCH(QString, log);
    QFETCH(QStringList, after);
    const QString path = config();
    const QString logPath = ResultsLog::beside(path);
    QByteArray kept;
    {
        MatchSession session(path);
        decide(session);
        QFile f(logPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        kept = f.readAll(); // one line: the result
    }
    QFile::remove(logPath);
    {
        ResultsLog rewritten(logPath);
        const QJsonObject r = QJsonDocument::fromJson(kept).object();
        for (const QChar c : log)
            QVERIFY(rewritten.append(
                c == u'R' ? r : QJsonObject{{"id", r.value("id")}, {"withdrawn", true}}));
    }
    MatchSession(path).state();
    QCOMPARE(lines(), after);
    MatchSession(path).state(); // a second start adds nothing
    QCOMPARE(lines(), after);
    QCOMPARE(ResultsLog(logPath).latest().size(), 1);
    QVERIFY(!ResultsLog::isWithdrawal(ResultsLog(logPath).latest().first()));
}

void TestResults::log_symlink_refused()
{
    // A board run as root must not append to a file a link names.
    const QString target = m_dir->filePath(QStringLiteral("passwd"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("root:x:0:0\n");
    }
    const QString path = m_dir->filePath(QStringLiteral("results.jsonl"));
    QVERIFY(QFile::link(target, path));
    ResultsLog log(path);
    QVERIFY(!log.append({{"id", "M1"}, {"winner", "A"}}));
    QVERIFY2(log.errorString().contains(QStringLiteral("符号链接")), qPrintable(log.errorString()));
    QVERIFY(log.latest().isEmpty());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("root:x:0:0\n"));
}

void TestResults::csv_rowsAsTheDeskWritesThem_data()
{
    // The desk page's 下载CSV writes the same rows from the same results
    // (tests/pages/scripts.test.mjs); the times as read in UTC.
    qputenv("TZ", "UTC");
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("line");
    const QJsonArray rows = sharedTable(CSV_ROWS);
    QVERIFY(!rows.isEmpty());
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QStringList cells;
        for (const QJsonValue &c : row.value(QLatin1String("cells")).toArray())
            cells << ResultsLog::csvCell(c.toString());
        QTest::newRow(qPrintable(row.value(QLatin1String("row")).toString()))
            << row.value(QLatin1String("result")).toObject() << cells.join(u',');
    }
}

void TestResults::csv_rowsAsTheDeskWritesThem()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, line);
    const QStringList lines =
        QString::fromUtf8(ResultsLog::csv({result})).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(1), line);
}

void TestResults::duration_asEveryViewSaysIt_data()
{
    // The pages say a duration by the same table (tests/pages/scripts.test.mjs).
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    const QJsonArray rows = sharedTable(DURATIONS);
    QVERIFY(!rows.isEmpty());
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QTest::newRow(qPrintable(row.value(QLatin1String("row")).toString()))
            << row.value(QLatin1String("seconds")).toInt()
            << row.value(QLatin1String("text")).toString();
    }
}

void TestResults::duration_asEveryViewSaysIt()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(BoardState::duration(seconds), text);
}

void TestResults::csv_cellsNeverFormulas_data()
{
    // One table for both writers: the desk page's cells are checked against the same file
    // (tests/pages/scripts.test.mjs).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    const QJsonArray rows = sharedTable(CSV_CELLS);
    QVERIFY(rows.size() >= 9);
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QTest::newRow(qPrintable(row.value(QLatin1String("row")).toString()))
            << row.value(QLatin1String("text")).toString()
            << row.value(QLatin1String("cell")).toString();
    }
}

void TestResults::csv_cellsNeverFormulas()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(ResultsLog::csvCell(text), cell);
    // And as it goes into the sheet, in every text column.
    const QJsonObject side{{"team", text}, {"players", QJsonArray{text}}};
    const QByteArray sheet = ResultsLog::csv({{{"num", text},
                                               {"court", text},
                                               {"event", text},
                                               {"round", text},
                                               {"A", side},
                                               {"B", side},
                                               {"winner", "A"}}});
    const QString row = QString::fromUtf8(sheet).section(QStringLiteral("\r\n"), 1, -2);
    QCOMPARE(row.count(cell), 9);
}

void TestResults::csv_nothingASpreadsheetReadsAsADateOrATime_data()
{
    // What Excel and WPS turned into dates and times ("10-15" 15 October, "4-3" 3 April, "1:20"
    // o'clock) as plain numbers; the start and end whole date-times. The desk page's 下载CSV
    // writes the same columns (tests/browser/results.mjs).
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("cell");
    const QByteArray games = R"("games":[[10,15],[4,3]],"winner":"B","status":"retired")";
    QTest::newRow("a game's points, side A") << games << "第1局A"
                                             << "10";
    QTest::newRow("a game's points, side B") << games << "第1局B"
                                             << "15";
    QTest::newRow("an unfinished game") << games << "第2局B"
                                        << "3";
    QTest::newRow("a game not played") << games << "第3局A"
                                       << "";
    QTest::newRow("the winner as a code") << games << "胜方代码"
                                          << "2";
    QTest::newRow("retired as a code") << games << "结果代码"
                                       << "2";
    QTest::newRow("a walkover as a code")
        << QByteArray(R"("status":"walkover","winner":"A")") << "结果代码"
        << "1";
    QTest::newRow("disqualified as a code")
        << QByteArray(R"("status":"disqualified","winner":"A")") << "结果代码"
        << "3";
    QTest::newRow("not played: codes 4 and 0")
        << QByteArray(R"("status":"noMatch","winner":"")") << "结果代码"
        << "4";
    QTest::newRow("nobody won") << QByteArray(R"("status":"noMatch","winner":"")") << "胜方代码"
                                << "0";
    QTest::newRow("played out") << QByteArray(R"("winner":"A")") << "结果代码"
                                << "0";
    QTest::newRow("an hour and twenty minutes")
        << QByteArray(R"("durationSeconds":4800)") << "用时（分钟）"
        << "80";
    QTest::newRow("past an hour, to the nearest minute")
        << QByteArray(R"("durationSeconds":4530)") << "用时（分钟）"
        << "76";
    QTest::newRow("under a minute") << QByteArray(R"("durationSeconds":29)") << "用时（分钟）"
                                    << "0";
    // As a court logs them: this machine's time with its offset.
    auto at = [](int h, int m, int sec) {
        return MatchResult::isoTime(
                   QDateTime(QDate(2026, 12, 16), QTime(h, m, sec)).toMSecsSinceEpoch())
            .toUtf8();
    };
    QTest::newRow("the start") << QByteArray(R"("started":")" + at(9, 0, 5) + "\"") << "开始时间"
                               << "2026-12-16 09:00:05";
    QTest::newRow("the end") << QByteArray(R"("ended":")" + at(10, 20, 5) + "\"") << "结束时间"
                             << "2026-12-16 10:20:05";
}

void TestResults::csv_nothingASpreadsheetReadsAsADateOrATime()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, column);
    QFETCH(QString, cell);
    const QJsonObject o = QJsonDocument::fromJson("{" + entry + "}").object();
    QVERIFY(!o.isEmpty());
    const QHash<QString, QString> row = csvRow(o);
    QVERIFY(row.contains(column));
    QCOMPARE(row.value(column), cell);
}

void TestResults::csv_statusAndCards_data()
{
    // A result as the log holds it; its 结果, 胜方 and 判罚 cells.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("winner");
    QTest::addColumn<QString>("cards");
    const QByteArray sides =
        R"("A":{"players":["梁伟铿","王昶"]},"B":{"players":["阿斯特鲁普","拉斯穆森"]})";
    QTest::newRow("an older line: played")
        << QByteArray("{" + sides + R"(,"games":[[21,17],[21,19]],"winner":"A"})") << ""
        << "梁伟铿/王昶"
        << "";
    QTest::newRow("retired, the unfinished game kept")
        << QByteArray("{" + sides + R"(,"games":[[21,17],[11,6]],"winner":"A","status":"retired"})")
        << "阿斯特鲁普/拉斯穆森 退赛"
        << "梁伟铿/王昶"
        << "";
    QTest::newRow("walkover") << QByteArray("{" + sides +
                                            R"(,"games":[],"winner":"B","status":"walkover"})")
                              << "梁伟铿/王昶 弃权"
                              << "阿斯特鲁普/拉斯穆森"
                              << "";
    QTest::newRow("not played: nobody wins")
        << QByteArray("{" + sides + R"(,"games":[],"winner":"","status":"noMatch"})") << "未赛"
        << ""
        << "";
    QTest::newRow("disqualified after a warning, each player named")
        << QByteArray("{" + sides +
                      R"(,"games":[[3,5]],"winner":"A","status":"disqualified","cards":[)"
                      R"({"to":"B2","card":"warning","game":1,"score":[1,2],"at":""},)"
                      R"({"to":"B2","card":"disqualified","game":1,"score":[3,5],"at":""}]})")
        << "阿斯特鲁普/拉斯穆森 取消资格"
        << "梁伟铿/王昶"
        << "拉斯穆森 警告（第1局 1:2）；拉斯穆森 取消比赛资格（第1局 3:5）";
    QTest::newRow("a status no board writes reads as played")
        << QByteArray("{" + sides + R"(,"games":[[21,0],[21,0]],"winner":"A","status":"=1+1"})")
        << ""
        << "梁伟铿/王昶"
        << "";
}

void TestResults::csv_statusAndCards()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, status);
    QFETCH(QString, winner);
    QFETCH(QString, cards);
    const QJsonObject o = QJsonDocument::fromJson(entry).object();
    QVERIFY(!o.isEmpty());
    const QHash<QString, QString> row = csvRow(o);
    QCOMPARE(row.value(QStringLiteral("结果")), status);
    QCOMPARE(row.value(QStringLiteral("胜方")), winner);
    QCOMPARE(row.value(QStringLiteral("判罚")), cards);
}
void TestResults::recorder_whileTheDiskRefuses_eachChangeOnceInOrder()
{
    // A result, another for the same match (an undo, another score), then the first again:
    // all three wait on a disk that refuses them (a folder stands where the log goes) and reach
    // the log in order once it is there: the newest entry of a match decides what is new.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.jsonl"));
    QVERIFY(QDir().mkdir(path));
    ResultsRecorder recorder(path);
    MatchResult a;
    a.id = QStringLiteral("M1");
    a.winner = QStringLiteral("A");
    MatchResult b = a;
    b.winner = QStringLiteral("B");
    for (const MatchResult *r : {&a, &b, &a, &a}) // the last one says nothing new
        recorder.record(*r);
    QList<QJsonObject> written;
    QVERIFY(!recorder.write(&written));
    QVERIFY(recorder.waiting());
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(recorder.write(&written));
    QStringList winners;
    for (const QJsonObject &e : std::as_const(written))
        winners << e.value("winner").toString();
    QCOMPARE(winners, (QStringList{"A", "B", "A"}));
}

void TestResults::ending_gameLengthInItsOwnSlot()
{
    // Game 1 won in 20 s, game 2 retired 30 s after its first point: each length in its game's
    // slot, as the sheet titles them.
    MatchSession session(config());
    qint64 now = 1'781'600'000'000;
    session.setClock([&now] { return now; });
    for (int p = 0; p < 21; ++p, now += 1000)
        session.run(Command::APoint);
    now -= 1000;
    session.run(Command::NextGame);
    now += 60'000;
    session.run(Command::BPoint);
    now += 30'000;
    session.run(Command::RetiredB);
    const QJsonObject r = session.results().latest().last();
    QCOMPARE(r.value("status").toString(), QStringLiteral("retired"));
    QCOMPARE(r.value("gameSeconds").toArray(), (QJsonArray{20, 30}));
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
