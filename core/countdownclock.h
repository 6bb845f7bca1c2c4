#pragma once

#include "core/boardstate.h"

#include <QObject>

#include <functional>

class QTimer;

// The countdown over the board: the rest between games and the technical pause count down a
// second at a time from the lengths they are given; the time-out window opens without a count of
// its own and counts its seconds up. It knows nothing of the match: whoever starts a count says
// how long, and hears when it ends.
class CountdownClock : public QObject
{
    Q_OBJECT
public:
    enum Kind { TimeOut = 1, Rest = 3, TechPause = 4 };
    struct Count
    {
        Kind kind = Rest; // the count showing or shown last; never TimeOut
        int secondsLeft = 60;
        bool changeEnds = false; // the deciding game's interval
        bool showing = false;
        qint64 timeOutSince = -1; // a time-out with no count under it: when it began (ms)
    };
    // Milliseconds since the epoch; tests give their own.
    using Clock = std::function<qint64()>;

    explicit CountdownClock(Clock clock, QObject *parent = nullptr);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    const Count &count() const { return m_count; }
    // What every view but the countdown window shows: a time-out says its seconds so far.
    BoardState::Countdown view(qint64 now) const;
    // A count of this many seconds (a rest or a technical pause); none for 0 or less, which would
    // never reach 0 and cover the board until clicked away. True when it started.
    bool start(Kind kind, int seconds, bool changeEnds = false);
    void startTimeOut();
    void Timer1Timer(); // a second has passed
    void end();         // the operator ends the count or closes the time-out

signals:
    // A count started, or the time-out window opened.
    void started();
    void ticked();
    void ended();
    // A second of a time-out that has no count under it.
    void timeOutTicked();

private:
    void show();
    void stopTimeOut();

    Clock m_clock;
    Count m_count;
    QTimer *Timer1 = nullptr;
    QTimer *m_timeOutTick = nullptr;
};
