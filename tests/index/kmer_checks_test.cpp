/*
 * Runs the check_idx and index_depth commands through run_kelvora and compares their status,
 * output and messages with expected text. That text is either written out or rebuilt with
 * kmer_code, is_sampled and a fresh MT_random. The rebuilt form works only while the test draws
 * random bases in the same order as the command, from the same starting state. A code holds two
 * bits per letter, A, C, G, T as 0 to 3, with the first letter in the lowest bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mt_random.h"
#include "index/kmer_code.h"
#include "support/test_support.h"

using test_support::banner;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// One line of check_idx: strand, k-mer text, code, and " *" when the code is sampled.
std::string kmer_line(int strand, const char* text, uint64_t code) {
    // The mark is computed from the code, so lines with randomly drawn bases come out right
    // whatever was drawn. The parentheses are needed because + binds tighter than the conditional
    // operator.
    return "[" + std::to_string(strand) + "]" + text + "|" + std::to_string(code) + (is_sampled(code) ? " *" : "") +
           "\n";
}

}  // namespace

// The 12 letters hold three windows of 10, and the read is its own reverse complement, so both
// strands list the same three. For ACGTACGTAC, each ACGT contributes 228: 228 + 228 * 256 + (1 <<
// 18) = 320740.
TEST(CheckIdx, ListsBothStrands) {
    auto r = run_kelvora({"check_idx", "ACGTACGTACGT", "10"});
    EXPECT_EQ(r.status, 0);
    const std::string strand = "ACGTACGTAC|320740\n[#]CGTACGTACG|604473\n[#]GTACGTACGT|937550 *\n";
    std::string expect;
    for (char n : {'0', '1'}) {
        // Each # stands for the strand digit; the first line's prefix is added here because the
        // shared text starts without one.
        std::string lines = "[#]" + strand;
        for (char& c : lines)
            if (c == '#') c = n;
        expect += lines;
    }
    EXPECT_EQ(r.out, expect);
    EXPECT_EQ(kmer_code("GTACGTACGT", 10), 937550u);

    EXPECT_EQ(run_kelvora({"check_idx", "ACGTACGTAC", "10"}).out,
              "[0]ACGTACGTAC|320740\n[1]GTACGTACGT|937550 *\n");
    // Nine letters hold no window of 10, which is an empty result and not an error.
    auto short_read = run_kelvora({"check_idx", "ACGTACGTA", "10"});
    EXPECT_EQ(short_read.status, 0);
    EXPECT_EQ(short_read.out, "");
}

TEST(CheckIdx, NonBasesDrawRandomBasesInOrder) {
    auto r = run_kelvora({"check_idx", "ANGT", "3"});
    ASSERT_EQ(r.status, 0);
    // Strand 0 draws for N first, then strand 1 (ACNT) for its N.
    MT_random rng;
    // One draw serves one N in all the windows that cover it: n0 goes into both ANG and NGT. The
    // declarators are evaluated left to right, so n0 is the first draw.
    uint64_t n0 = rng.random_base(), n1 = rng.random_base();
    uint64_t c0 = 0 + (n0 << 2) + (2 << 4), c1 = n0 + (2 << 2) + (3 << 4);
    uint64_t r0 = 0 + (1 << 2) + (n1 << 4), r1 = 1 + (n1 << 2) + (3 << 4);
    EXPECT_EQ(r.out,
              kmer_line(0, "ANG", c0) + kmer_line(0, "NGT", c1) + kmer_line(1, "ACN", r0) + kmer_line(1, "CNT", r1));
    // A second run gives the same text, so the random bases must not depend on anything that
    // varies between runs.
    EXPECT_EQ(run_kelvora({"check_idx", "ANGT", "3"}).out, r.out);
}

TEST(CheckIdx, StrandOneTextsExchangeIupacLetters) {
    // Strand 1 of ARKGT is ACMYT; each strand draws one random base per letter other than A, C, G, T, in order.
    auto r = run_kelvora({"check_idx", "ARKGT", "5"});
    ASSERT_EQ(r.status, 0);
    MT_random rng;
    // b0 and b1 stand for R and K on strand 0, b2 and b3 for M and Y on strand 1.
    const uint64_t b0 = rng.random_base(), b1 = rng.random_base(), b2 = rng.random_base(), b3 = rng.random_base();
    const uint64_t c0 = 0 + (b0 << 2) + (b1 << 4) + (2 << 6) + (3 << 8);
    const uint64_t c1 = 0 + (1 << 2) + (b2 << 4) + (b3 << 6) + (3 << 8);
    EXPECT_EQ(r.out, kmer_line(0, "ARKGT", c0) + kmer_line(1, "ACMYT", c1));
}

TEST(IndexDepth, SampledStartsAndTheLettersAroundANonBase) {
    temp_dir dir;
    const int k = 10;
    MT_random rng;
    std::string seq;
    for (int i = 0; i < 60; ++i) seq += "ACGT"[rng.uniform_index(4)];
    const size_t p = 30;  // 1-based position of the N
    seq[p - 1] = 'N';
    // The line break after 25 letters and the blank line must not count as positions. The second
    // sequence contains GTACGTACGT, whose code is sampled, yet no line is expected for it: the
    // output covers the first sequence only.
    write_file(dir.file("g.fa"), ">first one\n" + seq.substr(0, 25) + "\n\n" + seq.substr(25) + "\n>second\nACGTACGTACGTACGT\n");
    auto r = run_kelvora({"index_depth", dir.file("g.fa"), "10"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner() + "Found first\n");
    std::string expect;
    auto line = [&](size_t pos) { expect += "first\t" + std::to_string(pos) + "\t1\n"; };
    // Windows that end before the N start at 1 to 20 and are listed only when sampled.
    for (size_t s = 1; s + k - 1 < p; ++s)
        if (is_sampled(kmer_code(seq.data() + s - 1, k))) line(s);
    // Starts 21 to 31 are listed whether sampled or not: one for the N itself and one for each of
    // the ten letters after it.
    for (size_t s = p - k + 1; s <= p + 1; ++s) line(s);
    // Start 31 is the first window clear of the N. The loop above has already listed it, so it
    // gets a second line if its code is sampled.
    for (size_t s = p + 1; s + k - 1 <= seq.size(); ++s)
        if (is_sampled(kmer_code(seq.data() + s - 1, k))) line(s);
    EXPECT_EQ(r.out, expect);
}

// A full recovery after the N at 14 would list starts 5 to 15, but only four letters follow it.
TEST(IndexDepth, EndsInsideTheRecoveryAndSkipsEarlyNonBases) {
    temp_dir dir;
    // N before the first window only delays it; the run after the last N
    // never reaches k letters again, so the lines stop at the end.
    write_file(dir.file("g.fa"), ">s\nNAAAAAAAAAAAANAAAA\n");
    auto r = run_kelvora({"index_depth", dir.file("g.fa"), "10"});
    ASSERT_EQ(r.status, 0);
    // Windows of poly-A have code 0, never sampled; the N at 14 writes 5, then
    // the four letters after it write 6 to 9.
    EXPECT_EQ(r.out, "s\t5\t1\ns\t6\t1\ns\t7\t1\ns\t8\t1\ns\t9\t1\n");
}

TEST(KmerInspection, Errors) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGT\n");
    const std::string check_usage =
        "Usage: kelvora check_idx <seq> <kmer_size>\n    seq       -- Read sequence\n"
        "    kmer_size -- k-mer size to analyze\nOutput the k-mers within a read that will be used for index mode 1\n\n";
    const std::string depth_usage = "Usage: kelvora index_depth <FASTQ file> <kmer_size>\nGet depth for a FASTQ file\n\n";
    struct failure {
        std::vector<std::string> words;
        std::string err;
    };
    // A size that is no number is read as 0 and so reported as 0. A directory gets the message for
    // a failed read, a missing file the one for a failed open.
    const failure cases[] = {
        {{"check_idx"}, check_usage},
        {{"check_idx", "ACGT", "3", "x"}, check_usage},
        {{"check_idx", "ACGT", "0"}, "ERROR: k-mer size must be between 1 and 32: 0\n"},
        {{"check_idx", "ACGT", "x"}, "ERROR: k-mer size must be between 1 and 32: 0\n"},
        {{"check_idx", "ACGT", "33"}, "ERROR: k-mer size must be between 1 and 32: 33\n"},
        {{"index_depth", dir.file("g.fa")}, depth_usage},
        {{"index_depth", dir.file("g.fa"), "-2"}, "ERROR: k-mer size must be between 1 and 32: -2\n"},
        {{"index_depth", dir.file("g.fa"), "40"}, "ERROR: k-mer size must be between 1 and 32: 40\n"},
        {{"index_depth", dir.file("none.fa"), "10"}, "Error: cannot open input file: " + dir.file("none.fa") + "\n"},
        {{"index_depth", dir.path, "10"}, "Error: cannot read input file: " + dir.path + "\n"},
    };
    for (const failure& f : cases) {
        auto r = run_kelvora(f.words);
        EXPECT_EQ(r.status, 3) << f.err;
        EXPECT_EQ(r.err, banner() + f.err);
        EXPECT_EQ(r.out, "");
    }
    // 32 is the largest size accepted, as 32 letters of two bits fill a 64-bit code exactly.
    EXPECT_EQ(run_kelvora({"check_idx", std::string(40, 'G'), "32"}).status, 0);
}
