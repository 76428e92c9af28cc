/*
 * Checks a set of 32-bit values that is filled by check_insert, queried by contains and emptied by
 * clear through its list of used slots. check_insert answers whether the value was already stored,
 * so false means newly seen. The tests go from plain inserts to the slot hash, then to colliding
 * values and a full table.
 */
#include "aligner/seen_set.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first value after `after` whose home slot is `slot`.
uint32_t value_at_slot(uint32_t slot, uint32_t after) {
    uint32_t x = after + 1;
    while (seen_slot(x) != slot) ++x;
    return x;
}

}  // namespace

TEST(SeenSet, InsertsOnceAndClearsThroughItsUsedSlots) {
    auto seen = std::make_unique<seen_t>();
    EXPECT_FALSE(seen->check_insert(1000));
    EXPECT_TRUE(seen->check_insert(1000));
    EXPECT_TRUE(seen->contains(1000));
    EXPECT_FALSE(seen->contains(1001));
    EXPECT_FALSE(seen->check_insert(4294967295u));
    EXPECT_EQ(seen->used_slots.size(), 2u);
    seen->clear();
    EXPECT_TRUE(seen->used_slots.empty());
    EXPECT_FALSE(seen->contains(1000));
    EXPECT_FALSE(seen->check_insert(1000));
}

TEST(SeenSet, SlotIsTheHighBitsOfTheMultiplicativeHash) {
    EXPECT_EQ(seen_slot(1), 2654435761u >> 12);
    // The product wraps modulo 2^32 before the shift: 2 * 2654435761 becomes 1013904226, whose top
    // 20 bits are the slot.
    EXPECT_EQ(seen_slot(2), static_cast<uint32_t>(2u * 2654435761u) >> 12);
    EXPECT_LT(seen_slot(4294967295u), SEEN_SLOTS);
}

TEST(SeenSet, CollisionsProbeOnAndWrapAroundTheTable) {
    auto seen = std::make_unique<seen_t>();
    const uint32_t last = SEEN_SLOTS - 1;
    const uint32_t a = value_at_slot(last, 0), b = value_at_slot(last, a), c = value_at_slot(last, b);
    EXPECT_FALSE(seen->check_insert(a));
    EXPECT_FALSE(seen->check_insert(b));
    EXPECT_FALSE(seen->check_insert(c));
    // a takes the last slot, b finds it taken and wraps to slot 0, and c moves on to slot 1.
    EXPECT_EQ(seen->used_slots[0], last);
    EXPECT_EQ(seen->used_slots[1], 0u);
    EXPECT_EQ(seen->used_slots[2], 1u);
    EXPECT_TRUE(seen->check_insert(c));
    seen->clear();
    EXPECT_FALSE(seen->contains(b));
    EXPECT_EQ(seen->table[0], 0u);
}

TEST(SeenSet, AFullTableTakesNewValuesAsNewWithoutStoringThem) {
    auto seen = std::make_unique<seen_t>();
    for (uint32_t x = 1; x <= SEEN_SLOTS; ++x) ASSERT_FALSE(seen->check_insert(x));
    EXPECT_EQ(seen->used_slots.size(), SEEN_SLOTS);
    // With no free slot left the value is reported as new both times, while 12345, stored earlier,
    // is still found.
    EXPECT_FALSE(seen->check_insert(SEEN_SLOTS + 7));
    EXPECT_FALSE(seen->check_insert(SEEN_SLOTS + 7));
    EXPECT_TRUE(seen->check_insert(12345));
    seen->clear();
    EXPECT_FALSE(seen->contains(12345));
}
