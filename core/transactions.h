#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

// The inputs of an object that tells others what they changed. Inputs nest (an undo back to a
// step is many undos); at the end of the outermost one the object's change is told once, if
// there was one, and then, in order, whatever else the input told (a save, a result, a count
// started), so no listener hears of those before the state that holds them.
class Transactions
{
public:
    explicit Transactions(std::function<void()> changed) : m_changed(std::move(changed)) {}

    class Scope
    {
    public:
        explicit Scope(Transactions &t) : m_t(t) { ++m_t.m_depth; }
        ~Scope()
        {
            if (--m_t.m_depth == 0)
                m_t.finish();
        }
        Q_DISABLE_COPY_MOVE(Scope)

    private:
        Transactions &m_t;
    };

    // The state changed: told once, at the end.
    void touch() { m_dirty = true; }
    // Told after the change; at once outside an input.
    void tell(std::function<void()> signal);

private:
    void finish();

    std::function<void()> m_changed;
    int m_depth = 0;
    bool m_dirty = false;
    QList<std::function<void()>> m_told;
};
