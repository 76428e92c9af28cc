/*
 * Checks the k-mer coding functions and the two window scanners that build on them. The first
 * tests pin codes, rolling, sampling and the spaced form to worked values or a plainly written
 * rule. The scanner tests then compare normal_index and spaced_index with window counts and with a
 * slow reference that codes each window anew. A scan is run with a null list to count and with a
 * real list to append entries, and both runs must return the same number.
 */
#include "index/kmer_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bases.h"
#include "common/mt_random.h"
#include "index/window_scanners.h"

namespace {

// Straightforward reference: every window re-coded from scratch.
std::vector<twoint3_hash> reference_windows(const std::string& seq, uint32_t offset, int k, int gap, bool spaced,
                                            bool all) {
    // Entries come out in order of window start, and callers compare them in that order.
    std::vector<twoint3_hash> out;
    int w = spaced ? k + gap : k;
    // Adding w to s, rather than subtracting it from the unsigned size, keeps a sequence shorter
    // than the window from wrapping round; it just yields nothing.
    for (size_t s = 0; s + w <= seq.size(); ++s) {
        bool valid = true;
        // A spaced window is checked over its full k + gap letters, so an invalid letter in the
        // dropped middle rejects it too.
        for (int j = 0; j < w; ++j) valid = valid && base_code_of(seq[s + j]) >= 0;
        if (!valid) continue;
        uint64_t c = kmer_code(seq.data() + s, w);
        if (spaced) c = spaced_code(c, k, gap);
        // Sampling looks at the final code, which for a spaced window includes the marker bit.
        // Positions are 1-based: offset 100 and s = 0 give 101.
        if (all || is_sampled(c)) out.push_back({c, static_cast<uint32_t>(offset + 1 + s)});
    }
    return out;
}

std::string random_dna(MT_random& rng, size_t n, double n_rate) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (rng.uniform_real() < n_rate) s += "NnX-"[rng.uniform_index(4)];
        else s += "ACGTacgt"[rng.uniform_index(8)];
    }
    return s;
}

}  // namespace

TEST(KmerCode, BaseTableMatchesTheFourBases) {
    // Where char is signed, values from 128 up reach base_code as negative numbers, so this also
    // covers its indexing.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(base_code(static_cast<char>(c)), base_code_of(static_cast<unsigned char>(c))) << c;
}

TEST(KmerCode, CodesAndRolling) {
    // The first letter sits in the lowest two bits, with A=0, C=1, G=2, T=3: 0 + 1*4 + 2*16 + 3*64
    // = 228.
    EXPECT_EQ(kmer_code("ACGT", 4), 228u);
    EXPECT_EQ(kmer_code("acgt", 4), 228u);
    EXPECT_EQ(kmer_code("TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", 32), ~uint64_t(0));
    const std::string s = "GATTACAGATTACACCGGTTAACGTAGCTAGCATCG";
    // At k = 32 the code fills all 64 bits, the edge where a mask built by shifting by 2k would be
    // undefined.
    for (int k : {1, 10, 22, 32}) {
        uint64_t code = kmer_code(s.data(), k);
        for (size_t i = 1; i + k <= s.size(); ++i) {
            code = roll_code(code, static_cast<uint64_t>(base_code(s[i + k - 1])), k);
            ASSERT_EQ(code, kmer_code(s.data() + i, k)) << k << " " << i;
        }
    }
}

TEST(KmerCode, SamplingRule) {
    // 5, 7, 13 and 31 each meet a different one of the first four tests; 47 meets the last but
    // also the first, since 47 % 7 is 5.
    const std::pair<uint64_t, bool> cases[] = {{0, false}, {5, true},  {7, true},  {12, true},  {13, true},
                                               {47, true}, {1, false}, {2, false}, {31, true},  {100, false},
                                               {~uint64_t(0), ~uint64_t(0) % 7 == 5 || ~uint64_t(0) % 17 == 7 ||
                                                                  ~uint64_t(0) % 19 == 13 || ~uint64_t(0) % 53 == 31 ||
                                                                  ~uint64_t(0) % 71 == 47}};
    for (auto c : cases) EXPECT_EQ(is_sampled(c.first), c.second) << c.first;
    // The look-up form against the five tests: a run of small codes and random 64-bit ones.
    auto rule = [](uint64_t v) { return v % 7 == 5 || v % 17 == 7 || v % 19 == 13 || v % 53 == 31 || v % 71 == 47; };
    MT_random rng;
    for (uint64_t i = 0; i < 400000; ++i) {
        const uint64_t v = i < 200000 ? i : rng.genrand64_int64();
        ASSERT_EQ(is_sampled(v), rule(v)) << v;
    }
}

TEST(KmerCode, SpacedCodeDropsTheMiddleAndSetsTheMarker) {
    // Letters 1-5 and 10-14 kept, 6-9 dropped, bit 20 set.
    std::string w = "ACGTA" "TTTT" "CCGGA";
    std::string kept = "ACGTA" "CCGGA";
    uint64_t c = kmer_code(w.data(), 14);
    EXPECT_EQ(spaced_code(c, 10, 4), kmer_code(kept.data(), 10) + (uint64_t(1) << 20));
    // The middle letters do not matter.
    std::string other = "ACGTA" "GACT" "CCGGA";
    EXPECT_EQ(spaced_code(kmer_code(other.data(), 14), 10, 4), spaced_code(c, 10, 4));
    // Largest index k: 32 letters, marker at bit 56.
    std::string big(32, 'T');
    // The 28 kept T's set bits 0 to 55 and the marker sets bit 56, giving 57 ones.
    EXPECT_EQ(spaced_code(kmer_code(big.data(), 32), 28, 4), (uint64_t(1) << 57) - 1);
}

TEST(WindowScanners, WindowCountsAtTheEdges) {
    std::string s25 = "ACGTTGCAAGCTTGACCATGGATCC";
    ASSERT_EQ(s25.size(), 25u);
    std::vector<twoint3_hash> list;
    EXPECT_EQ(normal_index(s25.substr(0, 10), 0, &list, 10, 0, true), 1);
    EXPECT_EQ(list.at(0).pos, 1u);
    EXPECT_EQ(normal_index(s25.substr(0, 9), 0, nullptr, 10, 0, false), 0);
    list.clear();
    // 25 letters hold 25 - 10 + 1 = 16 windows, the last starting at index 15.
    EXPECT_EQ(normal_index(s25, 0, &list, 10, 0, true), 16);
    EXPECT_EQ(list.back().pos, 16u);
    uint64_t last_code = list.back().code;
    EXPECT_EQ(last_code, kmer_code(s25.data() + 15, 10));
    // Second sequence after one of 100 letters.
    list.clear();
    normal_index(s25, 100, &list, 10, 0, true);
    EXPECT_EQ(list.at(0).pos, 101u);
    EXPECT_EQ(spaced_index(s25.substr(0, 13), 0, nullptr, 10, 4, 4, false), 0);
    // A spaced window spans 10 + 4 letters, so 25 - 14 + 1 = 12 fit, and 13 letters above hold
    // none.
    EXPECT_EQ(spaced_index(s25, 0, nullptr, 10, 4, 4, false), 12);
}

TEST(WindowScanners, OneInvalidLetterRemovesTheWindowsHoldingIt) {
    MT_random rng;
    std::string s = random_dna(rng, 200, 0.0);
    std::string with_n = s;
    with_n[100] = 'N';
    // Modes 0 and 4 keep every valid window, so the differences are exact: starts 91 to 100 cover
    // index 100 here, and 87 to 100 for the spaced windows.
    EXPECT_EQ(normal_index(s, 0, nullptr, 10, 0, false) - normal_index(with_n, 0, nullptr, 10, 0, false), 10);
    EXPECT_EQ(spaced_index(s, 0, nullptr, 10, 4, 4, false) - spaced_index(with_n, 0, nullptr, 10, 4, 4, false), 14);
}

TEST(WindowScanners, MatchTheReferenceInEveryMode) {
    MT_random rng;
    for (int round = 0; round < 20; ++round) {
        std::string seq = random_dna(rng, 300 + rng.uniform_index(300), round % 2 ? 0.02 : 0.0);
        uint32_t offset = static_cast<uint32_t>(rng.uniform_index(1000000));
        for (int k : {10, 16, 22, 28}) {
            for (int mode = 0; mode <= 4; ++mode) {
                std::vector<twoint3_hash> expect, got;
                // Modes 0 and 1 take contiguous windows, 2 and 4 spaced ones, 3 both; 0 and 4 skip
                // sampling.
                if (mode <= 1 || mode == 3) {
                    auto n = reference_windows(seq, offset, k, 4, false, mode == 0);
                    expect.insert(expect.end(), n.begin(), n.end());
                    int64_t counted = normal_index(seq, offset, nullptr, k, mode, false);
                    EXPECT_EQ(normal_index(seq, offset, &got, k, mode, true), counted);
                }
                if (mode >= 2) {
                    auto sp = reference_windows(seq, offset, k, 4, true, mode == 4);
                    expect.insert(expect.end(), sp.begin(), sp.end());
                    // In mode 3 the list already holds contiguous entries, which lack the marker,
                    // so the check below starts after them.
                    size_t before = got.size();
                    int64_t counted = spaced_index(seq, offset, nullptr, k, 4, mode, false);
                    EXPECT_EQ(spaced_index(seq, offset, &got, k, 4, mode, true), counted);
                    for (size_t i = before; i < got.size(); ++i) EXPECT_EQ(got[i].code >> (2 * k), 1u);
                }
                ASSERT_EQ(got, expect) << "k " << k << " mode " << mode << " round " << round;
            }
        }
    }
}

TEST(WindowScanners, BothKindsAtOnePositionInModeThree) {
    std::string s = "ACGTACGTACGTACGTACGTACGT";
    std::vector<twoint3_hash> list;
    // Without sampling, 24 letters give 24 - 10 + 1 = 15 entries, which fixes the first spaced one
    // at index 15.
    normal_index(s, 0, &list, 10, 0, true);
    spaced_index(s, 0, &list, 10, 4, 4, true);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().pos, 1u);
    EXPECT_EQ(list[15].pos, 1u);  // 15 contiguous windows first
    uint64_t contiguous = list.front().code, spaced = list[15].code;
    EXPECT_NE(contiguous, spaced);
}
