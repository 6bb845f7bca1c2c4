#pragma once

#include "network/limits.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The PIN and what stands between a guesser and it: the PIN compared in constant time; five
// wrong PINs from one address lock that address out for Limits::lockoutMs, ten from all
// addresses together (an IPv6 /64 counts as one address) every PIN try, so that rotating source
// addresses finds nothing; and the tokens of the phones that proved it, which a lock never
// shuts out. Times are milliseconds of the server's monotonic clock.
class PinGuard
{
public:
    static constexpr int kWrongPinsAllowed = 5;
    static constexpr int kWrongPinsPerMinute = 10;
    // Phones that proved the PIN and may come back with their token, until 更换PIN.
    static constexpr int kMaxTokens = 64;
    // Addresses remembered before the idle ones are forgotten.
    static constexpr int kMaxAddresses = 256;

    enum class Verdict { NoPin, Locked, Wrong, Proved };
    struct Tried
    {
        Verdict verdict = Verdict::NoPin;
        QString token;          // Proved: the phone's for its next connections
        bool lockedAll = false; // Wrong: this one locked every PIN try
    };

    void setLimits(const Limits &limits) { m_limits = limits; }
    // 更换PIN clears every lockout and token: the old guesses say nothing of the new PIN.
    void setPin(const QString &pin);
    const QString &pin() const { return m_pin; }
    Tried tryPin(const QString &from, const QString &pin, qint64 now);
    // A phone back with its token: true (and kept longest) when it is one of them.
    bool resume(const QString &token);
    // A token no phone may use: one the operator refused.
    void forget(const QString &token) { m_tokens.removeAll(token); }
    // The addresses' counts, for a server that stops listening.
    void forgetAddresses() { m_failures.clear(); }

    int wrongPins() const { return m_wrongPins; }
    bool lockedAll(qint64 now) const { return m_allLockedUntil > now; }
    // The tries as they stand (lockouts, recent wrong PINs, relative to now) and the tokens, for
    // the server after this one; read back with every bound checked.
    QJsonObject tries(qint64 now) const;
    void restore(const QJsonObject &tries, qint64 now);

private:
    struct Failures
    {
        int count = 0;
        qint64 lockedUntil = 0;
        qint64 last = 0;
    };
    void forgetOld(qint64 now);
    QString newToken();

    Limits m_limits;
    QString m_pin;
    QHash<QString, Failures> m_failures; // by address
    QList<qint64> m_recentWrong;         // from every address, within the last lockout
    qint64 m_allLockedUntil = 0;
    int m_wrongPins = 0;
    // The tokens of the phones that proved the current PIN, the one used longest ago first.
    QStringList m_tokens;
};
