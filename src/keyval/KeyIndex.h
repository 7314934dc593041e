// KeyIndex: the first position of each key in a list of records that have a
// `key` field (KeyVal rows, key-command rows), found in a few steps instead
// of a scan of the list. Built once from the list, it answers for the list
// as it was then: callers check the record at the position they get.
#ifndef TORVANE_KEYVAL_KEYINDEX_H
#define TORVANE_KEYVAL_KEYINDEX_H

#include <stddef.h>

#include <vector>

#include "platform/types.h"

class KeyIndex {
public:
    static const u32 npos = 0xFFFFFFFFu;

    // Indexes rows[0 .. count-1]; a key held twice keeps its first position.
    template <typename Row>
    void build(const Row* rows, u32 count) {
        reserve(count);
        for (u32 i = 0; i < count; ++i) insert(rows[i].key, i);
    }
    // Forgets every key and releases the table.
    void clear();
    // The first position of key, or npos when the list did not hold it (or
    // nothing was indexed).
    u32 find(u32 key) const {
        if (m_slots.empty()) return npos;
        for (u32 h = slotOf(key);; h = (h + 1) & m_nMask) {
            const Slot& slot = m_slots[h];
            if (slot.pos == npos || slot.key == key) return slot.pos;
        }
    }

private:
    struct Slot {
        u32 key;
        u32 pos;  // npos: empty
    };
    // Room for count keys with at least half of the slots free, so a
    // look-up ends within a few probes.
    void reserve(u32 count);
    void insert(u32 key, u32 pos);
    u32 slotOf(u32 key) const { return (key * 2654435761u) >> m_nShift; }

    std::vector<Slot> m_slots;
    u32 m_nMask = 0;
    u32 m_nShift = 32;
};

#endif
