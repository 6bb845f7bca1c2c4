#include "core/countdownclock.h"

#include <algorithm>

#include <QTimer>

CountdownClock::CountdownClock(Clock clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &CountdownClock::Timer1Timer);
    m_timeOutTick = new QTimer(this);
    m_timeOutTick->setInterval(1000);
    connect(m_timeOutTick, &QTimer::timeout, this, &CountdownClock::timeOutTicked);
}

bool CountdownClock::start(Kind kind, int seconds, bool changeEnds)
{
    if (seconds <= 0)
        return false;
    // A new count replaces a running one: the technical pause reached during the rest between
    // games shows "T" with its full length, not the rest of the "R".
    m_count.kind = kind;
    m_count.secondsLeft = seconds;
    m_count.changeEnds = changeEnds;
    Timer1->start();
    stopTimeOut();
    show();
    return true;
}

void CountdownClock::startTimeOut()
{
    if (!Timer1->isActive() && m_count.timeOutSince < 0) {
        m_count.timeOutSince = m_clock();
        m_timeOutTick->start();
    }
    // A time-out shows what the countdown showed last; a running count carries on under it.
    show();
}

void CountdownClock::show()
{
    m_count.showing = true;
    emit started();
}

void CountdownClock::stopTimeOut()
{
    m_count.timeOutSince = -1;
    m_timeOutTick->stop();
}

void CountdownClock::Timer1Timer()
{
    --m_count.secondsLeft;
    if (m_count.secondsLeft != 0) {
        emit ticked();
        return;
    }
    Timer1->stop();
    stopTimeOut();
    m_count.showing = false;
    emit ended();
}

void CountdownClock::end()
{
    m_count.secondsLeft = 1;
    Timer1Timer();
}

BoardState::Countdown CountdownClock::view(qint64 now) const
{
    BoardState::Countdown c;
    if (m_count.timeOutSince >= 0) {
        // The countdown window shows what it showed last; every other view says what it is.
        c.showing = true;
        c.seconds = int(std::max<qint64>(0, now - m_count.timeOutSince) / 1000);
    } else if (m_count.showing) {
        c.showing = true;
        c.kind = m_count.kind == Rest ? QStringLiteral("R") : QStringLiteral("T");
        c.seconds = m_count.secondsLeft;
        c.changeEnds = m_count.changeEnds;
    }
    return c;
}
