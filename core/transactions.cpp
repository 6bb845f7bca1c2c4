#include "core/transactions.h"

#include <utility>

void Transactions::tell(std::function<void()> signal)
{
    if (m_depth > 0)
        m_told.append(std::move(signal));
    else
        signal();
}

void Transactions::finish()
{
    if (std::exchange(m_dirty, false))
        m_changed();
    // A listener may start another input: what that one tells is its own.
    const QList<std::function<void()>> told = std::exchange(m_told, {});
    for (const auto &signal : told)
        signal();
}
