/*
 * Checks the random generator against the standard library's 64-bit Mersenne Twister, then the
 * draws built on it. A default-constructed generator behaves as if seeded with 0, so fresh
 * instances repeat one sequence and a twin can show how many draws a call used.
 */
#include "common/mt_random.h"

#include <gtest/gtest.h>

#include <random>

TEST(MTRandom, MatchesPublishedMT19937_64ForSeedZero) {
    // The standard library's mt19937_64 is the published generator; seeded
    // with 0 it must give the same outputs, across several regenerations.
    std::mt19937_64 reference(0);
    MT_random rng;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(rng.genrand64_int64(), reference()) << i;
}

TEST(MTRandom, DerivedDraws) {
    MT_random a;
    EXPECT_DOUBLE_EQ(a.uniform_real(), 0.1597933633704608);
    MT_random b, c;
    uint64_t first = c.genrand64_int64();
    EXPECT_EQ(b.uniform_index(10), static_cast<uint64_t>(0.1597933633704608 * 10));
    // Shifting by 11 keeps 53 bits; dividing by 2^53 - 1 lets the result reach 1.0.
    EXPECT_DOUBLE_EQ(MT_random().uniform_real_closed(), static_cast<double>(first >> 11) / 9007199254740991.0);
    MT_random d;
    EXPECT_EQ(d.uniform_int(5, 5), 5);  // draws nothing
    EXPECT_DOUBLE_EQ(d.uniform_real(), 0.1597933633704608);
    MT_random e;
    // 0.1598 * 100 + 1 is 16.98, cut to 16.
    EXPECT_EQ(e.uniform_int(1, 100), static_cast<int64_t>(0.1597933633704608 * 100 + 1));
}

TEST(MTRandom, RandomBasesAreInRangeAndEven) {
    MT_random rng;
    int counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 40000; ++i) {
        uint8_t b = rng.random_base();
        ASSERT_LT(b, 4);
        ++counts[b];
    }
    // The standard deviation is about 87, so 500 leaves wide room.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

TEST(RandMer, DrawsOncePerLetter) {
    MT_random rng, ref;
    EXPECT_EQ(rand_mer(0, rng), "");
    EXPECT_EQ(rand_mer(-3, rng), "");
    std::string mer = rand_mer(5, rng);
    ASSERT_EQ(mer.size(), 5u);
    for (char c : mer) EXPECT_EQ(c, "ACGT"[ref.random_base()]);
    EXPECT_EQ(rng.genrand64_int64(), ref.genrand64_int64());
}
