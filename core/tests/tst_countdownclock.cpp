#include "core/countdownclock.h"

#include <QSignalSpy>
#include <QTest>

// The countdown on its own, its seconds given by hand: the board's windows and keys are in
// tst_countdown.
class TestCountdownClock : public QObject
{
    Q_OBJECT

private slots:
    void start_lengthsAndReplacing_data();
    void start_lengthsAndReplacing();
    void timeOut_countsUpAloneOnly();
};

void TestCountdownClock::start_lengthsAndReplacing_data()
{
    QTest::addColumn<int>("first");     // a rest of this many seconds (0: none started)
    QTest::addColumn<int>("second");    // then a technical pause of this many (0: none)
    QTest::addColumn<QString>("shows"); // what shows after the starts
    QTest::addColumn<int>("ticks");     // seconds until it ends
    QTest::newRow("a rest") << 3 << 0 << "R3" << 3;
    QTest::newRow("no length: no count, nothing covering the board") << 0 << 0 << "" << 0;
    QTest::newRow("a negative length") << -5 << 0 << "" << 0;
    QTest::newRow("a pause replaces the rest, with its full length") << 3 << 5 << "T5" << 5;
    QTest::newRow("a pause of no length leaves the rest running") << 3 << 0 << "R3" << 3;
}

void TestCountdownClock::start_lengthsAndReplacing()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, shows);
    QFETCH(int, ticks);
    CountdownClock clock([] { return qint64(0); });
    QSignalSpy ended(&clock, &CountdownClock::ended);
    QCOMPARE(clock.start(CountdownClock::Rest, first), first > 0);
    clock.start(CountdownClock::TechPause, second);
    const auto showing = [&clock] {
        const CountdownClock::Count &c = clock.count();
        return c.showing
                   ? (c.kind == CountdownClock::Rest ? QStringLiteral("R") : QStringLiteral("T")) +
                         QString::number(c.secondsLeft)
                   : QString();
    };
    QCOMPARE(showing(), shows);
    for (int i = 1; i < ticks; ++i)
        clock.Timer1Timer();
    QCOMPARE(ended.count(), 0);
    if (ticks > 0) {
        clock.Timer1Timer();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(showing(), QString());
    }
}

void TestCountdownClock::timeOut_countsUpAloneOnly()
{
    qint64 now = 5000;
    CountdownClock clock([&now] { return now; });
    QSignalSpy started(&clock, &CountdownClock::started);
    clock.startTimeOut();
    QCOMPARE(clock.count().timeOutSince, 5000); // on its own: counted up from now
    QVERIFY(clock.count().showing);
    clock.end();
    QCOMPARE(clock.count().timeOutSince, -1);
    QVERIFY(!clock.count().showing);
    // Over a running rest: the rest goes on under it, nothing counted up.
    clock.start(CountdownClock::Rest, 60);
    now = 9000;
    clock.startTimeOut();
    QCOMPARE(clock.count().timeOutSince, -1);
    QCOMPARE(clock.count().secondsLeft, 60);
    QCOMPARE(started.count(), 3);
}

QTEST_GUILESS_MAIN(TestCountdownClock)
#include "tst_countdownclock.moc"
