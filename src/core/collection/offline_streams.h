#pragma once

#include <QPair>
#include <QSet>

namespace kolvex {

// Which of the collection's live streams (project, prints or sets) have lost their link: the
// collection is offline while any has.
class OfflineStreams {
public:
    // Records one stream's state; true when that changes whether the collection is offline.
    bool set(int project, bool prints, bool offline)
    {
        const bool before = any();
        if (offline)
            m_offline.insert({project, prints});
        else
            m_offline.remove({project, prints});
        return any() != before;
    }
    bool any() const { return !m_offline.isEmpty(); }
    void clear() { m_offline.clear(); }

private:
    QSet<QPair<int, bool>> m_offline;
};

}  // namespace kolvex
