/*
 * Checks the search for the start where a packed read has the fewest mismatches against a packed
 * genome, together with the mismatch counter. Starts are 1-based; `pos` carries the first start in
 * and the chosen one out, and keeps its value when the result is -1. Fixed cases pin ties and
 * bounds, and random ones compare with a plain count.
 */
#include "kernels/ungapped_placement.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"

TEST(UngappedPlacement, RightmostBestStartAndRefusals) {
    kernel_fixture::packer p;
    bit_DNA_t g = p.pack("TTACGTACCCACGTACGG");
    bit_DNA_t read = p.pack("ACGTAC");
    unsigned pos = 1;
    EXPECT_EQ(mm_align_bit(read, g, pos, 100, 6), 0);
    EXPECT_EQ(pos, 11u);  // exact at 3 and 11

    pos = 1;
    EXPECT_EQ(mm_align_bit(read, g, pos, 10, 6), 0);  // `end` bounds the starts
    EXPECT_EQ(pos, 3u);

    pos = 13;  // greater than G - R
    EXPECT_EQ(mm_align_bit(read, g, pos, 100, 6), -1);
    EXPECT_EQ(pos, 13u);

    bit_DNA_t whole = p.pack("TTACGTACCCACGTACGG");
    pos = 1;
    EXPECT_EQ(mm_align_bit(whole, g, pos, 100, 18), -1);  // a start ending on the last base is never tried
    EXPECT_EQ(pos, 1u);

    bit_DNA_t absent = p.pack("GGGGGG");
    pos = 1;
    EXPECT_EQ(mm_align_bit(absent, g, pos, 100, 0), -1);
    EXPECT_EQ(pos, 1u);
}

// Every read length and genome offset against a base-by-base count.
TEST(UngappedPlacement, MatchesPlainCountAtEveryOffset) {
    kernel_fixture::packer p;
    MT_random rng;
    for (int trial = 0; trial < 400; ++trial) {
        const int R = 1 + static_cast<int>(rng.uniform_index(140));
        const int G = R + 1 + static_cast<int>(rng.uniform_index(40));
        std::string gt = kernel_fixture::random_dna(rng, G);
        std::string rt = gt.substr(rng.uniform_index(static_cast<uint64_t>(G - R + 1)), static_cast<size_t>(R));
        for (char& c : rt)
            if (rng.uniform_index(5) == 0) c = "ACGT"[rng.random_base()];
        bit_DNA_t g = p.pack(gt), read = p.pack(rt);
        const int max_mm = static_cast<int>(rng.uniform_index(static_cast<uint64_t>(R) + 1));
        const unsigned first = 1 + static_cast<unsigned>(rng.uniform_index(3));
        int want = -1;
        unsigned want_pos = first;
        for (int i = static_cast<int>(first); i <= G - R; ++i) {
            int n = 0;
            for (int j = 0; j < R; ++j) n += rt[j] != gt[i - 1 + j];
            // The counter takes a 0-based offset, hence i - 1; a limit of R can't be exceeded, so
            // this count is complete.
            EXPECT_EQ(count_mismatches(read, g, static_cast<uint64_t>(i - 1), R), n);
            // With a lower limit the count stops after the first whole 4-base group that exceeds it.
            const int limit = static_cast<int>(rng.uniform_index(static_cast<uint64_t>(R) + 1));
            // With R = 6, limit 0 and mismatches at bases 0, 2 and 5, the first group brings the
            // count to 2 and ends it there, not at 3.
            int stopped = 0, j = 0;
            for (; j + 4 <= R && stopped <= limit; j += 4)
                for (int b = j; b < j + 4; ++b) stopped += rt[b] != gt[i - 1 + b];
            if (stopped <= limit)
                for (; j < R; ++j) stopped += rt[j] != gt[i - 1 + j];
            EXPECT_EQ(count_mismatches(read, g, static_cast<uint64_t>(i - 1), limit), stopped);
            // The bound starts at max_mm and tightens to the best count so far; `<=` lets a later
            // equal start win, so counts 2, 1, 1 under a maximum of 2 choose the third start.
            if (n <= (want < 0 ? max_mm : want)) want = n, want_pos = static_cast<unsigned>(i);
        }
        unsigned pos = first;
        ASSERT_EQ(mm_align_bit(read, g, pos, static_cast<unsigned>(G), max_mm), want) << rt << " " << gt;
        ASSERT_EQ(pos, want_pos);
    }
}
