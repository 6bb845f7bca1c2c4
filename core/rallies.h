#pragma once

#include <memory>
#include <vector>

// Every rally of a match, oldest first, as a list whose copies share what they have in common:
// each step of the undo history holds the list as it stood, and a whole match costs one node a
// rally however many steps hold it.
template <class Rally> class SharedList
{
public:
    void append(const Rally &rally)
    {
        m_last = std::make_shared<const Node>(Node{rally, m_last, size() + 1});
    }
    int size() const { return m_last ? m_last->size : 0; }
    const Rally *last() const { return m_last ? &m_last->rally : nullptr; }
    std::vector<Rally> all() const
    {
        std::vector<Rally> out(static_cast<size_t>(size()));
        size_t i = out.size();
        for (const Node *n = m_last.get(); n; n = n->prev.get())
            out[--i] = n->rally;
        return out;
    }
    // The list without the last entry that `match` picks; the same list when none does. Only
    // the entries after it are made again: the rest stays shared.
    template <class Pick> SharedList without(Pick match) const
    {
        std::vector<const Node *> after;
        for (const Node *n = m_last.get(); n; n = n->prev.get()) {
            if (!match(n->rally)) {
                after.push_back(n);
                continue;
            }
            SharedList out;
            out.m_last = n->prev;
            for (auto a = after.rbegin(); a != after.rend(); ++a)
                out.append((*a)->rally);
            return out;
        }
        return *this;
    }
    // The same list, not merely equal entries: what the undo history compares.
    bool operator==(const SharedList &o) const { return m_last == o.m_last; }
    bool operator!=(const SharedList &o) const { return m_last != o.m_last; }

private:
    struct Node
    {
        Rally rally;
        std::shared_ptr<const Node> prev;
        int size;
    };
    std::shared_ptr<const Node> m_last;
};
