/*
 * Checks placeScreens, which picks the screen for the board and the one for the console from the
 * screen sizes, the primary screen's index and a setting. Each row is one set of screens with the
 * placement expected for it. Screens are indexed from 0 and -1 means no console, while the setting
 * counts from 1 and 0 means automatic.
 */
#include "core/screenplacement.h"

#include <QTest>

Q_DECLARE_METATYPE(ScreenPlacement)

// Which screen the board fills and which the console takes, for the screens a court PC has.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void place_data();
    void place();
};

void TestPlacement::place_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("setting");
    QTest::addColumn<ScreenPlacement>("expected");

    const QSize laptop(1366, 768), tv(1920, 1080), uhd(3840, 2160);
    QTest::newRow("one screen, automatic: the board, no console")
        << QList<QSize>{laptop} << 0 << 0 << ScreenPlacement{0, -1};
    QTest::newRow("one screen, screen 2 asked: the one there is")
        << QList<QSize>{laptop} << 0 << 2 << ScreenPlacement{0, -1};
    // Even an empty list gives board 0, so the index does not prove that such a screen exists.
    QTest::newRow("no screen at all") << QList<QSize>{} << 0 << 0 << ScreenPlacement{0, -1};
    QTest::newRow("two, automatic: the TV, the console on the laptop")
        << QList<QSize>{laptop, tv} << 0 << 0 << ScreenPlacement{1, 0};
    QTest::newRow("two, automatic, primary second")
        << QList<QSize>{tv, laptop} << 1 << 0 << ScreenPlacement{0, 1};
    // Not being primary outweighs size: the board takes the smaller laptop because the TV is
    // primary.
    QTest::newRow("two, automatic, primary the larger: still the other one")
        << QList<QSize>{tv, laptop} << 0 << 0 << ScreenPlacement{1, 0};
    QTest::newRow("three, automatic: the largest that is not primary")
        << QList<QSize>{laptop, tv, uhd} << 0 << 0 << ScreenPlacement{2, 0};
    QTest::newRow("three, automatic, equal sizes: the first of them")
        << QList<QSize>{laptop, tv, tv} << 0 << 0 << ScreenPlacement{1, 0};
    // Setting 1 means index 0. An explicit choice may put the board on the primary screen, which
    // automatic avoids when there is another.
    QTest::newRow("setting 1: the board on screen 1, the console on the next")
        << QList<QSize>{laptop, tv} << 0 << 1 << ScreenPlacement{0, 1};
    QTest::newRow("setting 2") << QList<QSize>{laptop, tv} << 0 << 2 << ScreenPlacement{1, 0};
    QTest::newRow("setting 3 of two: automatic")
        << QList<QSize>{laptop, tv} << 0 << 3 << ScreenPlacement{1, 0};
    QTest::newRow("setting -1 from a hand-edited file: automatic")
        << QList<QSize>{laptop, tv} << 0 << -1 << ScreenPlacement{1, 0};
    // The console takes the lowest index left, 0, although the primary screen is 1.
    QTest::newRow("setting 3 of three, console on the first other")
        << QList<QSize>{laptop, tv, uhd} << 1 << 3 << ScreenPlacement{2, 0};
}

void TestPlacement::place()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, primary);
    QFETCH(int, setting);
    QFETCH(ScreenPlacement, expected);
    const ScreenPlacement got = placeScreens(sizes, primary, setting);
    // Compared field by field, so a failure says which of the two went wrong.
    QCOMPARE(got.board, expected.board);
    QCOMPARE(got.console, expected.console);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
