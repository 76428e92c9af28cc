/*
 * Pins the per-byte mismatch counts used on packed bases, and number text on both sides of a
 * string table's end.
 */
#include "kernels/kernel_types.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/packed_dna.h"

TEST(KernelTypes, MismatchCountTable) {
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    // Each nonzero 2-bit pair counts once: 0x1B is 00 01 10 11, so 3.
    const std::pair<int, int> cases[] = {{0, 0},    {1, 1},    {2, 1},    {3, 1},    {4, 1},   {0x0C, 1},
                                         {0x10, 1}, {0x1B, 3}, {0xE4, 3}, {0x55, 4}, {0xAA, 4}, {0xFF, 4}};
    for (auto c : cases) EXPECT_EQ(table[c.first], c.second) << c.first;
    int sum = 0;
    for (int x = 0; x < 256; ++x) sum += table[x];
    // Each of the four pairs is nonzero in 192 of the 256 bytes, and 4 x 192 = 768.
    EXPECT_EQ(sum, 768);
    MT_random rng;
    bit_DNA_t acgt("ACGT", rng, table.get()), aaaa("AAAA", rng, table.get());
    EXPECT_EQ(table[acgt.bytes[0] ^ aaaa.bytes[0]], 3);
}

TEST(KernelTypes, NumbersInAndBeyondTheTable) {
    auto table = make_num_strings(9500);
    EXPECT_EQ(table[0], "0");
    EXPECT_EQ(table[9499], "9499");
    std::string out;
    append_number(out, table, 42);
    append_number(out, table, 9500);
    append_number(out, table, 18446744073709551615ULL);
    // With an empty table even 0 lies beyond it.
    append_number(out, {}, 0);
    EXPECT_EQ(out, "429500184467440737095516150");
}
