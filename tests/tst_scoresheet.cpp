// The score sheet's grids as laid out from a result: where each score, each S and R, each mark
// and each box stands.
#include "windows/scoresheet.h"

#include <QTest>

namespace {

MatchResult singles(int format = 21)
{
    MatchResult r;
    r.A.players = {QStringLiteral("石宇奇")};
    r.B.players = {QStringLiteral("安赛龙")};
    r.format = format;
    return r;
}

MatchResult::GameRallies game(const QString &winners, const QString &servers = {})
{
    MatchResult::GameRallies g;
    g.winners = winners;
    g.servers = servers;
    return g;
}

// The cells of one row, in column order: "1:1 2:2 …".
QString row(const SheetLayout::Grid &grid, const QString &who)
{
    QStringList out;
    for (const SheetLayout::Cell &c : grid.cells)
        if (c.row == who)
            out << QStringLiteral("%1:%2").arg(c.column).arg(c.text);
    return out.join(u' ');
}

} // namespace

class TestScoreSheet : public QObject
{
    Q_OBJECT

private slots:
    void grid_eachScoreInTheNextServersRow();
    void grid_boxesTheLastPointsAllOfItsFormat_data();
    void grid_boxesTheLastPointsAllOfItsFormat();
    void grid_aCorrectionMidGame_andOnTheGamePoint();
    void grid_twoMarksAfterOneRally_sideBySide();
    void lengthText_neverATimeOfDay_data();
    void lengthText_neverATimeOfDay();
};

void TestScoreSheet::grid_eachScoreInTheNextServersRow()
{
    const SheetLayout::Grid g = SheetLayout::grid(singles(), game(QStringLiteral("AABBA")));
    QCOMPARE(row(g, "A1"), QStringLiteral("0:S 1:1 2:2 5:3"));
    QCOMPARE(row(g, "B1"), QStringLiteral("0:R 3:1 4:2"));
}

void TestScoreSheet::grid_boxesTheLastPointsAllOfItsFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rallies"); // A and B in turn
    QTest::addColumn<QList<int>>("boxed");
    QTest::newRow("21: 20 all") << 21 << 41 << QList<int>{40};
    QTest::newRow("21: 20 all and 29 all") << 21 << 59 << QList<int>{40, 58};
    QTest::newRow("15: 14 all") << 15 << 29 << QList<int>{28};
    QTest::newRow("15: 14 all and 20 all") << 15 << 41 << QList<int>{28, 40};
}

void TestScoreSheet::grid_boxesTheLastPointsAllOfItsFormat()
{
    QFETCH(int, format);
    QFETCH(int, rallies);
    QString winners;
    for (int i = 0; i < rallies; ++i)
        winners += i % 2 ? u'B' : u'A';
    QTEST(SheetLayout::grid(singles(format), game(winners)).boxed, "boxed");
}

void TestScoreSheet::grid_aCorrectionMidGame_andOnTheGamePoint()
{
    // Doubles; after the second rally the umpire put A2 to serve (the Laws said A1), and again
    // A2 on the game point, which A won: every score stands in the row of who served next.
    MatchResult r = singles();
    r.A.players = {QStringLiteral("梁伟铿"), QStringLiteral("王昶")};
    r.B.players = {QStringLiteral("阿斯特鲁普"), QStringLiteral("拉斯穆森")};
    const SheetLayout::Grid g =
        SheetLayout::grid(r, game(QStringLiteral("AAA"), QStringLiteral("A1A1A2")));
    QCOMPARE(row(g, "A1"), QStringLiteral("0:S 1:1"));
    QCOMPARE(row(g, "A2"), QStringLiteral("2:2 3:3"));
}

void TestScoreSheet::grid_twoMarksAfterOneRally_sideBySide()
{
    MatchResult r = singles();
    r.notes = {{QStringLiteral("shuttle"), 1, 2, 30, {}}, {QStringLiteral("injury"), 1, 2, 40, {}}};
    r.cards = {{QStringLiteral("B1"), QStringLiteral("warning"), 1, 1, 1, {}}};
    QCOMPARE(row(SheetLayout::grid(r, game(QStringLiteral("AB"))), QString()),
             QStringLiteral("2:警球伤"));
}

void TestScoreSheet::lengthText_neverATimeOfDay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("a minute and twenty") << 80 << "1分20秒";
    QTest::newRow("under a minute") << 9 << "0分09秒";
    QTest::newRow("past the hour") << 4530 << "1小时15分30秒";
    QTest::newRow("an hour and a few") << 3605 << "1小时00分05秒";
}

void TestScoreSheet::lengthText_neverATimeOfDay()
{
    QFETCH(int, seconds);
    QTEST(ScoreSheet::lengthText(seconds), "text");
}

QTEST_MAIN(TestScoreSheet)
#include "tst_scoresheet.moc"
