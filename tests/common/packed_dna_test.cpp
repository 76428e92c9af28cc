/*
 * Checks how text is packed into two-bit bases, four to a byte, with A, C, G and T as 0 to 3 in
 * either case. Any other letter takes a base from the generator passed in, so twin generators
 * confirm the number and order of draws.
 */
#include "common/packed_dna.h"

#include <gtest/gtest.h>

TEST(PackedDna, LayoutFirstBaseInLowBits) {
    MT_random rng;
    bit_DNA_t upper("ACGT", rng, nullptr), lower("acgt", rng, nullptr), five("ACGTA", rng, nullptr);
    // 0 + (1 << 2) + (2 << 4) + (3 << 6) = 4 + 32 + 192 = 228, which is 0xE4.
    EXPECT_EQ(upper.bytes, (std::vector<uint8_t>{0xE4}));
    EXPECT_EQ(upper.bits, 8u);
    EXPECT_EQ(lower.bytes, upper.bytes);
    EXPECT_EQ(five.bytes, (std::vector<uint8_t>{0xE4, 0x00}));
    EXPECT_EQ(five.bits, 10u);
    EXPECT_EQ(five.length(), 5u);
    EXPECT_EQ(five.base(2), 2);
    EXPECT_EQ(five.base(4), 0);
}

TEST(PackedDna, OtherLettersDrawRandomBasesInOrder) {
    MT_random rng, ref;
    bit_DNA_t n("NNNN", rng, nullptr);
    uint8_t expected = 0;
    for (int i = 0; i < 4; ++i) expected |= static_cast<uint8_t>(ref.random_base() << (2 * i));
    EXPECT_EQ(n.bytes, (std::vector<uint8_t>{expected}));
    // Equal next values show that exactly four draws were made.
    EXPECT_EQ(rng.genrand64_int64(), ref.genrand64_int64());

    MT_random mixed_rng, mixed_ref;
    bit_DNA_t mixed("AxC.G", mixed_rng, nullptr);
    uint8_t b1 = mixed_ref.random_base(), b3 = mixed_ref.random_base();
    EXPECT_EQ(mixed.base(0), 0);
    EXPECT_EQ(mixed.base(1), b1);
    EXPECT_EQ(mixed.base(2), 1);
    EXPECT_EQ(mixed.base(3), b3);
    EXPECT_EQ(mixed.base(4), 2);
}

TEST(PackedDna, EmptyTextAndClear) {
    MT_random rng, ref;
    static const uint8_t table[256] = {};
    bit_DNA_t empty("", rng, table);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.bits, 0u);
    EXPECT_EQ(empty.mm_table, table);
    EXPECT_EQ(rng.genrand64_int64(), ref.genrand64_int64());
    bit_DNA_t s("ACGTACGTA", rng, table);
    s.clear();
    EXPECT_EQ(s.bits, 0u);
    EXPECT_TRUE(s.bytes.empty());
    // Clearing drops the bases but keeps the table pointer.
    EXPECT_EQ(s.mm_table, table);
}
