#pragma once

#include <algorithm>

namespace velto::local {

// What a page cache knows of the page numbers it holds: a bound that no page's number passes,
// so that a request to drop the pages from some number on can be skipped when no page is there.
// A page moved past all the others is "parked": SQLite moves a page for a moment to a number far
// past the end of the file while it puts a b-tree's new pages in order, and moves it back. When
// it leaves, the bound falls back to where it was; every other number only raises the bound.
class PageNumbers
{
public:
    // A page with this number is in the cache.
    void held(unsigned page)
    {
        if (page != m_parked)
            m_highest = std::max(m_highest, page);
    }

    // The page numbered `from` is now numbered `to`.
    void moved(unsigned from, unsigned to)
    {
        if (from == m_parked)
            m_parked = 0;
        if (to <= m_highest)
            return;
        if (m_parked == 0)
            m_parked = to;
        else
            m_highest = to;
    }

    // Whether a page numbered `limit` or more may be in the cache.
    bool mayHoldFrom(unsigned limit) const { return limit <= std::max(m_highest, m_parked); }

    // Every page numbered `limit` or more has left the cache.
    void droppedFrom(unsigned limit)
    {
        if (limit == 0) {
            m_highest = m_parked = 0;
            return;
        }
        m_highest = std::min(m_highest, limit - 1);
        if (m_parked >= limit)
            m_parked = 0;
    }

private:
    unsigned m_highest = 0; // no page but the parked one has a greater number
    unsigned m_parked = 0;  // 0: none
};

} // namespace velto::local
