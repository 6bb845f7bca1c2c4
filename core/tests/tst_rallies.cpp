#include "core/configini.h"
#include "core/deskoffer.h"
#include "core/matchsession.h"
#include "core/rallywriter.h"
#include "core/serviceorder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

// One letter a step, as the session's own tests: a/b point, x/y take back, f serve, j next game,
// c change ends, r reset, u undo, d redo, v fault to A1, V fault to B1, i an injury noted.
void play(MatchSession &session, const QString &steps)
{
    static const QHash<QChar, Command> commands{
        {u'a', Command::APoint},     {u'b', Command::BPoint},   {u'x', Command::ATakeBack},
        {u'y', Command::BTakeBack},  {u'f', Command::Serve},    {u'j', Command::NextGame},
        {u'c', Command::ChangeEnds}, {u'r', Command::Reset},    {u'u', Command::Undo},
        {u'd', Command::Redo},       {u'v', Command::FaultA1},  {u'V', Command::FaultB1},
        {u'i', Command::NoteInjury}, {u'q', Command::RetiredB},
    };
    for (const QChar step : steps) {
        QVERIFY2(commands.contains(step), qPrintable(QStringLiteral("unknown step %1").arg(step)));
        session.run(commands.value(step));
    }
}

QString times(int n, char step)
{
    return QString(n, QLatin1Char(step));
}

// The rallies of each game: "g1 AAR AAL BAR | g2 BAR", each the winner, the server and the
// service court; then the game in play's points and the server.
QString describe(const Match &m)
{
    QStringList games;
    int game = 0;
    for (const Match::Rally &r : m.rallies.all()) {
        if (r.game != game) {
            game = r.game;
            games << QStringLiteral("g%1").arg(game);
        }
        games.last() += QStringLiteral(" %1%2%3")
                            .arg(QLatin1Char(Match::sideName(r.winner)))
                            .arg(QLatin1Char(Match::sideName(r.server)))
                            .arg(QLatin1Char(r.fromRight ? 'R' : 'L'));
    }
    return QStringLiteral("%1 | %2:%3 serve %4")
        .arg(games.join(QStringLiteral(" | ")))
        .arg(m.S_A)
        .arg(m.S_B)
        .arg(QLatin1Char(m.serveA ? 'A' : 'B'));
}

// The game in play's rallies only, when there are many: "21 rallies | …".
QString brief(const Match &m)
{
    QStringList games;
    for (int g = 1; g < m.cur_Game; ++g)
        games << QStringLiteral("g%1 %2").arg(g).arg(m.gameRallies(g).size());
    const QString full = describe(m);
    const QString inPlay = full.section(QStringLiteral(" | "), -1);
    QString current;
    for (const Match::Rally &r : m.gameRallies(m.cur_Game))
        current += QStringLiteral(" %1%2%3")
                       .arg(QLatin1Char(Match::sideName(r.winner)))
                       .arg(QLatin1Char(Match::sideName(r.server)))
                       .arg(QLatin1Char(r.fromRight ? 'R' : 'L'));
    return QStringLiteral("%1 |%2 | %3").arg(games.join(u' '), current, inPlay);
}

} // namespace

// The rally record: through undo, redo, reset and corrections, and back from rallies.json after
// a crash; a confirmed 退出 begins the game in play at 0 : 0; whatever a file holds is checked.
class TestRallies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void record_followsEveryCommand_andComesBackAfterACrash_data();
    void record_followsEveryCommand_andComesBackAfterACrash();
    void file_handEditedOrCut_neverTrusted_data();
    void file_handEditedOrCut_neverTrusted();
    void file_refused_saidUntilWritten();
    void file_notUsed_keptBesideAndSaid_finishedGamesKept();
    void file_newerSave_rollsConfigForward_data();
    void file_newerSave_rollsConfigForward();
    void file_notARegularFile_refusedNotRead();
    void file_firstStart_folderMadeNothingSaid();
    void writer_onlyTheNewestWaits_waitCoversAWriteInProgress();
    void doubles_whoServedEachRally_backAfterACrash();
    void result_threeGamesToThirty_withinTheBrokersLimit();
    void serviceOrder_theLawsExample_data();
    void serviceOrder_theLawsExample();
    void umpires_fromTheDesk_travelWithTheMatchAndTheResult();
    void positions_theLawsExample_undoAndRedoAcrossEach_data();
    void positions_theLawsExample_undoAndRedoAcrossEach();
    void positions_minusOne_theyStandAsForThatRally_data();
    void positions_minusOne_theyStandAsForThatRally();

private:
    QString writeConfig(const QStringList &lines = {});
    QString ralliesPath() const { return m_dir->filePath(QStringLiteral("rallies.json")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRallies::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestRallies::writeConfig(const QStringList &lines)
{
    const QString path = m_dir->filePath(QStringLiteral("config.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("[SYS]\r\nPauseSeconds=60\r\nRestSeconds=120\r\n");
    for (const QString &line : lines)
        file.write(line.toUtf8() + "\r\n");
    return path;
}

void TestRallies::record_followsEveryCommand_andComesBackAfterACrash_data()
{
    QTest::addColumn<QString>("names"); // side A's
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");  // finished games' counts | the game in play | points
    QTest::addColumn<QString>("afterQuit"); // a start after the confirmed 退出
    const QString a21 = times(21, 'a');
    const QString singles = QStringLiteral("石宇奇");
    QTest::newRow("each rally: winner, server, service court") << singles << "aab"
                                                               << " | AAR AAL BAR | 2:1 serve B"
                                                               << " | | 0:0 serve A";
    QTest::newRow("an undone point leaves no rally") << singles << "aabu"
                                                     << " | AAR AAL | 2:0 serve A"
                                                     << " | | 0:0 serve A";
    QTest::newRow("redone, it is back") << singles << "aabud"
                                        << " | AAR AAL BAR | 2:1 serve B"
                                        << " | | 0:0 serve A";
    QTest::newRow("A-1 takes the side's last rally") << singles << "aabx"
                                                     << " | AAR BAR | 1:1 serve B"
                                                     << " | | 0:0 serve A";
    QTest::newRow("A-1 of a slip: the next rally served as before it")
        << singles << "baxbb"
        << " | BAR BBL BBR | 0:3 serve B"
        << " | | 0:0 serve A";
    QTest::newRow("A-1 of an older rally: the serve stays") << singles << "abxb"
                                                            << " | BAL BBL | 0:2 serve B"
                                                            << " | | 0:0 serve A";
    QTest::newRow("a fault: a rally to the other side") << singles << "aav"
                                                        << " | AAR AAL BAR | 2:1 serve B"
                                                        << " | | 0:0 serve A";
    QTest::newRow("the change of ends changes no rally") << singles << "acb"
                                                         << " | AAR BAL | 1:1 serve B"
                                                         << " | | 0:0 serve A";
    QTest::newRow("the serve corrected: the next rally's server") << singles << "afb"
                                                                  << " | AAR BBR | 1:1 serve B"
                                                                  << " | | 0:0 serve A";
    QTest::newRow("reset: none left") << singles << "aabr"
                                      << " | | 0:0 serve A"
                                      << " | | 0:0 serve A";
    QTest::newRow("game 2: the winner of game 1 serves first")
        << singles << a21 + "jb"
        << "g1 21 | BAR | 0:1 serve B"
        << "g1 21 | | 0:0 serve B"; // after the restart, the alternation rule's server
    QTest::newRow("an undone game never comes back")
        << singles << a21 + "juub"
        << " | " + QString(" AAR AAL").repeated(10).mid(1) + " BAR | 20:1 serve B"
        << " | | 0:0 serve A";
    QTest::newRow("doubles: the serving side and its court")
        << QStringLiteral("梁伟铿/王昶") << "abba"
        << " | AAR BAL BBL ABR | 2:2 serve A"
        << " | | 0:0 serve A";
}

void TestRallies::record_followsEveryCommand_andComesBackAfterACrash()
{
    QFETCH(QString, names);
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QFETCH(QString, afterQuit);
    const QString path = writeConfig({QStringLiteral("name1=") + names});
    {
        MatchSession session(path);
        QSignalSpy published(&session, &MatchSession::published);
        play(session, steps);
        QCOMPARE(brief(session.match()), expected);
        // The rally file is written once the board is painted, as the feeds are told.
        QTRY_VERIFY(published.count() > 0);
    } // a crash: nothing else runs
    {
        MatchSession again(path);
        QCOMPARE(brief(again.match()), expected);
        again.quit(); // the confirmed 退出
    }
    MatchSession afterQuit_(path);
    QCOMPARE(brief(afterQuit_.match()), afterQuit);
}

void TestRallies::file_refused_saidUntilWritten()
{
    // A rally file the disk refuses (here a folder stands in its place) is said as a failed save,
    // naming it, until a later change writes it; a save of config.ini meanwhile does not hide it.
    MatchSession session(writeConfig());
    QVERIFY(QDir().mkpath(ralliesPath()));
    QSignalSpy saved(&session, &MatchSession::saved);
    session.run(Command::APoint);
    QTRY_VERIFY(!saved.isEmpty() && !saved.last().at(0).toBool());
    QCOMPARE(session.store().failedFile(), ralliesPath());
    QVERIFY(!session.store().fileError().isEmpty());
    session.run(Command::APoint);
    QTRY_COMPARE(saved.size(), 2); // tried again at the next change, refused again
    session.run(Command::Reset);   // config.ini written: no "saved" while the rallies are not
    QTRY_COMPARE(saved.size(), 4);
    for (const QList<QVariant> &said : std::as_const(saved))
        QCOMPARE(said.at(0).toBool(), false);
    QVERIFY(QDir(ralliesPath()).removeRecursively());
    session.run(Command::BPoint);
    QTRY_COMPARE(saved.size(), 5);
    QCOMPARE(saved.last().at(0).toBool(), true);
    MatchSession again(session.store().fileName()); // a crash now brings back 0 : 1
    QCOMPARE(again.state().pointsA, 0);
    QCOMPARE(again.state().pointsB, 1);
}

void TestRallies::file_notUsed_keptBesideAndSaid_finishedGamesKept()
{
    // config.ini has two games recorded; the rally file stands in game 2 (another run's), with
    // game 1 whole. Game 1's rallies are kept, the file is kept beside, never lost, and said.
    const QString path = writeConfig({"cur_Game=3", "Score_Game1A=21", "Score_Game2B=21"});
    QByteArray file = R"({"v":1,"quit":false,"game":2,"rallies":[)";
    for (int i = 0; i < 21; ++i)
        file += R"([1,"A","A","R",0],)";
    file += R"([2,"B","A","R",0]]})";
    QFile out(ralliesPath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    MatchSession session(path);
    QCOMPARE(brief(session.match()), QStringLiteral("g1 21 g2 0 | | 0:0 serve A"));
    QVERIFY2(session.restoreNotice().startsWith(QStringLiteral("未能恢复本局记录")),
             qPrintable(session.restoreNotice()));
    const QStringList aside =
        QDir(m_dir->path()).entryList({QStringLiteral("rallies-*.unused.json")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(session.restoreNotice().contains(aside.first()));
    QFile kept(m_dir->filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), file);
    // The games kept are on the disk at once: a crash now still has them.
    MatchSession again(path);
    QCOMPARE(brief(again.match()), QStringLiteral("g1 21 g2 0 | | 0:0 serve A"));
    QVERIFY(again.restoreNotice().isEmpty());
}

void TestRallies::file_newerSave_rollsConfigForward_data()
{
    // config.ini at save 3, game 1 in play; the rally file at save 4 with game 1 won 21 : 0 and
    // recorded (a crash between the two files, or a disk that refused config.ini).
    QTest::addColumn<QByteArray>("section"); // the file's "ini"
    QTest::addColumn<int>("save");
    QTest::addColumn<bool>("rolled");
    const QByteArray won = R"([["PauseSeconds","60"],["cur_Game","2"],["Score_Game1A","21"],)"
                           R"(["Match_Save","4"]])";
    QTest::newRow("a later save: taken") << won << 4 << true;
    QTest::newRow("the same save: config.ini stands") << won << 3 << false;
    QTest::newRow("an older save: config.ini stands") << won << 2 << false;
    QTest::newRow("the number not in the section")
        << QByteArray(won).replace(R"(["Match_Save","4"])", R"(["Match_Save","9"])") << 4 << false;
    QTest::newRow("a key that would be another line")
        << QByteArray(won).replace(R"("PauseSeconds")", R"("Pause
Seconds")")
        << 4 << false;
    QTest::newRow("a key that would be a section")
        << QByteArray(won).replace(R"("PauseSeconds")", R"("[Other]")") << 4 << false;
    QTest::newRow("a value that would be another line") << QByteArray(won).replace(R"("60")",
                                                                                   R"("60
name1=x")") << 4 << false;
    QTest::newRow("a pair that is not two texts")
        << QByteArray(won).replace(R"(["PauseSeconds","60"])", R"(["PauseSeconds",60])") << 4
        << false;
    QTest::newRow("past its bound")
        << QByteArray(won).replace(R"("60")",
                                   "\"" + QByteArray(RallyFile::kMaxIniChars, '6') + "\"")
        << 4 << false;
}

void TestRallies::file_newerSave_rollsConfigForward()
{
    QFETCH(QByteArray, section);
    QFETCH(int, save);
    QFETCH(bool, rolled);
    const QString path = writeConfig({"Match_Save=3"});
    QByteArray file = R"({"v":1,"quit":false,"game":2,"save":)" + QByteArray::number(save) +
                      R"(,"ini":)" + section + R"(,"rallies":[)";
    for (int i = 0; i < 21; ++i)
        file += QByteArray(i ? "," : "") + R"([1,"A","A","R",0])";
    file += "]}";
    QFile out(ralliesPath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    {
        MatchSession session(path);
        QCOMPARE(brief(session.match()), rolled ? QStringLiteral("g1 21 | | 0:0 serve B")
                                                : QStringLiteral(" | | 0:0 serve A"));
    }
    // config.ini brought level with it on the disk; nothing else of the file taken otherwise.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const ConfigIni ini(path, f.readAll());
    QCOMPARE(ini.readInteger("SYS", "cur_Game", 1), rolled ? 2 : 1);
    QCOMPARE(ini.readInteger("SYS", "Match_Save", 0), rolled ? 4 : 3);
    QCOMPARE(ini.sections(), QStringList{"SYS"});
}

void TestRallies::file_notARegularFile_refusedNotRead()
{
    // A pipe in the file's place would hang the start on its read; a link would bring in (and
    // then have the board write) another file. Neither is read or written; the board starts,
    // says so, and plays.
    for (const bool pipe : {true, false}) {
        init();
        const QString path = writeConfig();
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(ralliesPath()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(path, ralliesPath()));
        MatchSession session(path);
        QVERIFY(session.restoreNotice().contains(QStringLiteral("不是普通文件")));
        QSignalSpy saved(&session, &MatchSession::saved);
        session.run(Command::APoint);
        QTRY_VERIFY(!saved.isEmpty());
        QCOMPARE(saved.last().at(0).toBool(), false);
        QCOMPARE(session.store().failedFile(), ralliesPath());
        QCOMPARE(session.state().pointsA, 1);
        session.run(Command::Reset); // config.ini written beside it, and not through the link
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("["));
        QVERIFY(pipe ? !QFileInfo(ralliesPath()).isFile() : QFileInfo(ralliesPath()).isSymLink());
    }
}

void TestRallies::file_firstStart_folderMadeNothingSaid()
{
    // A first start: no Documents folder and no config.ini yet. The first point writes the
    // rallies all the same, and no failure is said.
    const QString path = m_dir->filePath(QStringLiteral("Documents/config.ini"));
    MatchSession session(path);
    QSignalSpy saved(&session, &MatchSession::saved);
    QSignalSpy published(&session, &MatchSession::published);
    session.run(Command::APoint);
    QTRY_VERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("Documents/rallies.json"))));
    QTRY_VERIFY(published.count() > 0);
    for (const QList<QVariant> &said : std::as_const(saved))
        QVERIFY(said.at(0).toBool());
}

void TestRallies::writer_onlyTheNewestWaits_waitCoversAWriteInProgress()
{
    // Each write held until the test lets it go: "1" on its way, "2" and "3" handed over.
    QSemaphore entered, release;
    QMutex mutex;
    QList<QByteArray> written;
    RallyWriter writer([&](const QByteArray &image, QString *) {
        entered.release();
        release.acquire();
        QMutexLocker lock(&mutex);
        written.append(image);
        return true;
    });
    writer.write("1");
    QVERIFY(entered.tryAcquire(1, 5000));
    writer.write("2");
    writer.write("3");
    std::atomic<bool> waited = false;
    std::thread waiter([&] {
        writer.wait();
        waited = true;
    });
    release.release(); // "1" lands; "3" is taken and held in its write
    QVERIFY(entered.tryAcquire(1, 5000));
    QThread::msleep(100);
    const bool returnedEarly = waited;
    release.release();
    waiter.join();
    QVERIFY2(!returnedEarly, "wait() returned while an image was being written");
    QMutexLocker lock(&mutex);
    QCOMPARE(written, (QList<QByteArray>{"1", "3"}));
}

void TestRallies::doubles_whoServedEachRally_backAfterACrash()
{
    // The players who served and received each rally, as the Laws' order gives them, are the
    // score sheet's S and R: a crash must not turn them all into each pair's first player.
    const QString path = writeConfig(
        {QStringLiteral("name1=梁伟铿/王昶"), QStringLiteral("name2=阿斯特鲁普/拉斯穆森")});
    auto players = [](const Match &m) {
        QStringList out;
        for (const Match::Rally &r : m.rallies.all())
            out << QStringLiteral("%1%2>%3%4")
                       .arg(QLatin1Char(Match::sideName(r.server)))
                       .arg(r.serverPlayer)
                       .arg(QLatin1Char(Match::sideName(
                           r.server == Match::Side::A ? Match::Side::B : Match::Side::A)))
                       .arg(r.receiverPlayer);
        return out.join(u' ');
    };
    const QString laws = QStringLiteral("A1>B1 A1>B2 B2>A1 B2>A2 A2>B2 A2>B1");
    {
        MatchSession session(path);
        QSignalSpy published(&session, &MatchSession::published);
        play(session, QStringLiteral("abbaab"));
        QCOMPARE(players(session.match()), laws);
        QTRY_VERIFY(published.count() > 0);
    } // a crash
    MatchSession again(path);
    QCOMPARE(players(again.match()), laws);
}

void TestRallies::file_handEditedOrCut_neverTrusted_data()
{
    QTest::addColumn<QStringList>("config"); // config.ini's lines beyond the countdowns
    QTest::addColumn<QByteArray>("file");    // rallies.json
    QTest::addColumn<QString>("expected");
    const QByteArray good = R"({"v":1,"quit":false,"game":1,"serveA":false,"started":1,)"
                            R"("gameStarted":1,"rallies":[[1,"A","A","R",0],[1,"A","A","L",3],)"
                            R"([1,"B","A","R",9]],"notes":[[1,"injury",2,5,1]]})";
    auto with = [&good](const char *from, const char *to) {
        return QByteArray(good).replace(from, to);
    };
    QTest::newRow("as written") << QStringList{} << good << " | AAR AAL BAR | 2:1 serve B";
    QTest::newRow("cut short") << QStringList{} << good.left(good.size() - 20)
                               << " | | 0:0 serve A";
    QTest::newRow("not JSON") << QStringList{} << QByteArray("\x00\xff{[", 4) << " | | 0:0 serve A";
    QTest::newRow("another version")
        << QStringList{} << with(R"("v":1)", R"("v":2)") << " | | 0:0 serve A";
    QTest::newRow("another game in play")
        << QStringList{} << with(R"("game":1)", R"("game":2)") << " | | 0:0 serve A";
    QTest::newRow("a rally of a game to come")
        << QStringList{} << with(R"([1,"B","A","R",9])", R"([2,"B","A","R",9])")
        << " | | 0:0 serve A";
    QTest::newRow("a winner that is no side")
        << QStringList{} << with(R"([1,"B","A","R",9])", R"([1,"C","A","R",9])")
        << " | | 0:0 serve A";
    QTest::newRow("a court that is none")
        << QStringList{} << with(R"([1,"B","A","R",9])", R"([1,"B","A","X",9])")
        << " | | 0:0 serve A";
    QTest::newRow("seconds past a day")
        << QStringList{} << with(R"([1,"B","A","R",9])", R"([1,"B","A","R",1e12])")
        << " | | 0:0 serve A";
    QTest::newRow("a rally too short")
        << QStringList{} << with(R"([1,"B","A","R",9])", R"([1,"B"])") << " | | 0:0 serve A";
    QByteArray past = R"({"v":1,"game":1,"rallies":[)";
    for (int i = 0; i < 31; ++i)
        past += QByteArray(i ? "," : "") + R"([1,"A","A","R",0])";
    QTest::newRow("past the cap") << QStringList{} << past + "]}"
                                  << " | | 0:0 serve A";
    QByteArray many = R"({"v":1,"game":1,"rallies":[)";
    for (int i = 0; i < Match::kMaxRallies + 1; ++i)
        many += QByteArray(i ? "," : "") + R"([1,"A","A","R",0])";
    QTest::newRow("more rallies than any match") << QStringList{} << many + "]}"
                                                 << " | | 0:0 serve A";
    QTest::newRow("past the size bound") << QStringList{}
                                         << good.left(good.size() - 1) + R"(,"pad":")" +
                                                QByteArray(RallyFile::kMaxBytes, 'x') + "\"}"
                                         << " | | 0:0 serve A";
    QTest::newRow("finished games that do not add up")
        << QStringList{QStringLiteral("cur_Game=2"), QStringLiteral("Score_Game1A=21")}
        << with(R"("game":1)", R"("game":2)") << "g1 21 | | 0:0 serve B";
    QTest::newRow("side B's count alone does not add up")
        << QStringList{QStringLiteral("cur_Game=2"), QStringLiteral("Score_Game1A=2"),
                       QStringLiteral("Score_Game1B=2")}
        << with(R"("game":1)", R"("game":2)") << "g1 21 | | 0:0 serve B";
    QTest::newRow("rallies out of game order")
        << QStringList{QStringLiteral("cur_Game=2"), QStringLiteral("Score_Game1A=2"),
                       QStringLiteral("Score_Game1B=1")}
        << with(R"("game":1)", R"("game":2)")
               .replace(R"([1,"A","A","R",0],)", R"([2,"A","A","R",0],)")
               .replace(R"([1,"B","A","R",9])", R"([1,"B","A","R",9],[1,"A","A","R",0])")
        << "g1 21 | | 0:0 serve B";
    // A hand-edited config.ini may record a game of any length: the rallies' own bound holds
    // (447 kept, so the board still has a rally left to play).
    QByteArray bound = R"({"v":1,"game":2,"rallies":[)";
    for (int i = 0; i < Match::kMaxRallies - 1; ++i)
        bound += QByteArray(i ? "," : "") + R"([1,"A","A","R",0])";
    QTest::newRow("447 rallies that add up: kept")
        << QStringList{QStringLiteral("cur_Game=2"), QStringLiteral("Score_Game1A=447")}
        << bound + "]}"
        << "g1 447 | | 0:0 serve B";
    QTest::newRow("449 rallies that add up: past the bound")
        << QStringList{QStringLiteral("cur_Game=2"), QStringLiteral("Score_Game1A=449")}
        << bound + R"(,[1,"A","A","R",0],[1,"A","A","R",0]]})"
        << "g1 21 | | 0:0 serve B";
    QTest::newRow("a valid file padded past the size bound")
        << QStringList{}
        << good.left(good.size() - 1) + R"(,"pad":")" +
               QByteArray(RallyFile::kMaxBytes - good.size(), ' ') + "\"}"
        << " | | 0:0 serve A";
    QTest::newRow("a decided match with points in play")
        << QStringList{QStringLiteral("Match_Ending=noMatch")} << good << " | | 0:0 serve A";
    QTest::newRow("the confirmed quit: the game in play at 0 : 0")
        << QStringList{} << with(R"("quit":false)", R"("quit":true)") << " | | 0:0 serve A";
}

void TestRallies::file_handEditedOrCut_neverTrusted()
{
    QFETCH(QStringList, config);
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    const QString path = writeConfig(config);
    QFile out(ralliesPath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    MatchSession session(path);
    QString got = brief(session.match());
    // A finished game's count stands for itself: the file's rallies for it were not taken.
    QCOMPARE(got.replace(QStringLiteral("g1 0"), QStringLiteral("g1 21")), expected);
    // The board plays on whatever the file held.
    if (!session.match().matchDecided()) {
        play(session, QStringLiteral("b"));
        QVERIFY(session.match().S_B >= 1);
    }
}

void TestRallies::result_threeGamesToThirty_withinTheBrokersLimit()
{
    // Three games to 30 (29 all, then 30 : 29), cards and notes: the longest result a match
    // gives stays well within the broker's 64 KiB packet.
    MatchSession session(writeConfig(
        {QStringLiteral("name1=梁伟铿/王昶"), QStringLiteral("name2=阿斯特鲁普/拉斯穆森"),
         QStringLiteral("PauseSeconds=0"), QStringLiteral("RestSeconds=0")}));
    QList<QJsonObject> logged;
    connect(&session, &MatchSession::resultLogged, this,
            [&logged](const QJsonObject &entry) { logged.append(entry); });
    const QString deuce = QString(QStringLiteral("ab")).repeated(29) + QStringLiteral("a");
    for (int g = 0; g < 3; ++g) {
        session.run(Command::NoteShuttle);
        session.run(Command::WarningA2);
        play(session,
             g == 1 ? QString(deuce).replace(u'a', u'#').replace(u'b', u'a').replace(u'#', u'b')
                    : deuce);
        session.run(Command::NextGame);
    }
    QTRY_COMPARE(logged.size(), 1);
    const QJsonObject r = logged.first();
    const QByteArray bytes = QJsonDocument(r).toJson(QJsonDocument::Compact);
    QVERIFY2(bytes.size() < 16 * 1024, qPrintable(QString::number(bytes.size())));
    const QJsonArray rallies = r.value(QStringLiteral("rallies")).toArray();
    QCOMPARE(rallies.size(), 3);
    QCOMPARE(rallies[1].toObject().value(QStringLiteral("winners")).toString(),
             QString(QStringLiteral("BA")).repeated(29) + QStringLiteral("B"));
    QCOMPARE(rallies[1].toObject().value(QStringLiteral("server")).toString(),
             QStringLiteral("A1"));
    QCOMPARE(r.value(QStringLiteral("notes")).toArray().size(), 3);
    QCOMPARE(r.value(QStringLiteral("cards")).toArray().size(), 3);
    // Read back as the log reads it: every rally there.
    const MatchResult back = MatchResult::fromJson(r);
    QCOMPARE(back.rallies.size(), 3);
    QCOMPARE(back.rallies[2].winners.size(), 59);
}

void TestRallies::serviceOrder_theLawsExample_data()
{
    QTest::addColumn<bool>("doubles");
    QTest::addColumn<QString>("firstServer");
    QTest::addColumn<QString>("firstReceiver");
    QTest::addColumn<QString>("winners");
    // Each rally: score after it, its server → receiver and court, and who serves next.
    QTest::addColumn<QString>("expected");
    // The Laws' doubles example: A (A1) and B (A2) against C (B1) and D (B2); A serves to C.
    QTest::newRow("the Laws' example") << true << "A1"
                                       << "B1"
                                       << "ABBAA"
                                       << "1:0 A1>B1 R next A1 | 1:1 A1>B2 L next B2 | "
                                          "1:2 B2>A1 L next B2 | 2:2 B2>A2 R next A2 | "
                                          "3:2 A2>B2 R next A2";
    QTest::newRow("the other pair starts") << true << "B2"
                                           << "A2"
                                           << "BA"
                                           << "0:1 B2>A2 R next B2 | 1:1 B2>A1 L next A1";
    QTest::newRow("singles: the side's player throughout")
        << false << "A1"
        << "B1"
        << "AABB"
        << "1:0 A1>B1 R next A1 | 2:0 A1>B1 L next A1 | 2:1 A1>B1 R next B1 | "
           "2:2 B1>A1 L next B1";
}

void TestRallies::serviceOrder_theLawsExample()
{
    QFETCH(bool, doubles);
    QFETCH(QString, firstServer);
    QFETCH(QString, firstReceiver);
    QFETCH(QString, winners);
    QFETCH(QString, expected);
    QStringList got;
    for (const ServiceOrder::Rally &r :
         ServiceOrder::of(firstServer, firstReceiver, winners, doubles))
        got << QStringLiteral("%1:%2 %3>%4 %5 next %6")
                   .arg(r.a)
                   .arg(r.b)
                   .arg(r.server, r.receiver,
                        r.fromRight ? QStringLiteral("R") : QStringLiteral("L"), r.nextServer);
    QCOMPARE(got.join(QStringLiteral(" | ")), expected);
}

void TestRallies::umpires_fromTheDesk_travelWithTheMatchAndTheResult()
{
    const QString path =
        writeConfig({QStringLiteral("PauseSeconds=0"), QStringLiteral("RestSeconds=0")});
    {
        MatchSession session(path);
        session.setClock([] { return 1765872000000LL; });
        DeskOffer offers(session);
        offers.receive(
            QStringLiteral(R"({"seq": 5, "id": "MS-F-1", "num": "41", "event": "男子单打",
            "round": "决赛", "format": 21, "A": {"team": "中国队", "players": ["石宇奇"]},
            "B": {"team": "丹麦队", "players": ["安赛龙"]}, "umpire": "王裁判", "serviceJudge": "李发球"})")
                .toUtf8());
        offers.accept();
        play(session, times(21, 'a') + QStringLiteral("j"));
    }
    MatchSession again(path); // kept in config.ini with the match
    QCOMPARE(again.identity().umpire, QStringLiteral("王裁判"));
    QList<QJsonObject> logged;
    connect(&again, &MatchSession::resultLogged, this,
            [&logged](const QJsonObject &e) { logged.append(e); });
    play(again, times(21, 'a') + QStringLiteral("j"));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].value(QStringLiteral("umpire")).toString(), QStringLiteral("王裁判"));
    QCOMPARE(logged[0].value(QStringLiteral("serviceJudge")).toString(), QStringLiteral("李发球"));
}

void TestRallies::positions_theLawsExample_undoAndRedoAcrossEach_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("21 points") << 21;
    QTest::newRow("15 points") << 15;
}

void TestRallies::positions_theLawsExample_undoAndRedoAcrossEach()
{
    // A and B (梁伟铿, 王昶) against C and D (阿斯特鲁普, 拉斯穆森); A serves to C. After each step
    // the score, who serves to whom and from which court, as the Laws' example has them; each
    // step undone gives the one before, redone gives it again.
    QFETCH(int, points);
    MatchSession session(writeConfig({QStringLiteral("name1=梁伟铿/王昶"),
                                      QStringLiteral("name2=阿斯特鲁普/拉斯穆森"),
                                      QStringLiteral("Points=%1").arg(points)}));
    auto now = [&session] {
        const BoardState s = session.state();
        return QStringLiteral("%1:%2 %3>%4 %5")
            .arg(s.pointsA)
            .arg(s.pointsB)
            .arg(s.server, s.receiver, s.serviceCourt == QLatin1String("right") ? "R" : "L");
    };
    const QList<std::pair<Command, QString>> steps{
        {Command::APoint, "1:0 A1>B2 L"},     // the serving side wins: A crosses, serves to D
        {Command::BPoint, "1:1 B2>A1 L"},     // a service fault: the serve passes, D on the left
        {Command::BPoint, "1:2 B2>A2 R"},     // D wins on serve, crosses, serves to B
        {Command::APoint, "2:2 A2>B2 R"},     // the receiving side wins: B, on the right, serves
        {Command::FaultB1, "3:2 A2>B1 L"},    // a fault of C's: a rally to A and B
        {Command::ServerA1, "3:2 A1>B1 L"},   // the umpire corrects: A stands in the left court
        {Command::ReceiverB2, "3:2 A1>B2 L"}, // and D receives
    };
    QCOMPARE(now(), QStringLiteral("0:0 A1>B1 R"));
    QString before = now();
    for (const auto &[command, expected] : steps) {
        session.run(command);
        QCOMPARE(now(), expected);
        session.run(Command::Undo);
        QCOMPARE(now(), before);
        session.run(Command::Redo);
        QCOMPARE(now(), expected);
        before = expected;
    }
    // The game to its end; the next game's first server is the winners' first-listed player,
    // and the pair may choose the other.
    while (session.state().phase == QLatin1String("playing"))
        session.run(Command::APoint);
    session.run(Command::NextGame);
    QCOMPARE(now(), QStringLiteral("0:0 A1>B1 R"));
    session.run(Command::ServerA2);
    QCOMPARE(now(), QStringLiteral("0:0 A2>B1 R"));
    session.run(Command::ReceiverB2);
    QCOMPARE(now(), QStringLiteral("0:0 A2>B2 R"));
    QCOMPARE(session.state().rightA, QStringLiteral("A2"));
    session.run(Command::Undo);
    QCOMPARE(now(), QStringLiteral("0:0 A2>B1 R"));
    // The choice at the start is no correction; the one during game 1 is marked for the sheet.
    int marked = 0;
    for (const Match::Note &n : session.match().notes)
        marked += n.kind == Match::Note::Positions ? 1 : 0;
    QCOMPARE(marked, 2);
    // Each rally's server as recorded, corrections included, for the sheet.
    const QList<MatchResult::GameRallies> games = MatchResult::ralliesOf(session.match());
    QVERIFY(games.first().servers.startsWith(QStringLiteral("A1A1B2B2A2A1")));
}

void TestRallies::positions_minusOne_theyStandAsForThatRally_data()
{
    // A -1 of the game's last rally corrects a miscount: the score, the serve and the pairs go
    // back to where they stood for that rally. An older rally taken back moves nobody.
    QTest::addColumn<QList<Command>>("commands");
    QTest::addColumn<QString>("then");
    QTest::newRow("A wins on serve, taken back: A1 in the right court again")
        << QList<Command>{Command::APoint, Command::ATakeBack} << "0:0 A1>B1 R";
    QTest::newRow("twice on serve, the second taken back")
        << QList<Command>{Command::APoint, Command::APoint, Command::ATakeBack} << "1:0 A1>B2 L";
    QTest::newRow("B wins receiving, taken back: the serve back with A")
        << QList<Command>{Command::APoint, Command::BPoint, Command::BTakeBack} << "1:0 A1>B2 L";
    QTest::newRow("a slip for A taken back: B2 serves on from the right")
        << QList<Command>{Command::BPoint, Command::APoint, Command::ATakeBack, Command::BPoint}
        << "0:2 B2>A1 R";
    QTest::newRow("an older rally taken back: nobody moves")
        << QList<Command>{Command::APoint, Command::BPoint, Command::ATakeBack} << "0:1 B2>A1 L";
}

void TestRallies::positions_minusOne_theyStandAsForThatRally()
{
    QFETCH(QList<Command>, commands);
    QFETCH(QString, then);
    MatchSession session(writeConfig(
        {QStringLiteral("name1=梁伟铿/王昶"), QStringLiteral("name2=阿斯特鲁普/拉斯穆森")}));
    for (Command c : commands)
        session.run(c);
    const BoardState s = session.state();
    QCOMPARE(QStringLiteral("%1:%2 %3>%4 %5")
                 .arg(s.pointsA)
                 .arg(s.pointsB)
                 .arg(s.server, s.receiver, s.serviceCourt == QLatin1String("right") ? "R" : "L"),
             then);
}

QTEST_MAIN(TestRallies)
#include "tst_rallies.moc"
