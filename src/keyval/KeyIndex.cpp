// KeyIndex: an open-addressing table of (key, first position), its size a
// power of two, probed linearly from a multiplicative hash of the key.
#include "keyval/KeyIndex.h"

namespace {

const u32 kMinSlotBits = 3;

}  // namespace

const u32 KeyIndex::npos;

void KeyIndex::clear() {
    std::vector<Slot>().swap(m_slots);
    m_nMask = 0;
    m_nShift = 32;
}

void KeyIndex::reserve(u32 count) {
    u32 bits = kMinSlotBits;
    while ((1u << bits) < 2 * count) ++bits;
    Slot empty = {0, npos};
    m_slots.assign(static_cast<size_t>(1) << bits, empty);
    m_nMask = (1u << bits) - 1;
    m_nShift = 32 - bits;
}

void KeyIndex::insert(u32 key, u32 pos) {
    for (u32 h = slotOf(key);; h = (h + 1) & m_nMask) {
        Slot& slot = m_slots[h];
        if (slot.pos == npos) {
            slot.key = key;
            slot.pos = pos;
            return;
        }
        if (slot.key == key) return;  // the first position stays
    }
}
