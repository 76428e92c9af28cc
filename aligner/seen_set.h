#pragma once
#include <cstdint>
#include <vector>

// A set of non-zero 32-bit values in a 2^20-slot open-addressing table that is
// cleared through the list of the slots it used, never as a whole.
constexpr uint32_t SEEN_SLOTS = uint32_t(1) << 20;

inline uint32_t seen_slot(uint32_t x) { return static_cast<uint32_t>(x * 2654435761u) >> 12; }

struct seen_t {
    std::vector<uint32_t> table;       // 0 marks an empty slot
    std::vector<uint32_t> used_slots;  // slots filled since the last clearing

    seen_t() : table(SEEN_SLOTS, 0) { used_slots.reserve(5000); }
    // True when x was already present; otherwise x is stored (when a slot is free).
    bool check_insert(uint32_t x);
    bool contains(uint32_t x) const;
    void clear();
};
