/*
 * Derives a shortened set of waiting times, leaving the original unchanged.
 */
#include "network/limits.h"

#include <algorithm>
#include <cmath>

Limits Limits::scaled(double factor) const
{
    // Zero or a negative factor counts as 0.001, one above 1 as 1.
    const double f = std::clamp(factor, 0.001, 1.0);
    // The floor can bend ratios: at 0.01, 1000 becomes 50 but 6000 becomes 60.
    const auto scale = [f](int ms) { return std::max(50, int(std::lround(ms * f))); };
    Limits l;
    l.lockoutMs = scale(lockoutMs);
    l.pinDeadlineMs = scale(pinDeadlineMs);
    l.pairWaitMs = scale(pairWaitMs);
    l.pingMs = scale(pingMs);
    l.silentMs = scale(silentMs);
    l.requestMs = scale(requestMs);
    l.keepAliveMs = scale(keepAliveMs);
    l.childPingMs = scale(childPingMs);
    l.childSilentMs = scale(childSilentMs);
    l.firstRestartMs = scale(firstRestartMs);
    l.lastRestartMs = scale(lastRestartMs);
    return l;
}
