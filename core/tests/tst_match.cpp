/*
 * Checks the scoring rules of a match to 21 or 15 points: when a point counts, when a game can be
 * recorded, who has won, and what survives a save and load. Many tests set a score directly in a
 * Match, call a method and compare the fields it leaves; others play points or command strings
 * from 0 : 0. A finished game takes one path: the points stand in S_A and S_B, then recordGame
 * copies them to scores[side][game], clears them, moves cur_Game on and recounts BJ_A and BJ_B.
 * Sides and games count from 1 in scores.
 */
#include "core/configini.h"
#include "core/match.h"
#include "core/matchfile.h"

#include <QTemporaryDir>
#include <QTest>

using Side = Match::Side;
using Result = Match::AddResult;
// QTest data columns hold values as meta types, so both enums are declared here, at global scope
// and ahead of the first addColumn that uses them.
Q_DECLARE_METATYPE(Match::Side)
Q_DECLARE_METATYPE(Match::AddResult)

namespace {

// Sets the points directly instead of playing them, so 29 : 29 takes no 58 rallies. Everything
// else keeps its default: game 1, no games won, the 21-point format.
Match at(int a, int b)
{
    Match m;
    m.S_A = a;
    m.S_B = b;
    return m;
}

} // namespace

// QTest pairs a slot with the one of the same name plus _data by name alone, and runs the test
// once for every row the latter adds. Rename both together, or the test loses its rows.
class TestMatch : public QObject
{
    Q_OBJECT

private slots:
    void end_onlyWhenTheLawsAllowIt_data();
    void end_onlyWhenTheLawsAllowIt();
    void addPoint_data();
    void addPoint();
    void recordGame_data();
    void recordGame();
    void countGames_data();
    void countGames();
    void removePoint_atZero_doesNothing();
    void removePoint_afterGameWon_reopensPlay();
    void twoGamesToA_decidesMatch_refusesEverything();
    void recordGame_movesToNextGame();
    void recordGame_neverPastLastSlot();
    void setCurrentGame_clampsIntoMatch_data();
    void setCurrentGame_clampsIntoMatch();
    void saveLoad_roundTrip_negativePointsReadAsZero();
    void reset_clearsEverything();
    void fifteen_recordGame_data();
    void fifteen_recordGame();
    void fifteen_bestOfThree_decided();
    void matchPoints_savedOnlyOnceFifteenWasPlayed();
    void load_unreachablePoints_leaveAGameToPlay_data();
    void load_unreachablePoints_leaveAGameToPlay();
    void rules_commandSequences_data();
    void rules_commandSequences();
};

// Columns are the score before, the side that scores, the answer, and the score after. A game is
// over at 21 with two clear, or at 30 whatever the lead; a refused point must leave the score as
// it was, so those rows repeat a and b in a2 and b2.
void TestMatch::addPoint_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<Side>("side");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("a2");
    QTest::addColumn<int>("b2");

    QTest::newRow("0:0 A") << 0 << 0 << Side::A << Result::Added << 1 << 0;
    QTest::newRow("20:20 play goes on") << 20 << 20 << Side::B << Result::Added << 20 << 21;
    QTest::newRow("21:20 one lead is not enough")
        << 21 << 20 << Side::A << Result::Added << 22 << 20;
    QTest::newRow("22:20 game over") << 22 << 20 << Side::B << Result::Refused << 22 << 20;
    QTest::newRow("21:19 game over") << 21 << 19 << Side::A << Result::Refused << 21 << 19;
    QTest::newRow("19:21 game over for A too")
        << 19 << 21 << Side::A << Result::Refused << 19 << 21;
    QTest::newRow("29:29 next point wins") << 29 << 29 << Side::A << Result::Added << 30 << 29;
    QTest::newRow("30:29 capped") << 30 << 29 << Side::B << Result::Refused << 30 << 29;
    QTest::newRow("29:30 capped") << 29 << 30 << Side::A << Result::Refused << 29 << 30;
    // TechPause still counts the point: 10:10 becomes 11:10. The pause belongs to the first side
    // to reach 11, which is why levelling at 11:11 or going on to 12 gives plain Added.
    QTest::newRow("10:10 A to 11 first pauses")
        << 10 << 10 << Side::A << Result::TechPause << 11 << 10;
    QTest::newRow("3:10 B to 11 first pauses")
        << 3 << 10 << Side::B << Result::TechPause << 3 << 11;
    QTest::newRow("10:11 A levels at 11, no pause")
        << 10 << 11 << Side::A << Result::Added << 11 << 11;
    QTest::newRow("11:10 A to 12, no pause") << 11 << 10 << Side::A << Result::Added << 12 << 10;
}

void TestMatch::addPoint()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(Side, side);
    QFETCH(Result, result);
    Match m = at(a, b);
    // The call comes before the QTEST lines, which compare the fields it changed with the named
    // columns of the current row.
    QCOMPARE(m.addPoint(side), result);
    QTEST(m.S_A, "a2");
    QTEST(m.S_B, "b2");
}

// Scores around both ways to win: 21:20 lacks the second clear point while 22:20 has it, and 29:28
// is still open while 30:29 ends at the cap.
void TestMatch::recordGame_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("recorded");

    QTest::newRow("0:0") << 0 << 0 << false;
    QTest::newRow("20:18") << 20 << 18 << false;
    QTest::newRow("21:19") << 21 << 19 << true;
    QTest::newRow("21:20") << 21 << 20 << false;
    QTest::newRow("22:20") << 22 << 20 << true;
    QTest::newRow("29:28") << 29 << 28 << false;
    QTest::newRow("30:29") << 30 << 29 << true;
    QTest::newRow("29:30") << 29 << 30 << true;
    QTest::newRow("5:21") << 5 << 21 << true;
}

void TestMatch::recordGame()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, recorded);
    Match m = at(a, b);
    QCOMPARE(m.recordGame(), recorded);
    // A refusal must leave no trace: cur_Game stays 1 and slot 1 stays empty. When recorded, A's
    // points go to scores[1][1] and B's to scores[2][1].
    QCOMPARE(m.cur_Game, recorded ? 2 : 1);
    QCOMPARE(m.scores[1][1], recorded ? a : 0);
    QCOMPARE(m.scores[2][1], recorded ? b : 0);
}

void TestMatch::countGames_data()
{
    QTest::addColumn<QList<int>>("games"); // a, b pairs for games 1, 2, …
    QTest::addColumn<int>("bjA");
    QTest::addColumn<int>("bjB");

    QTest::newRow("none") << QList<int>{} << 0 << 0;
    QTest::newRow("21:17") << QList<int>{21, 17} << 1 << 0;
    QTest::newRow("29:30 counts for B") << QList<int>{29, 30} << 0 << 1;
    QTest::newRow("30:29 counts for A") << QList<int>{30, 29} << 1 << 0;
    QTest::newRow("21:20 unfinished") << QList<int>{21, 20} << 0 << 0;
    // 15:21 goes to B, 21:10 and 23:21 to A, hence 2 : 1.
    QTest::newRow("three games") << QList<int>{15, 21, 21, 10, 23, 21} << 2 << 1;
    // Twelve zeros fill games 1 to 6, so the pair 3, 21 lands in slot 7. Empty slots count for
    // nobody and do not end the count.
    QTest::newRow("game 7 slot counts")
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 21} << 0 << 1;
}

void TestMatch::countGames()
{
    QFETCH(QList<int>, games);
    Match m;
    // Pair i, i + 1 belongs to game i / 2 + 1: i = 0 fills slot 1, i = 12 fills slot 7. The bound
    // i + 1 keeps the second read inside the list.
    for (int i = 0; i + 1 < games.size(); i += 2) {
        m.scores[1][i / 2 + 1] = games[i];
        m.scores[2][i / 2 + 1] = games[i + 1];
    }
    m.CountGames();
    QTEST(m.BJ_A, "bjA");
    QTEST(m.BJ_B, "bjB");
}

// Points have a floor of 0. At the floor removePoint answers false, and side B's count of 3 can
// still go down to 2.
void TestMatch::removePoint_atZero_doesNothing()
{
    Match m = at(0, 3);
    QVERIFY(!m.removePoint(Side::A));
    QCOMPARE(m.S_A, 0);
    QVERIFY(m.removePoint(Side::B));
    QCOMPARE(m.S_B, 2);
}

// Whether play has stopped follows from the current points: 21:19 stops it, 20:19 opens it again,
// and B can then level at 20:20.
void TestMatch::removePoint_afterGameWon_reopensPlay()
{
    Match m = at(21, 19);
    QVERIFY(m.PlayStopped());
    QVERIFY(m.removePoint(Side::A));
    QVERIFY(!m.PlayStopped());
    QCOMPARE(m.addPoint(Side::B), Result::Added);
    QCOMPARE(m.S_B, 20);
}

void TestMatch::twoGamesToA_decidesMatch_refusesEverything()
{
    Match m = at(21, 5);
    QVERIFY(m.recordGame()); // recounts the games won itself
    QCOMPARE(m.BJ_A, 1);
    QVERIFY(!m.matchDecided());
    // recordGame has cleared the points, so the second game is set by hand as well.
    m.S_A = 21;
    m.S_B = 19;
    QVERIFY(m.recordGame());
    QCOMPARE(m.BJ_A, 2);
    QVERIFY(m.matchDecided());
    // The points are 0:0 again here, so play is stopped by the two games won and not by the score.
    QVERIFY(m.PlayStopped());
    QCOMPARE(m.addPoint(Side::B), Result::Refused);
    QVERIFY(!m.recordGame());
    QCOMPARE(m.cur_Game, 3);
}

void TestMatch::recordGame_movesToNextGame()
{
    Match m = at(21, 17);
    QVERIFY(m.recordGame());
    QCOMPARE(m.S_A, 0);
    QCOMPARE(m.S_B, 0);
    QCOMPARE(m.cur_Game, 2);
}

void TestMatch::recordGame_neverPastLastSlot()
{
    Match m = at(21, 0);
    // Written to the field directly, because setCurrentGame would hold the value to 4.
    m.cur_Game = Match::kSlots;
    QVERIFY(m.recordGame());
    QCOMPARE(m.scores[1][Match::kSlots], 21);
    // 21:0 is again a complete game and A has won only one, so what is left to refuse on is
    // cur_Game, now past the last slot. Recording here would write outside the slots.
    m.S_A = 21;
    QVERIFY(!m.recordGame());
    QCOMPARE(m.cur_Game, Match::kSlots + 1);
}

// The valid range is 1 to 4. A best of three has at most three games, and recording the third
// moves cur_Game on to 4, so 4 is a legitimate stored value and 5 is not.
void TestMatch::setCurrentGame_clampsIntoMatch_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("4, after the deciding game") << 4 << 4;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("5") << 5 << 4;
    QTest::newRow("int max") << 2147483647 << 4;
}

void TestMatch::setCurrentGame_clampsIntoMatch()
{
    QFETCH(int, stored);
    Match m;
    m.setCurrentGame(stored);
    QTEST(m.cur_Game, "expected");
}

// Besides the round trip, pins the order of the keys in the section: current game, points, then
// the games in pairs. Negative numbers are written past MatchFile to stand for a file edited by
// hand.
void TestMatch::saveLoad_roundTrip_negativePointsReadAsZero()
{
    QTemporaryDir dir;
    ConfigIni ini(dir.filePath(QStringLiteral("config.ini")));
    Match m;
    m.cur_Game = 3;
    m.scores[1][1] = 21;
    m.scores[2][1] = 17;
    m.scores[1][2] = 28;
    m.scores[2][2] = 30;
    MatchFile::save(m, ini);
    QCOMPARE(ini.keys(QStringLiteral("SYS")).mid(0, 5),
             (QStringList{"cur_Game", "Score1", "Score2", "Score_Game1A", "Score_Game1B"}));
    // The last key is the seventh game's, so a 21-point match has added no Match_Points after it.
    QCOMPARE(ini.keys(QStringLiteral("SYS")).last(), QStringLiteral("Score_Game7B"));
    ini.writeInteger(QStringLiteral("SYS"), QStringLiteral("Score_Game3B"), -4);
    ini.writeInteger(QStringLiteral("SYS"), QStringLiteral("Score1"), -1);

    Match loaded;
    MatchFile::load(loaded, ini);
    loaded.CountGames();
    QCOMPARE(loaded.scores[1][2], 28);
    QCOMPARE(loaded.scores[2][2], 30);
    QCOMPARE(loaded.scores[2][3], 0);
    QCOMPARE(loaded.S_A, 0);
    // 21:17 counts for A and 28:30 for B. The -4 in game 3 is read as 0, which leaves that game
    // unplayed.
    QCOMPARE(loaded.BJ_A, 1);
    QCOMPARE(loaded.BJ_B, 1);
}

void TestMatch::reset_clearsEverything()
{
    Match m = at(5, 7);
    m.cur_Game = 3;
    m.scores[1][1] = 21;
    m.BJ_A = 1;
    m.reset();
    // The current game goes back to 1, not 0, since game slots are numbered from 1.
    QCOMPARE(m.cur_Game, 1);
    QCOMPARE(m.S_A + m.S_B + m.BJ_A + m.BJ_B, 0);
    QCOMPARE(m.scores[1][1], 0);
}

// The 15-point format: 15 with two clear, 21 at the cap, the interval at 8.
void TestMatch::fifteen_recordGame_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<Side>("side"); // who scores next
    QTest::addColumn<Result>("result");
    QTest::addColumn<bool>("won"); // the game is over after that point
    QTest::newRow("14:13 -> 15:13 won") << 14 << 13 << Side::A << Result::Added << true;
    QTest::newRow("14:14 -> 15:14 open") << 14 << 14 << Side::A << Result::Added << false;
    QTest::newRow("15:14 -> 16:14 won") << 15 << 14 << Side::A << Result::Added << true;
    QTest::newRow("20:20 -> 21:20 won at the cap") << 20 << 20 << Side::A << Result::Added << true;
    // The won column describes the state after the attempt, not the effect of the point: the point
    // is refused, yet the game is over, so it is true.
    QTest::newRow("21:20 refused, 22 never reached")
        << 21 << 20 << Side::A << Result::Refused << true;
    QTest::newRow("15:13 refused") << 15 << 13 << Side::B << Result::Refused << true;
    QTest::newRow("7:3 -> 8:3 interval") << 7 << 3 << Side::A << Result::TechPause << false;
    QTest::newRow("7:8 -> 8:8 no interval") << 7 << 8 << Side::A << Result::Added << false;
    QTest::newRow("10:7 -> 11:7 no pause at 11") << 10 << 7 << Side::A << Result::Added << false;
    QTest::newRow("8:7 -> 8:8 no interval") << 8 << 7 << Side::B << Result::Added << false;
}

void TestMatch::fifteen_recordGame()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(Side, side);
    QFETCH(bool, won);
    Match m = at(a, b);
    // Must be set before the point is added, as the default format would judge 15:13 to be an open
    // game.
    m.format = Match::kFormat15;
    QTEST(m.addPoint(side), "result");
    QCOMPARE(m.gameComplete(), won);
    // Recorded last, because success clears the points that gameComplete looks at. Both must
    // agree: a game can be recorded exactly when it is complete.
    QCOMPARE(m.recordGame(), won);
}

void TestMatch::fifteen_bestOfThree_decided()
{
    Match m = at(15, 13);
    m.format = Match::kFormat15;
    QVERIFY(m.recordGame());
    // Game 2 ends 20:21, one point clear, which is enough only because 21 is this format's cap.
    m.S_B = 21;
    m.S_A = 20;
    QVERIFY(m.recordGame()); // 20 : 21 at the cap
    QCOMPARE(m.BJ_A, 1);
    QCOMPARE(m.BJ_B, 1);
    QVERIFY(m.isDecidingGame());
    m.S_A = 15;
    m.S_B = 3;
    QVERIFY(m.recordGame());
    QVERIFY(m.matchDecided());
    // The points were cleared by recordGame, so the refusal comes from the decided match, 2 : 1 in
    // games.
    QCOMPARE(m.addPoint(Side::A), Result::Refused);
}

// Match_Points appears in the section only when a 15-point match is saved. From then on it is kept
// up to date, so a later 21-point match overwrites the 15 instead of leaving it to mislead the
// next load.
void TestMatch::matchPoints_savedOnlyOnceFifteenWasPlayed()
{
    // The text is handed to the constructor, so the test needs no file on disk.
    ConfigIni ini(QStringLiteral("unused.ini"), QByteArray("[SYS]\n"));
    Match m = at(21, 3);
    QVERIFY(m.recordGame());
    MatchFile::save(m, ini);
    QVERIFY(!ini.keys(QStringLiteral("SYS")).contains(QStringLiteral("Match_Points")));
    m.reset();
    m.format = Match::kFormat15;
    MatchFile::save(m, ini);
    QCOMPARE(ini.keys(QStringLiteral("SYS")).last(), QStringLiteral("Match_Points"));
    QCOMPARE(ini.readInteger(QStringLiteral("SYS"), QStringLiteral("Match_Points"), 0), 15);
    m.format = Match::kFormat21;
    MatchFile::save(m, ini); // once written, it follows the match
    QCOMPARE(ini.readInteger(QStringLiteral("SYS"), QStringLiteral("Match_Points"), 0), 21);

    // A restart in the middle of a 15-point match counts its games by the 15-point rules.
    const ConfigIni saved(QStringLiteral("unused.ini"),
                          QByteArray("[SYS]\ncur_Game=2\nScore_Game1A=15\nScore_Game1B=10\n"
                                     "Match_Points=15\n"));
    Match again;
    MatchFile::load(again, saved);
    QCOMPARE(again.format, Match::kFormat15);
    // 15:10 is a won game only by the 15-point rules; by the 21-point rules it is unfinished and
    // the count would be 0. The format therefore has to be known before load counts the games.
    QCOMPARE(again.BJ_A, 1);
}

// Scores that no play can reach are brought back to ones that can go on. 40:3 is held to the cap
// and becomes 30:3, a finished game. With both sides at 30 or more neither could have won, so
// 31:30 becomes 29:29 and the next rally decides.
void TestMatch::load_unreachablePoints_leaveAGameToPlay_data()
{
    QTest::addColumn<int>("savedA");
    QTest::addColumn<int>("savedB");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("finished"); // recordable at once; otherwise a rally can be added
    QTest::newRow("31 : 30") << 31 << 30 << 29 << 29 << false;
    QTest::newRow("31 : 31") << 31 << 31 << 29 << 29 << false;
    QTest::newRow("30 : 30") << 30 << 30 << 29 << 29 << false;
    QTest::newRow("40 : 3") << 40 << 3 << 30 << 3 << true;
    QTest::newRow("30 : 29") << 30 << 29 << 30 << 29 << true;
    QTest::newRow("29 : 29") << 29 << 29 << 29 << 29 << false;
    QTest::newRow("12 : 7") << 12 << 7 << 12 << 7 << false;
}

void TestMatch::load_unreachablePoints_leaveAGameToPlay()
{
    QFETCH(int, savedA);
    QFETCH(int, savedB);
    const ConfigIni ini(QStringLiteral("unused.ini"),
                        QStringLiteral("[SYS]\nScore1=%1\nScore2=%2\nScore_Game1A=21\n"
                                       "Score_Game1B=4\n")
                            .arg(savedA)
                            .arg(savedB)
                            .toLatin1());
    Match m;
    MatchFile::load(m, ini);
    QTEST(m.S_A, "a");
    QTEST(m.S_B, "b");
    QCOMPARE(m.BJ_A, 1); // load recounts
    QFETCH(bool, finished);
    QCOMPARE(m.gameComplete(), finished);
    // Plays B to the end of the game: 29:29 takes one rally, 12:7 takes fourteen to reach 12:21. A
    // refused point fails the QVERIFY, which returns from the test, so the loop cannot spin.
    while (!m.gameComplete())
        QVERIFY(m.addPoint(Side::B) != Result::Refused);
    QVERIFY(m.recordGame());
}

// A match driven by a line of commands, one letter each:
//   a / b   a rally won by side A / B      f   the serve to the other side
//   j       record the game                1 / 2  the alternation rule, first server side 1 / 2
//   5 / 0   the settings name 15 / 21 points
// and what it leaves: points, games, the serve, the format, and what the rules said last.
void TestMatch::rules_commandSequences_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("expected"); // "S_A:S_B games BJ_A:BJ_B serve A|B format N"
    QTest::addColumn<bool>("restAfterRecord");
    QTest::addColumn<bool>("changeEnds");
    // Twenty-one rallies in a row make a 21:0 game, ready for "j" to record.
    const QString a21 = QString(21, QLatin1Char('a'));
    const QString b21 = QString(21, QLatin1Char('b'));
    QTest::newRow("the rally winner serves") << "1ab"
                                             << "1:1 games 0:0 serve B format 21" << true << false;
    QTest::newRow("no serve change once play stopped")
        << a21 + "f"
        << "21:0 games 0:0 serve A format 21" << true << false;
    QTest::newRow("the serve moves while play goes on")
        << "af"
        << "1:0 games 0:0 serve B format 21" << true << false;
    QTest::newRow("alternation: side 2 first, game 1")
        << "2"
        << "0:0 games 0:0 serve B format 21" << true << false;
    // The alternation rule passes the first serve to the other side with each game: side 1 served
    // first in game 1, so B does in game 2.
    QTest::newRow("alternation: side 1 first, game 2")
        << a21 + "j1"
        << "0:0 games 1:0 serve B format 21" << true << false;
    QTest::newRow("format: at 0 : 0 at once") << "5"
                                              << "0:0 games 0:0 serve A format 15" << true << false;
    QTest::newRow("format: not under play") << "ab5"
                                            << "1:1 games 0:0 serve B format 21" << true << false;
    // The points are 0:0 here too, but a game has been recorded. Changing the format now would
    // have that game counted by other rules.
    QTest::newRow("format: not after a recorded game")
        << a21 + "j5"
        << "0:0 games 1:0 serve A format 21" << true << false;
    // One game each makes the third the deciding one, and the eleventh point brings its interval.
    // The next row reaches 11 as well, but at 1 : 0, so the ends stay.
    QTest::newRow("the deciding game's interval changes ends")
        << a21 + "j" + b21 + "j" + QString(11, QLatin1Char('a'))
        << "11:0 games 1:1 serve A format 21" << true << true;
    QTest::newRow("game 2 at 1 : 0: no change of ends")
        << a21 + "j" + QString(11, QLatin1Char('b')) << "0:11 games 1:0 serve B format 21" << true
        << false;
    QTest::newRow("no rest after the deciding game")
        << a21 + "j" + a21 + "j"
        << "0:0 games 2:0 serve A format 21" << false << false;
}

// The answers of the commands are ignored on purpose: a refused one shows as a state that did not
// change. A letter without a case does nothing.
void TestMatch::rules_commandSequences()
{
    QFETCH(QString, commands);
    QFETCH(QString, expected);
    QFETCH(bool, restAfterRecord);
    QFETCH(bool, changeEnds);
    Match m;
    for (const QChar c : commands) {
        switch (c.toLatin1()) {
        case 'a':
            m.addPoint(Match::Side::A);
            break;
        case 'b':
            m.addPoint(Match::Side::B);
            break;
        case 'f':
            m.toggleServe();
            break;
        case 'j':
            m.recordGame();
            break;
        case '1':
            m.placeServe(true);
            break;
        case '2':
            m.placeServe(false);
            break;
        case '5':
            m.takeFormat(15);
            break;
        case '0':
            m.takeFormat(21);
            break;
        }
    }
    // One string for the whole state, so a failing row prints everything at once and not just the
    // first field that differs.
    QCOMPARE(QStringLiteral("%1:%2 games %3:%4 serve %5 format %6")
                 .arg(m.S_A)
                 .arg(m.S_B)
                 .arg(m.BJ_A)
                 .arg(m.BJ_B)
                 .arg(m.serveA ? QLatin1Char('A') : QLatin1Char('B'))
                 .arg(m.format.Game_Points),
             expected);
    QCOMPARE(m.restAfterRecord(), restAfterRecord);
    QCOMPARE(m.changeEndsAtInterval(), changeEnds);
}

// A walkover or a match not played is accepted only before the first point. A retirement is
// accepted at any score, and the points already played are kept as a game.
void TestMatch::end_onlyWhenTheLawsAllowIt_data()
{
    // Points played first (A's), then an ending: taken or refused, and the games then.
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("how"); // Match::Ending
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("games");
    // The endings travel as int, since Match::Ending has no meta type declared here; the test
    // casts them back.
    const int walkover = int(Match::Ending::Walkover);
    const int noMatch = int(Match::Ending::NoMatch);
    const int retired = int(Match::Ending::Retired);
    QTest::newRow("a walkover before the first point") << 0 << walkover << true << "";
    QTest::newRow("a walkover after a point: refused") << 1 << walkover << false << "";
    QTest::newRow("not played, after a point: refused") << 1 << noMatch << false << "";
    QTest::newRow("retired after points: the game kept") << 5 << retired << true << "5-0";
    QTest::newRow("retired before the first point: no game to keep") << 0 << retired << true << "";
}

void TestMatch::end_onlyWhenTheLawsAllowIt()
{
    QFETCH(int, points);
    QFETCH(int, how);
    QFETCH(bool, taken);
    Match m;
    for (int p = 0; p < points; ++p)
        m.addPoint(Match::Side::A);
    QCOMPARE(m.end(Match::Ending(how), Match::Side::B), taken);
    QCOMPARE(m.matchDecided(), taken);
    QStringList games;
    // Lists the games behind cur_Game. After a retirement at 5:0 the unfinished game is among
    // them, as "5-0"; at 0:0 nothing is stored and the text stays empty.
    for (int g = 1; g < m.cur_Game; ++g)
        games << QStringLiteral("%1-%2").arg(m.scores[1][g]).arg(m.scores[2][g]);
    QTEST(games.join(u' '), "games");
    if (!taken)
        QCOMPARE(m.S_A, points); // refused: nothing changed
    else
        QVERIFY(!m.end(Match::Ending::Retired, Match::Side::A)); // decided: no second ending
}

// Starts a QCoreApplication only, so the tests run without a display. The .moc include is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMatch)
#include "tst_match.moc"
