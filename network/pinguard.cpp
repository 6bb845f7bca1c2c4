/*
 * Decides whether a PIN try or a returning phone's token is accepted. A try has to pass the lock
 * checks before its PIN is compared; a wrong one counts against its address and in a window shared
 * by all addresses, and a right one earns a token that resume() later takes in place of the PIN.
 * tries() and restore() carry this state from one process to the next.
 */
#include "network/pinguard.h"

#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Equal strings in a time that does not depend on where they first differ.
bool sameInConstantTime(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Past its end the shorter string reads as zeros, so the loop runs the longer length. The
        // sizes already in diff keep "12" apart from "12" followed by a zero byte.
        const unsigned x = i < a.size() ? quint8(a[i]) : 0;
        const unsigned y = i < b.size() ? quint8(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

bool isToken(const QString &token)
{
    return token.size() == 32 && std::all_of(token.begin(), token.end(), [](QChar c) {
               return QStringLiteral("0123456789abcdef").contains(c);
           });
}

} // namespace

void PinGuard::setPin(const QString &pin)
{
    m_pin = pin;
    m_tokens.clear(); // every phone proves the new PIN
    m_failures.clear();
    m_recentWrong.clear();
    m_allLockedUntil = 0;
    m_wrongPins = 0;
}

PinGuard::Tried PinGuard::tryPin(const QString &from, const QString &pin, qint64 now)
{
    if (m_pin.isEmpty()) // none handed over yet: nothing can prove it
        return {};
    // Done before the reference below is taken, as removing entries from the hash could invalidate
    // it.
    forgetOld(now);
    Failures &failures = m_failures[from];
    // A locked try is neither compared nor counted: even the right PIN gets Locked, and guessing
    // on does not lengthen the lock.
    if (failures.lockedUntil > now || m_allLockedUntil > now)
        return {Verdict::Locked, {}, false};
    if (!sameInConstantTime(pin.toUtf8(), m_pin.toUtf8())) {
        failures.last = now;
        if (++failures.count >= kWrongPinsAllowed) {
            failures.count = 0;
            failures.lockedUntil = now + m_limits.lockoutMs;
        }
        ++m_wrongPins;
        m_recentWrong.append(now);
        // The times ascend, so pruning can stop at the first one still in the window; the one just
        // appended ends the loop while lockoutMs is above zero.
        while (m_recentWrong.first() <= now - m_limits.lockoutMs)
            m_recentWrong.removeFirst();
        const bool all = m_recentWrong.size() >= kWrongPinsPerMinute;
        if (all)
            m_allLockedUntil = now + m_limits.lockoutMs;
        return {Verdict::Wrong, {}, all};
    }
    failures = {};
    // Full: the phone that has not come back for longest proves the PIN again.
    if (m_tokens.size() >= kMaxTokens)
        m_tokens.removeFirst();
    m_tokens.append(newToken());
    return {Verdict::Proved, m_tokens.last()};
}

QString PinGuard::newToken()
{
    // number() drops leading zeros, so each half is padded: 0xab becomes 00000000000000ab. A
    // shorter token would fail isToken() in restore().
    return QString::fromLatin1(
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0'));
}

bool PinGuard::resume(const QString &token)
{
    const qsizetype i = m_tokens.indexOf(token);
    if (i < 0)
        return false;
    m_tokens.move(i, m_tokens.size() - 1); // in use: kept longest
    return true;
}

void PinGuard::forgetOld(qint64 now)
{
    // An address that has stopped guessing is forgotten, so the table cannot grow for ever.
    m_failures.removeIf([now, lockout = m_limits.lockoutMs](const auto it) {
        // Each wrong PIN renews last, so guesses spaced just under a lockout apart still add up.
        return it->lockedUntil <= now && it->last <= now - lockout;
    });
}

QJsonObject PinGuard::tries(qint64 now) const
{
    QJsonArray addresses;
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        // Durations, not times, since another process's clock may start elsewhere: a lock until
        // 13000 is written at 10000 as 3000, and restored at 500 it ends at 3500. restore() reads
        // the four values by position.
        addresses.append(QJsonArray{it.key(), it->count,
                                    double(std::max<qint64>(0, it->lockedUntil - now)),
                                    double(now - it->last)});
    }
    QJsonArray recent;
    for (const qint64 at : m_recentWrong)
        recent.append(double(now - at));
    return {{QStringLiteral("addresses"), addresses},
            {QStringLiteral("recent"), recent},
            {QStringLiteral("tokens"), QJsonArray::fromStringList(m_tokens)},
            {QStringLiteral("lockedFor"), double(std::max<qint64>(0, m_allLockedUntil - now))},
            {QStringLiteral("wrong"), m_wrongPins}};
}

// Has to come after setPin(), which clears everything filled in here.
void PinGuard::restore(const QJsonObject &tries, qint64 now)
{
    // From the board, which had them from the server before this one: still checked and bounded.
    const auto duration = [lockout = qint64(m_limits.lockoutMs)](const QJsonValue &v) {
        return std::clamp(qint64(v.toDouble()), qint64(0), lockout);
    };
    for (const QJsonValue &v : tries.value(QStringLiteral("addresses")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 4 || !a.at(0).isString() || m_failures.size() >= kMaxAddresses)
            continue;
        Failures &f = m_failures[a.at(0).toString().left(64)];
        // A count of 5 is let in: the next wrong PIN makes it 6, which the >= in tryPin() still
        // turns into a lock.
        f.count = qBound(0, a.at(1).toInt(), kWrongPinsAllowed);
        f.lockedUntil = now + duration(a.at(2));
        f.last = now - duration(a.at(3));
    }
    for (const QJsonValue &v : tries.value(QStringLiteral("recent")).toArray()) {
        if (m_recentWrong.size() < kWrongPinsPerMinute)
            m_recentWrong.append(now - duration(v));
    }
    // tryPin() prunes from the front and stops at the first recent entry, so the list must ascend
    // whatever order the input had.
    std::sort(m_recentWrong.begin(), m_recentWrong.end());
    for (const QJsonValue &v : tries.value(QStringLiteral("tokens")).toArray()) {
        const QString token = v.toString();
        if (m_tokens.size() < kMaxTokens && isToken(token) && !m_tokens.contains(token))
            m_tokens.append(token);
    }
    m_allLockedUntil = now + duration(tries.value(QStringLiteral("lockedFor")));
    m_wrongPins = std::max(0, tries.value(QStringLiteral("wrong")).toInt());
}
