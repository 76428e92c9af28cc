/*
 * Linear probing in a power-of-two table, where a mask wraps the index and 0 means empty, so 0
 * itself must not be passed as a value.
 */
#include "aligner/seen_set.h"

bool seen_t::check_insert(uint32_t x) {
    uint32_t slot = seen_slot(x);
    for (uint32_t probes = 0; probes < SEEN_SLOTS; ++probes) {
        const uint32_t v = table[slot];
        if (v == x) return true;
        if (v == 0) {
            table[slot] = x;
            used_slots.push_back(slot);
            return false;
        }
        slot = (slot + 1) & (SEEN_SLOTS - 1);
    }
    return false;  // a full table: x counts as new without being stored
}

bool seen_t::contains(uint32_t x) const {
    uint32_t slot = seen_slot(x);
    for (uint32_t probes = 0; probes < SEEN_SLOTS; ++probes) {
        const uint32_t v = table[slot];
        if (v == x) return true;
        // Values leave only through clear, all together, so an empty slot proves that x is not
        // stored further on.
        if (v == 0) return false;
        slot = (slot + 1) & (SEEN_SLOTS - 1);
    }
    return false;
}

void seen_t::clear() {
    for (uint32_t slot : used_slots) table[slot] = 0;
    used_slots.clear();
}
