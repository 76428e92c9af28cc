/*
 * Holds the affine global kernel to one answer whether it runs on text, on packed bases or in a
 * workspace. Fixed cases pin the tie rule, the comparison of letters and the refusals, where the
 * cost is -1 and the path is emptied; random reads and windows then compare cost and path between
 * the forms. A workspace is set up with read, window length and band before its path calls. Local
 * alignment is checked too, but only for extreme bands against ordinary ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "kernel_fixture.h"
#include "kernels/sw_nw.h"
#include "kernels/text_global.h"
#include "kernels/text_local.h"

using kernel_fixture::path_of;

TEST(TextGlobal, ReadPlacedOnLastColumnsOnTie) {
    std::string path;
    // The read matches exactly on columns 1-4 and 5-8; the later columns must win, and the four D
    // before them cost nothing.
    EXPECT_EQ(zo_affine(path, "ACGTACGT", "ACGT", false, false, 4, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(path, path_of("DDDDMMMM"));
}

TEST(TextGlobal, TextComparesBytesWhilePackedComparesBases) {
    kernel_fixture::packer p;
    std::string text_path, bit_path;
    // As bytes no column matches, so the cost is positive; packing gives both letter cases the
    // same base codes.
    EXPECT_GT(zo_affine(text_path, "ACGT", "acgt", false, false, 2, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(zo_affine_bit(bit_path, p.pack("ACGT"), p.pack("acgt"), false, false, 2, 5, 15, 42, 2, 1000000, 0), 0);
    EXPECT_EQ(bit_path, path_of("MMMM"));
}

TEST(TextGlobal, CeilingAndReadBeyondBand) {
    std::string path = "old";
    // ACCT occurs nowhere in the window, so its cost is above the ceiling of 0, and the refusal
    // must also clear the old path.
    EXPECT_EQ(zo_affine(path, "ACGTACGT", "ACCT", false, false, 2, 5, 15, 42, 2, 0, 0), -1);
    EXPECT_EQ(path, "");
    path = "old";
    // The read is 3 bases longer than the window but the band allows 2, so even a large ceiling
    // admits no path.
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
        // The read is longer than the window by at most min(O, 3), which keeps it within the band:
        // L = 10 and O = 5 give W from 7 to 14.
        const int W = L + static_cast<int>(rng.uniform_index(8)) - (O < 3 ? O : 3);
        if (W < 1) continue;
        std::string read = kernel_fixture::random_dna(rng, L);
        std::string ref = kernel_fixture::random_dna(rng, W);
        // Mostly similar sequences, so gaps and end rules come into play.
        for (int k = 0; k < W && k < L; ++k)
            if (rng.uniform_index(4) != 0) ref[k] = read[k];
        const bool al = rng.uniform_index(2), ar = rng.uniform_index(2);
        const int end_len = static_cast<int>(rng.uniform_index(4));
        // About a third of the trials get a ceiling from 0 to 149, so that refusals are compared
        // as well as costs.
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
        // The cast turns an unsigned refusal, 4294967295, back into the -1 of the text form.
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

// A band wider than the read admits no further cell, so the widest band an int
// holds (and end lengths beyond the read) must give what a band of L + W gives,
// with no overflow in the band's range.
TEST(TextGlobal, BandsAndEndLengthsBeyondTheReadChangeNothing) {
    MT_random rng;
    kernel_fixture::packer p;
    for (int trial = 0; trial < 100; ++trial) {
        const int W = 1 + static_cast<int>(rng.uniform_index(20));
        const int L = 1 + static_cast<int>(rng.uniform_index(static_cast<uint64_t>(W)));
        std::string ref = kernel_fixture::random_dna(rng, W);
        std::string read = ref.substr(rng.uniform_index(static_cast<uint64_t>(W - L + 1)), static_cast<size_t>(L));
        for (char& c : read)
            if (rng.uniform_index(5) == 0) c = "ACGT"[rng.random_base()];
        const int wide = L + W;
        const int end_len = static_cast<int>(rng.uniform_index(static_cast<uint64_t>(L) + 3)) - 1;
        // Each entry sets an extreme beside its plain equal: a band of INT_MAX beside L + W, an
        // end length of INT_MIN beside -1, and one of INT_MAX beside L.
        const struct {
            int band, end_len, same_band, same_end_len;
        } pairs[] = {{INT_MAX, end_len, wide, end_len}, {wide, INT_MIN, wide, -1}, {INT_MAX, INT_MAX, wide, L}};
        for (const auto& c : pairs) {
            std::string a, b;
            ASSERT_EQ(zo_affine(a, ref, read, false, false, c.band, 5, 15, 42, 2, 4294967295u, c.end_len),
                      zo_affine(b, ref, read, false, false, c.same_band, 5, 15, 42, 2, 4294967295u, c.same_end_len));
            ASSERT_EQ(a, b) << read << " " << ref;
            int row_a, col_a, row_b, col_b;
            ASSERT_EQ(text_local_path(a, ref, read, c.band, 5, 15, 40, 2, row_a, col_a),
                      text_local_path(b, ref, read, c.same_band, 5, 15, 40, 2, row_b, col_b));
            ASSERT_EQ(a, b);
            ASSERT_EQ(row_a, row_b);
            ASSERT_EQ(col_a, col_b);

            sw_nw ws_a, ws_b;
            kernel_fixture::setup(ws_a, p, read, W, c.band);
            kernel_fixture::setup(ws_b, p, read, W, c.same_band);
            const bit_DNA_t g = p.pack(ref);
            unsigned pos_a = 1, pos_b = 1;
            ASSERT_EQ(ws_a.nw_path(a, g, pos_a, 0, false, false, 65536, c.end_len),
                      ws_b.nw_path(b, g, pos_b, 0, false, false, 65536, c.same_end_len));
            ASSERT_EQ(a, b);
            unsigned start_a, end_a, start_b, end_b;
            // Each position goes from nw_path into sw_path, so both calls must treat it alike for
            // the final values to agree.
            ASSERT_EQ(ws_a.sw_path(a, pos_a, start_a, end_a, 0, g), ws_b.sw_path(b, pos_b, start_b, end_b, 0, g));
            ASSERT_EQ(a, b);
            ASSERT_EQ(pos_a, pos_b);
            ASSERT_EQ(start_a, start_b);
            ASSERT_EQ(end_a, end_b);
        }
    }
}
