#include <gtest/gtest.h>

#include <algorithm>

#include "kernel_fixture.h"
#include "kernels/sw_nw.h"
#include "kernels/text_global.h"

using kernel_fixture::path_of;

TEST(TextGlobal, ReadPlacedOnLastColumnsOnTie) {
    std::string path;
    EXPECT_EQ(zo_affine(path, "ACGTACGT", "ACGT", false, false, 4, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(path, path_of("DDDDMMMM"));
}

TEST(TextGlobal, TextComparesBytesWhilePackedComparesBases) {
    kernel_fixture::packer p;
    std::string text_path, bit_path;
    EXPECT_GT(zo_affine(text_path, "ACGT", "acgt", false, false, 2, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(zo_affine_bit(bit_path, p.pack("ACGT"), p.pack("acgt"), false, false, 2, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(bit_path, path_of("MMMM"));
}

TEST(TextGlobal, CeilingAndReadBeyondBand) {
    std::string path = "old";
    EXPECT_EQ(zo_affine(path, "ACGTACGT", "ACCT", false, false, 2, 5, 15, 42, 2, 0, 0), -1);
    EXPECT_EQ(path, "");
    path = "old";
    EXPECT_EQ(zo_affine(path, "ACG", "ACGTAC", false, false, 2, 5, 15, 42, 2, 1000000, 0), -1);
    EXPECT_EQ(path, "");
}

// The three forms of the recurrence must agree on cost and path for any input.
TEST(TextGlobal, AgreesWithWorkspaceKernel) {
    MT_random rng;
    kernel_fixture::packer p;
    for (int trial = 0; trial < 300; ++trial) {
        const int L = 1 + static_cast<int>(rng.uniform_index(30));
        const int O = static_cast<int>(rng.uniform_index(6));
        const int W = L + static_cast<int>(rng.uniform_index(8)) - (O < 3 ? O : 3);
        if (W < 1) continue;
        std::string read = kernel_fixture::random_dna(rng, L);
        std::string ref = kernel_fixture::random_dna(rng, W);
        // Mostly similar sequences, so gaps and end rules come into play.
        for (int k = 0; k < W && k < L; ++k)
            if (rng.uniform_index(4) != 0) ref[k] = read[k];
        const bool al = rng.uniform_index(2), ar = rng.uniform_index(2);
        const int end_len = static_cast<int>(rng.uniform_index(4));
        const unsigned ceiling = rng.uniform_index(3) == 0 ? static_cast<unsigned>(rng.uniform_index(150)) : 4294967295u;

        std::string text_path, bit_path, ws_path;
        int text_cost = zo_affine(text_path, ref, read, al, ar, O, 5, 15, 42, 2, ceiling, end_len);
        int bit_cost = zo_affine_bit(bit_path, p.pack(ref), p.pack(read), al, ar, O, 5, 15, 42, 2, ceiling, end_len);
        sw_nw ws;
        kernel_fixture::setup(ws, p, read, W, O);
        bit_DNA_t g = p.pack(ref);
        unsigned pos = 1;
        uint32_t ws_cost = ws.nw_path(ws_path, g, pos, 0, al, ar, ceiling, end_len);
        ASSERT_EQ(text_cost, bit_cost) << read << " " << ref;
        ASSERT_EQ(text_path, bit_path);
        ASSERT_EQ(static_cast<int>(ws_cost), text_cost);
        ASSERT_EQ(ws_path, text_path);
        if (text_cost >= 0) {
            ASSERT_EQ(text_path.size() - static_cast<size_t>(std::count(text_path.begin(), text_path.end(), 1)),
                      static_cast<size_t>(W));
            ASSERT_EQ(text_path.size() - static_cast<size_t>(std::count(text_path.begin(), text_path.end(), 2)),
                      static_cast<size_t>(L));
        }
    }
}
