/*
 * Drives the board's window through a fixture and checks what an umpire and the audience would
 * see, and what ends up on disk. A test writes config text with open() or openShown(), triggers
 * actions by object name or runs commands on the session, and then reads labels, shapes and
 * geometry back by name. What was saved is judged by reading the file again with reread(), not by
 * asking the running board. Tests of layout and of the banner use openShown(), because geometry
 * and isVisible() mean something only in a shown window.
 */
#include "boardfixture.h"
#include "windows/widgets/percentgrid.h"

#include <QDir>

#include <QScreen>

namespace {

const QString SYS = QStringLiteral("SYS");
// The fill of the winner's cell in the bottom table. Its green is 128 of 255, so it is not equal
// to Qt::green, which a later test expects of the serve light.
const QColor kGreen = QColor::fromRgba(0xFF008000);
// Stands for two things below: the fill of the loser's cell, and the line colour used when the
// configured one cannot be read.
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test: it runs first and fills the rows its namesake fetches, so the two names must stay in step.
class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each data row, so a row never goes on with
    // the fixture of the row before.
    void init() { b = BoardFixture(); }

    void firstStart_defaults_noFileCreated();
    void load_recordedGame_drawsBottomTable();
    void load_outOfRangeValues_broughtIntoMatch();
    void serve_followsAlternationRule_data();
    void serve_followsAlternationRule();
    void point_rewritesOnlyItsLabel_movesServe();
    void techPause_atElevenFirst();
    void record_savesAndRedraws_startsRest();
    void record_decidingGame_noRest();
    void reset_clearsBoardAndFile();
    void rows_shareHeightExactly();
    void rows_percent4Zero_hidesBottomTableAndLine();
    void failedSave_showsNotice_untilASaveSucceeds();
    void failedResultsLog_showsNotice_untilTheResultIsWritten();
    void bottomColumns_followNameLengths_data();
    void bottomColumns_followNameLengths();
    void settings_appliedToBoard();
    void hostileFile_boardStillUsable();
    void banner_verdictOrCard_overTheCells_data();
    void banner_verdictOrCard_overTheCells();
    void banner_card_leavesAfterItsTime_orWithItsUndo();

private:
    BoardFixture b;
};

// No config text is given, so what is read here are the built-in defaults. The closing check that
// no file exists holds only while opening a board saves nothing.
void TestBoard::firstStart_defaults_noFileCreated()
{
    b.open();
    QCOMPARE(b.text("p1"), QStringLiteral("选手1"));
    QCOMPARE(b.text("p2"), QStringLiteral("选手2"));
    QCOMPARE(b.text("term1"), QStringLiteral("参赛队1"));
    QCOMPARE(b.text("lbl_MatchName"), QStringLiteral("比赛名称"));
    QCOMPARE(b.text("P11"), QStringLiteral("选手1"));
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("j2"), QStringLiteral("0"));
    QCOMPARE(b.text("J11"), QStringLiteral("0"));
    QCOMPARE(b.window->session()->match().cur_Game, 1);
    // One arg() replaces both %1, so g = 3 gives A33 and B33. These are the cells' backgrounds;
    // their texts are A3 and B3.
    for (int g = 1; g <= 7; ++g) {
        QVERIFY(!b.shown(QStringLiteral("A%1%1").arg(g)));
        QVERIFY(!b.shown(QStringLiteral("B%1%1").arg(g)));
    }
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));
    QVERIFY(!b.shown("T1"));
    QVERIFY(!b.shown("btn_NextJu"));
    QVERIFY(!QFile::exists(b.path()));
}

// One recorded game of 21 : 15 must yield everything derived from it: the texts, the winner's
// green, and the games won, 1 : 0, in both places that show them.
void TestBoard::load_recordedGame_drawsBottomTable()
{
    b.open("[SYS]\ncur_Game=2\nScore_Game1A=21\nScore_Game1B=15\n");
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("B1"), QStringLiteral("15"));
    QVERIFY(b.shown("A11"));
    QVERIFY(b.shown("B11"));
    QVERIFY(!b.shown("A22"));
    QCOMPARE(b.get<RectShape>("A11")->fill(), kGreen);
    QCOMPARE(b.get<RectShape>("B11")->fill(), kWhite);
    QCOMPARE(b.text("j1"), QStringLiteral("1"));
    QCOMPARE(b.text("J11"), QStringLiteral("1"));
    QCOMPARE(b.text("j2"), QStringLiteral("0"));
    QCOMPARE(b.text("j22"), QStringLiteral("0"));
}

// Values are moved to the nearest allowed one, not replaced by a default: game -3 becomes 1, game
// 99 becomes 4 and a score of -2 becomes 0. The valid 7 beside them stays.
void TestBoard::load_outOfRangeValues_broughtIntoMatch()
{
    b.open("[SYS]\ncur_Game=-3\nScore1=-2\nScore2=7\nScore_Game1A=-21\n");
    QCOMPARE(b.window->session()->match().cur_Game, 1);
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("s2"), QStringLiteral("7"));
    b.open("[SYS]\ncur_Game=99\n");
    QCOMPARE(b.window->session()->match().cur_Game, 4);
}

// With fqqat1 at its default, side 1 serves first in game 1 and side 2 in game 2; fqqat1=0 turns
// that round, so odd games start with side 2. The rows also vary the case of section and key,
// which must make no difference.
void TestBoard::serve_followsAlternationRule_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("light1");
    QTest::newRow("default, game 1") << QByteArray("[SYS]\n") << true;
    QTest::newRow("default, game 2") << QByteArray("[SYS]\ncur_Game=2\n") << false;
    QTest::newRow("side 2 first, game 1") << QByteArray("[sys]\nFQQAT1=0\n") << false;
    QTest::newRow("side 2 first, game 2") << QByteArray("[SYS]\nfqqat1=0\ncur_Game=2\n") << true;
    QTest::newRow("side 2 first, game 3") << QByteArray("[SYS]\nfqqat1=0\ncur_Game=3\n") << false;
}

void TestBoard::serve_followsAlternationRule()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, light1);
    b.open(ini);
    QCOMPARE(b.shown("Light1"), light1);
    QCOMPARE(b.shown("Light2"), !light1);
}

void TestBoard::point_rewritesOnlyItsLabel_movesServe()
{
    b.open("[SYS]\ncur_Game=2\n"); // side B serves first in game 2
    // A marker no score could produce. If a point for side A redrew the other side's label too,
    // the x would be gone by the check below.
    b.label("s2")->setText(QStringLiteral("x"));
    b.trigger("Act_A_inc", 3);
    QCOMPARE(b.text("s1"), QStringLiteral("3"));
    QCOMPARE(b.text("s2"), QStringLiteral("x"));
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));
    // Now the marker must go: side B's first point writes 1 over it, and the serve moves with the
    // rally.
    b.trigger("Act_B_inc");
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    QVERIFY(!b.shown("Light1"));
    QVERIFY(b.shown("Light2"));
    // Changes the server without a rally, so the lights swap back to side 1.
    b.trigger("Action_fqq");
    QVERIFY(b.shown("Light1"));
    QVERIFY(!b.shown("Light2"));
    // The expected text has CRLF and a blank line after the section although the test wrote bare
    // line feeds. What matters is that no score key has joined cur_Game after 3 : 1.
    QCOMPARE(b.reread().text(),
             QStringLiteral("[SYS]\r\ncur_Game=2\r\n\r\n")); // points are never saved
}

void TestBoard::techPause_atElevenFirst()
{
    b.open();
    b.trigger("Act_B_inc", 10);
    b.trigger("Act_A_inc", 10);
    QVERIFY(!b.countdownShown());
    b.trigger("Act_A_inc");
    QVERIFY(b.countdownShown());
    QCOMPARE(b.countdownLetter(), QStringLiteral("T"));
    // The countdown must be ended here, or the last check would see this one still running and
    // could not tell whether 11 : 11 had started a second.
    b.endCountdown();
    b.trigger("Act_B_inc"); // 11 : 11
    QVERIFY(!b.countdownShown());
}

void TestBoard::record_savesAndRedraws_startsRest()
{
    b.open();
    // Side B's 11th point starts the technical pause, and the points after it still count: the
    // score reaches 21 : 17 with the countdown up.
    b.trigger("Act_B_inc", 17);
    b.trigger("Act_A_inc", 21);
    QCOMPARE(b.text("s1"), QStringLiteral("21"));
    b.trigger("Act_A_dec");
    b.trigger("Action_NextJu"); // 20 : 17 is no finished game
    QVERIFY(!QFile::exists(b.path()));
    b.trigger("Act_A_inc");
    b.endCountdown(); // the technical pause at 11
    b.trigger("Action_NextJu");

    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    QCOMPARE(b.text("A1"), QStringLiteral("21"));
    QCOMPARE(b.text("B1"), QStringLiteral("17"));
    QCOMPARE(b.text("j1"), QStringLiteral("1"));
    QCOMPARE(b.get<RectShape>("A11")->fill(), kGreen);
    QVERIFY(b.shown("A11"));
    QVERIFY(b.countdownShown());
    QCOMPARE(b.countdownLetter(), QStringLiteral("R"));
    // No file sets RestSeconds, so this is the default length of the rest.
    QCOMPARE(b.countdownNumber(), QStringLiteral("120"));
    // A board loaded at game 2 with default settings would light side 2. Recording a game in a
    // running match must not apply that rule.
    QVERIFY(b.shown("Light1")); // still the side that won the last rally

    const ConfigIni saved = b.reread();
    QCOMPARE(saved.readInteger(SYS, "cur_Game", 0), 2);
    QCOMPARE(saved.readInteger(SYS, "Score_Game1A", 0), 21);
    QCOMPARE(saved.readInteger(SYS, "Score_Game1B", 0), 17);
    // The fallback of -1 tells a saved 0 from a key that was never written.
    QCOMPARE(saved.readInteger(SYS, "Score1", -1), 0);
}

// Side A already leads by a game, so 21 : 0 ends the match at 2 : 0. The pause from the 11th point
// is left running on purpose: had a rest begun, the letter would have turned from T to R.
void TestBoard::record_decidingGame_noRest()
{
    b.open("[SYS]\ncur_Game=2\nScore_Game1A=21\nScore_Game1B=3\n");
    b.trigger("Act_A_inc", 21);
    b.trigger("Action_NextJu");
    QCOMPARE(b.text("j1"), QStringLiteral("2"));
    QCOMPARE(b.countdownLetter(), QStringLiteral("T")); // from the 11th point; no rest now
    // The match is decided, so further points must be ignored and no third game may open.
    b.trigger("Act_A_inc");
    b.trigger("Act_B_inc");
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("s2"), QStringLiteral("0"));
    QVERIFY(b.shown("A22"));
    QVERIFY(!b.shown("A33"));
}

void TestBoard::reset_clearsBoardAndFile()
{
    b.open("[SYS]\nfqqat1=0\ncur_Game=3\nScore_Game1A=21\nScore_Game1B=15\n"
           "Score_Game2A=10\nScore_Game2B=21\n");
    b.trigger("Act_A_inc", 4);
    // Called directly, so no question has to be answered first; the results log test goes through
    // Action_reset and does answer one.
    b.window->ResetMatch();
    for (int g = 1; g <= 7; ++g) {
        QVERIFY(b.text(QStringLiteral("A%1").arg(g)).isEmpty());
        QVERIFY(b.text(QStringLiteral("B%1").arg(g)).isEmpty());
        QVERIFY(!b.shown(QStringLiteral("A%1%1").arg(g)));
    }
    QCOMPARE(b.text("s1"), QStringLiteral("0"));
    QCOMPARE(b.text("j1"), QStringLiteral("0"));
    QVERIFY(!b.shown("Light1")); // side 2 serves first
    QVERIFY(b.shown("Light2"));
    const ConfigIni saved = b.reread();
    QCOMPARE(saved.readInteger(SYS, "cur_Game", 0), 1);
    // Reset writes zeros instead of dropping keys: a missing key would come back as -1 here, and
    // as an empty string for the two Pause keys below.
    QCOMPARE(saved.readInteger(SYS, "Score_Game2B", -1), 0);
    QCOMPARE(saved.readString(SYS, "Pause1", {}), QStringLiteral("0"));
    QCOMPARE(saved.readString(SYS, "Pause2", {}), QStringLiteral("0"));
}

void TestBoard::failedSave_showsNotice_untilASaveSucceeds()
{
    QVERIFY(QDir().mkpath(b.path())); // config.ini is a folder: nothing can be written
    b.openShown();
    QVERIFY(!b.shown("lbl_SaveError"));
    b.trigger("Act_A_inc", 21);
    b.endCountdown();
    b.trigger("Action_NextJu");
    QVERIFY(b.shown("lbl_SaveError"));
    const QString notice = b.text("lbl_SaveError");
    QVERIFY2(notice.startsWith(QStringLiteral("未能保存：") + QDir::toNativeSeparators(b.path())),
             qPrintable(notice));
    QVERIFY(notice.size() >
            QStringLiteral("未能保存：").size() + b.path().size() + 1); // the reason
    // It covers neither a score nor a name: it sits below the bottom strip.
    const QRect strip = b.get<QWidget>("g_bottom")->geometry();
    QVERIFY(b.label("lbl_SaveError")->geometry().top() >= strip.bottom());

    QVERIFY(QDir(b.path()).removeRecursively());
    // The game that could not be saved must have stayed in memory. This second save, at 21 : 0 for
    // side B, has to write both games, which is why Score_Game1A is read back as well.
    b.trigger("Act_B_inc", 21);
    b.endCountdown();
    b.trigger("Action_NextJu");
    QVERIFY(!b.shown("lbl_SaveError"));
    const ConfigIni saved = b.reread();
    QCOMPARE(saved.readInteger(SYS, "Score_Game1A", 0), 21);
    QCOMPARE(saved.readInteger(SYS, "Score_Game2B", 0), 21);
}

void TestBoard::failedResultsLog_showsNotice_untilTheResultIsWritten()
{
    // results.jsonl is a folder: the deciding game's result cannot be logged.
    const QString log = b.dir->filePath(QStringLiteral("results.jsonl"));
    QVERIFY(QDir().mkpath(log));
    b.openShown("[SYS]\nRestSeconds=0\n");
    // Two games of 21 : 0 decide the match, and only then is there a result to log. The config
    // file itself can be written here, so the notice must name the log.
    for (int game = 0; game < 2; ++game) {
        b.trigger("Act_A_inc", 21);
        b.trigger("Action_NextJu");
    }
    QVERIFY(b.shown("lbl_SaveError"));
    QVERIFY2(b.text("lbl_SaveError")
                 .startsWith(QStringLiteral("未能保存：") + QDir::toNativeSeparators(log)),
             qPrintable(b.text("lbl_SaveError")));
    // The disk takes it again: the next save writes the result, and the notice goes.
    QVERIFY(QDir(log).removeRecursively());
    // The reset asks first, and its save happens once answer(true) has agreed.
    b.trigger("Action_reset");
    QVERIFY(b.answer(true));
    QVERIFY(!b.shown("lbl_SaveError"));
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // One line exactly: the pending result was neither lost in the reset nor written twice.
    QCOMPARE(written.readAll().count('\n'), 1);
}

void TestBoard::rows_shareHeightExactly()
{
    b.openShown("[SYS]\npercent1=30\npercent2=30\npercent3=60\npercent4=30\n");
    const int total = b.get<QWidget>("G_Main")->height();
    // At 400 pixels a line with a share of 0.5 is about 1.3 pixels high; much lower and the thin
    // lines could round away to nothing.
    QVERIFY(total > 400);
    const QStringList rowWidgets{"term1", "L1", "p1", "L2", "s1", "L3", "g_bottom"};
    // The shares add up to 151.6, the divisor below. With a total of 1000, term1 ends at 197.9,
    // rounded to 198, and L1 at 201.2, rounded to 201, so L1 is 3 pixels high.
    const QList<double> shares{30, 0.5, 30, 0.5, 60, 0.6, 30};
    int sum = 0;
    double share = 0;
    for (int i = 0; i < rowWidgets.size(); ++i) {
        const QRect g = b.get<QWidget>(rowWidgets[i])->geometry();
        // Each edge is the exact share rounded to the nearest pixel: flush, no gaps, no drift.
        QCOMPARE(g.top(), qRound(total * share / 151.6));
        // Advanced between the two checks, so that this row's end is the very figure the next row
        // must start at. The + 1 is there because QRect::bottom() is the last row inside, top +
        // height - 1.
        share += shares[i];
        QCOMPARE(g.bottom() + 1, qRound(total * share / 151.6));
        sum += g.height();
    }
    QCOMPARE(sum, total);
}

// The line above the table has to go with it, and s1 must then reach down to the last pixel of
// G_Main.
void TestBoard::rows_percent4Zero_hidesBottomTableAndLine()
{
    b.openShown("[SYS]\npercent4=0\n");
    QCOMPARE(b.get<QWidget>("g_bottom")->height(), 0);
    QCOMPARE(b.get<QWidget>("L3")->height(), 0);
    QCOMPARE(b.get<QWidget>("s1")->geometry().bottom() + 1, b.get<QWidget>("G_Main")->height());
}

// The rows fit the two names' lengths added up in UTF-16 units: up to 8 the name column gets 14
// percent, above that 22. So 2 + 2 and 4 + 4 stay narrow, and 9 + 2 = 11 is wide.
void TestBoard::bottomColumns_followNameLengths_data()
{
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("name2");
    QTest::addColumn<double>("nameShare");
    QTest::newRow("2 + 2") << "林丹"
                           << "李宁" << 14.0;
    QTest::newRow("exactly 8") << "谌龙谌龙"
                               << "林丹林丹" << 14.0;
    QTest::newRow("9 + 2") << "Christian"
                           << "Li" << 22.0;
    // Three characters of two units each make 6, and the other name's 3 bring the sum to 9.
    // Counted as characters it would be 6, and the column would stay at 14.
    QTest::newRow("beyond the basic plane counts twice") << "𠀀𠀀𠀀"
                                                         << "林丹林" << 22.0;
}

void TestBoard::bottomColumns_followNameLengths()
{
    QFETCH(QString, name1);
    QFETCH(QString, name2);
    QFETCH(double, nameShare);
    // The byte order mark must not hide the section header. If it did, the default names, 3 + 3
    // long, would be used and the 22 percent rows would fail.
    b.openShown("\xEF\xBB\xBF[SYS]\nname1=" + name1.toUtf8() + "\nname2=" + name2.toUtf8() + "\n");
    const double width = b.get<QWidget>("g_bottom")->width();
    // Widths are whole pixels, so the share may be off by one.
    QVERIFY(qAbs(b.get<QWidget>("P11")->width() - width * nameShare / 100) <= 1.0);
    // Columns past the third take no room, while the third stays visible although its game has not
    // been played.
    QCOMPARE(b.get<QWidget>("A44")->width(), 0);
    QVERIFY(!b.shown("J_4"));
    QVERIFY(!b.shown("B77"));
    QVERIFY(b.shown("j_3"));
}

void TestBoard::settings_appliedToBoard()
{
    // Colours are ARGB, as signed decimals or in hex: -16777216 is 0xFF000000, black; -256 is
    // 0xFFFFFF00, yellow; -16711936 is 0xFF00FF00, green.
    b.open("[SYS]\nColor=-16777216\nColor_Font=-1\nColor_Score=0xFFFF0000\nColor_L=abc\n"
           "Color_B_J=-256\nColor_fqq=-16711936\nSize_Score=200\nSize_Bottom=20\n"
           "PauseSeconds=30\nRestSeconds=90\nTerm1=Red\nMatchName=Final\n");
    QCOMPARE(b.window->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(b.label("s1")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(b.label("DecA")->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(b.label("A3")->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(b.label("p1")->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(b.get<RectShape>("r")->stroke(), kWhite); // "abc" falls back to the default
    QCOMPARE(b.get<LineShape>("L_center")->stroke(), kWhite);
    QCOMPARE(b.get<RectShape>("r_score2")->fill(), QColor(Qt::yellow));
    QCOMPARE(b.get<CircleShape>("Light2")->fill(), QColor(Qt::green));
    QCOMPARE(b.label("s2")->font().pixelSize(), 200);
    QCOMPARE(b.label("j_2")->font().pixelSize(), 20);
    QCOMPARE(b.label("lbl_MatchName")->font().pixelSize(), 20);
    QCOMPARE(b.text("term1"), QStringLiteral("Red"));
    QCOMPARE(b.text("lbl_MatchName"), QStringLiteral("Final"));
    // The pause length shows only once a pause runs, hence the 11 points.
    b.trigger("Act_A_inc", 11);
    QCOMPARE(b.countdownNumber(), QStringLiteral("30"));
}

void TestBoard::hostileFile_boardStillUsable()
{
    QByteArray ini = "[SYS]\n";
    // The two ends of a signed 32-bit integer, where one more step or a change of sign overflows,
    // then a small negative and zero. Each value is given to all the keys at once, so the settings
    // are also extreme in combination.
    const QList<QByteArray> values{"2147483647", "-2147483648", "-5", "0"};
    for (const QByteArray &value : values) {
        for (const char *key :
             {"Size_Term", "Size_person", "Size_BJ", "Size_Score", "Size_Bottom", "Size_T",
              "percent1", "percent2", "percent3", "percent4", "PauseSeconds", "RestSeconds",
              "cur_Game", "Score1", "Score2", "Score_Game1A", "Score_Game1B"})
            ini += QByteArray(key) + "=" + value + "\n";
        b.openShown(ini);
        QVERIFY(b.window->isVisible());
        QVERIFY(b.label("s1")->font().pixelSize() >= 1);
        QVERIFY(b.label("s1")->font().pixelSize() <= 2000);
        QCOMPARE(b.shown("Light1"), !b.shown("Light2"));
        QVERIFY(b.window->session()->match().cur_Game >= 1 &&
                b.window->session()->match().cur_Game <= 4);
        // No outcome is checked for these two: the point and the attempt to record must merely be
        // survived.
        b.trigger("Act_A_inc");
        b.trigger("Action_NextJu");
        b.window->grab(); // paints every label at its bounded size
        // Starts the text over, so that the next round holds one value per key and not a pile of
        // duplicates.
        ini = "[SYS]\n";
    }
}

void TestBoard::banner_verdictOrCard_overTheCells_data()
{
    // The banner is what the board shows, the verdict what the state publishes, and they may
    // differ. A warning or a fault has a banner and no verdict; a disqualification shows its card
    // while the state already names the winner.
    QTest::addColumn<int>("pointsA");
    QTest::addColumn<int>("pointsB");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("verdict"); // as the state publishes it
    const QString retired = QStringLiteral("安赛龙 退赛 · 石宇奇 胜");
    const QString walkover = QStringLiteral("石宇奇 弃权 · 安赛龙 胜");
    // The letter in the command is the side that gives up: RetiredB makes name1 the winner,
    // WalkoverA makes name2 the winner.
    QTest::newRow("a retirement at 8 : 5") << 8 << 5 << Command::RetiredB << retired << retired;
    QTest::newRow("a walkover") << 0 << 0 << Command::WalkoverA << walkover << walkover;
    QTest::newRow("no match") << 0 << 0 << Command::NoMatch << QStringLiteral("未赛")
                              << QStringLiteral("未赛");
    QTest::newRow("a warning") << 3 << 2 << Command::WarningA1
                               << QStringLiteral("黄牌 警告 · 石宇奇") << QString();
    QTest::newRow("a fault") << 3 << 2 << Command::FaultB1 << QStringLiteral("红牌 违例 · 安赛龙")
                             << QString();
    QTest::newRow("a disqualification, its card first")
        << 3 << 2 << Command::DisqualifiedB1 << QStringLiteral("黑牌 取消比赛资格 · 安赛龙")
        << QStringLiteral("安赛龙 取消资格 · 石宇奇 胜");
    // In game 2, with game 1 already won by side A, 21 : 5 ends the match. Even so there is no
    // banner and no verdict.
    QTest::newRow("a win on points: the cells say it")
        << 21 << 5 << Command::NextGame << QString() << QString();
}

void TestBoard::banner_verdictOrCard_overTheCells()
{
    QFETCH(int, pointsA);
    QFETCH(int, pointsB);
    QFETCH(Command, command);
    QFETCH(QString, banner);
    QFETCH(QString, verdict);
    // Walkovers and 未赛 come before the first point; the rest in game 2.
    const QByteArray game2 =
        pointsA + pointsB == 0 ? QByteArray() : "cur_Game=2\nScore_Game1A=21\nScore_Game1B=17\n";
    // game2 comes last and has no header of its own, so its keys fall into [SYS] with the others.
    b.openShown("[SYS]\nname1=石宇奇\nname2=安赛龙\nPauseSeconds=0\nRestSeconds=0\n" + game2);
    b.trigger("Act_A_inc", pointsA);
    b.trigger("Act_B_inc", pointsB);
    // Hidden beforehand, so whatever shows next is the command's doing.
    QVERIFY(b.label("lbl_Banner")->isHidden());
    b.window->session()->run(command);
    // A hidden banner counts as an empty text, whatever it still holds, so one comparison covers
    // both its wording and whether it is seen.
    QCOMPARE(b.label("lbl_Banner")->isVisible() ? b.label("lbl_Banner")->text() : QString(),
             banner);
    // The given cells hold what the match says, as ever: the banner lies over them.
    QCOMPARE(b.text("s1"), QString::number(b.window->session()->state().pointsA));
    // Compared with the state and not with the row's points, because recording the game in the
    // last row puts the score back to 0 : 0.
    QCOMPARE(b.text("s2"), QString::number(b.window->session()->state().pointsB));
    QCOMPARE(b.text("p1"), QStringLiteral("石宇奇"));
    if (!banner.isEmpty())
        QVERIFY(b.label("lbl_Banner")->parentWidget()->isAncestorOf(b.label("s1")));
    // Every view reads the verdict from the state.
    QCOMPARE(b.window->session()->state().toJson().value("verdict").toString(), verdict);
}

void TestBoard::banner_card_leavesAfterItsTime_orWithItsUndo()
{
    b.openShown("[SYS]\nname1=石宇奇/王昶\nname2=安赛龙/阿萨尔森\n");
    b.trigger("Act_A_inc", 2);
    Label *banner = b.label("lbl_Banner");
    // Shortens the card's time so the test need not wait for the real one. It must come before the
    // command that shows the card, and the timer must keep this object name, or findChild()
    // returns null.
    b.window->findChild<QTimer *>("cardShown")->setInterval(100);
    // A2 is the second player of side A's pair, the part of name1 after the slash; only that name
    // may appear on the card.
    b.window->session()->run(Command::WarningA2);
    QCOMPARE(banner->text(), QStringLiteral("黄牌 警告 · 王昶"));
    QVERIFY(banner->isVisible());
    b.trigger("Act_B_inc"); // play goes on under it
    QVERIFY(banner->isVisible());
    QCOMPARE(b.text("s2"), QStringLiteral("1"));
    // Keeps the event loop running while it waits, which the timer needs in order to fire.
    QTRY_VERIFY(banner->isHidden());

    b.window->session()->run(Command::FaultB1);
    QVERIFY(banner->isVisible());
    // No events are processed between the card and its undo, so the timer cannot have fired: it is
    // the undo that hides the banner.
    b.window->session()->run(Command::Undo); // given by mistake: gone with its undo
    QVERIFY(banner->isHidden());

    // A retirement undone takes its verdict along.
    b.window->session()->run(Command::RetiredA);
    // A retirement names the whole pair, where a card names one player.
    QCOMPARE(banner->text(), QStringLiteral("石宇奇/王昶 退赛 · 安赛龙/阿萨尔森 胜"));
    b.window->session()->run(Command::Undo);
    QVERIFY(banner->isHidden());
}

// Supplies main(). The include after it brings in the meta-object code for a Q_OBJECT class
// defined in a .cpp file, without which the test would not link.
QTEST_MAIN(TestBoard)
#include "tst_board.moc"
