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
    bool empty() const { return !m_last; }
    std::vector<Rally> all() const
    {
        std::vector<Rally> out(static_cast<size_t>(size()));
        size_t i = out.size();
        for (const Node *n = m_last.get(); n; n = n->prev.get())
            out[--i] = n->rally;
        return out;
    }
    // The list without the last entry that `match` picks; the same list when none does.
    template <class Pick> SharedList without(Pick match) const
    {
        std::vector<Rally> kept = all();
        for (auto r = kept.rbegin(); r != kept.rend(); ++r) {
            if (match(*r)) {
                kept.erase(std::next(r).base());
                SharedList out;
                for (const Rally &k : kept)
                    out.append(k);
                return out;
            }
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
