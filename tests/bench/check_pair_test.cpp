/*
 * Checks how paired-end alignments are judged, first at the kernel and then through the check_pair
 * command. judge() sends SAM text through the line reader, the grouping by read name and
 * check_pair_kernel, using files in a temporary directory, and returns the counters and the
 * rejected records. The command tests compare exit status, both output streams and the files
 * written under the prefix. Both levels build their input with pair(), and the truth for a pair
 * travels inside its read name, as in FWD and REV.
 */
#include "bench/check_pair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench_fixtures.h"
#include "support/test_support.h"

using bench_fixtures::map_file;
using bench_fixtures::sam;
using test_support::banner;
using test_support::read_file;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

struct pair_result {
    std::vector<int64_t> counts;  // mapped, unique, MAPQ mapped, correct, unique correct, MAPQ correct
    // Sum of the line counts that the kernel reports, one per group; a pair with two alignments
    // gives 2.
    int64_t lines = 0;
    std::string wrong_sam;
};

// Runs one SAM text through the kernel with a wiggle of 5. A null map selects the plain position
// test; the kernel still takes a map by reference, so an empty one stands in and the last argument
// tells it which test to use.
pair_result judge(const std::string& text, int min_mapq, int min_len, const coordinate_map* map = nullptr) {
    temp_dir dir;
    write_file(dir.file("in.sam"), text);
    line_reader_t in;
    open_line_reader(in, dir.file("in.sam"));
    output_file_t fq, wrong;
    open_output_file(fq, dir.file("wrong.fq"));
    open_output_file(wrong, dir.file("wrong.sam"));
    check_counts_t c;
    const coordinate_map empty;
    pair_result r;
    // Passing true cuts the mate suffix from the names, so "/1" and "/2" records fall into one
    // group and reach the kernel together.
    read_qname_groups(in, "in.sam", true,
                      [&](qname_group_t& group, int& line_count) {
                          return check_pair_kernel(group, map ? *map : empty, 5, min_mapq, min_len, fq, wrong, c,
                                                   line_count, map != nullptr);
                      },
                      r.lines);
    // Closing comes before read_file() below, so that text still held in the output buffer is in
    // the file when it is read back.
    close_output_file(wrong);
    r.counts = {c.mapped, c.unique_mapped, c.mapq_mapped, c.correct, c.unique_correct, c.mapq_correct};
    r.wrong_sam = read_file(dir.file("wrong.sam"));
    return r;
}

// The two records of a pair: the first mate with its flag, position and mate position, then the second mate.
std::string pair(const std::string& name, int flag1, long pos1, long pnext1, int mapq2 = 60,
                 const std::string& cigar2 = "4M", long tlen = 350, const std::string& rnext = "=",
                 const std::string& seq = "ACGT") {
    // 0x81 marks a paired second mate, and its strand is the opposite of the first mate's: 0x61
    // (forward, mate reverse) gives 0x91, and 0x51 (reverse) gives 0xA1.
    const int flag2 = 0x81 | ((flag1 & 0x10) ? 0x20 : 0x10);
    // The second record mirrors the first: position and mate position change places and the
    // template length changes sign. rnext applies to the first record alone, mapq2 and cigar2 to
    // the second alone.
    return sam(name + "/1", flag1, "chr1", pos1, 60, "4M", rnext, pnext1, tlen, seq) +
           sam(name + "/2", flag2, "chr1", pnext1, mapq2, cigar2, "=", pos1, -tlen, seq);
}

// The names carry the true sequence and both ends. With a last field of 0 the first mate belongs
// near 1000 and the second near 1250; with 1, as in REV, the ends change places.
const std::string FWD = "5;chr1:1000;1250;350;0";
const std::string REV = "6;chr1:1000;1250;350;1";

}  // namespace

TEST(CheckPairKernel, JudgesPairsByBothMates) {
    using counts = std::vector<int64_t>;
    struct row {
        const char* what;
        std::string sam;
        int min_len;
        counts expect;
        int64_t lines;
        // Whether the wrong-alignment SAM file must hold anything; its text isn't compared here.
        bool written;
    };
    // The second mate comes first and has the CIGAR "*". Unlike the row where the unaligned record
    // comes second, this group counts no line and is written out as wrong.
    const std::string mate2_first_unplaced =
        sam(FWD + "/2", 0x91, "chr1", 1251, 60, "*", "=", 1000, -350) + sam(FWD + "/1", 0x61, "chr1", 1000, 60,
                                                                             "4M", "=", 1251, 350);
    // A mate at 1300 misses 1250 by 50, past the wiggle of 5, so the pair counts as mapped but not
    // correct. MAPQ 10 on the second mate alone takes a pair out of both MAPQ counters, and a
    // wrong pair is then not written either. Two alignments of one pair leave the unique and MAPQ
    // counters at 0 and count two lines. Without a truth in the name, a template length of 0 or
    // 600 leaves the pair unmapped, while 300 counts as mapped.
    const std::vector<row> rows = {
        {"forward pair at its truth", pair(FWD, 0x61, 1000, 1251), 0, {1, 1, 1, 1, 1, 1}, 1, false},
        {"mate beyond the wiggle", pair(FWD, 0x61, 1000, 1300), 0, {1, 1, 1, 0, 0, 0}, 1, true},
        {"reverse pair at its truth", pair(REV, 0x51, 1250, 1000), 0, {1, 1, 1, 1, 1, 1}, 1, false},
        {"reverse pair at swapped ends", pair(REV, 0x51, 1000, 1250), 0, {1, 1, 1, 0, 0, 0}, 1, true},
        {"mate on another reference", pair(FWD, 0x61, 1000, 1251, 60, "4M", 350, "chr2"), 0, {1, 1, 1, 0, 0, 0},
         1, true},
        {"second mate unaligned", pair(FWD, 0x61, 1000, 1251, 60, "*"), 0, {0, 0, 0, 0, 0, 0}, 1, false},
        {"unaligned record first", mate2_first_unplaced, 0, {0, 0, 0, 0, 0, 0}, 0, true},
        {"no truth, long template", pair("p", 0x61, 1000, 1251, 60, "4M", 600), 0, {0, 0, 0, 0, 0, 0}, 1, true},
        {"no truth, zero template", pair("p", 0x61, 1000, 1251, 60, "4M", 0), 0, {0, 0, 0, 0, 0, 0}, 1, true},
        {"no truth, normal template", pair("p", 0x61, 1000, 1251, 60, "4M", 300), 0, {1, 1, 1, 0, 0, 0}, 1, false},
        {"mates shorter than min_len", pair(FWD, 0x61, 1000, 1251, 60, "4M", 350, "=", std::string(36, 'A')), 50,
         {0, 0, 0, 0, 0, 0}, 0, true},
        {"low MAPQ on the second mate, correct", pair(FWD, 0x61, 1000, 1251, 10), 0, {1, 1, 0, 1, 1, 0}, 1, false},
        {"low MAPQ on the second mate, wrong", pair(FWD, 0x61, 1000, 1300, 10), 0, {1, 1, 0, 0, 0, 0}, 1, false},
        {"two alignments as four records", pair(FWD, 0x61, 1000, 1251) + pair(FWD, 0x61, 5000, 5251), 0,
         {1, 0, 0, 1, 0, 0}, 2, false},
        {"random pair", pair("12;*:*;*;310;1", 0x61, 1000, 1251), 0, {1, 1, 1, 0, 0, 0}, 1, false},
    };
    for (const row& t : rows) {
        pair_result r = judge(t.sam, 20, t.min_len);
        EXPECT_EQ(r.counts, t.expect) << t.what;
        EXPECT_EQ(r.lines, t.lines) << t.what;
        EXPECT_EQ(!r.wrong_sam.empty(), t.written) << t.what;
    }
}

TEST(CheckPairKernel, MapTestsBothMatesOnTheFirstMatesReference) {
    coordinate_map map;
    map["chr1"] = std::vector<uint32_t>(2000);
    // Index i holds the value for 1-based position i + 1. Position 1000 maps to 1000, but position
    // 1251 (index 1250) maps to 1250 + 1 + 20 = 1271.
    for (uint32_t i = 0; i < 2000; ++i) map["chr1"][i] = i + 1 + (i >= 1100 ? 20 : 0);  // 20 bases inserted
    // Truth in mutated coordinates: mate 2 at 1271 stands at input position 1251.
    EXPECT_EQ(judge(pair("5;chr1:1000;1270;350;0", 0x61, 1000, 1251), 0, 0, &map).counts,
              (std::vector<int64_t>{1, 1, 1, 1, 1, 1}));
    // FWD names 1250 for the second mate, while the map turns its position into 1271. That is 21
    // away, past the wiggle of 5, so the pair stays mapped but is no longer correct.
    EXPECT_EQ(judge(pair(FWD, 0x61, 1000, 1251), 0, 0, &map).counts, (std::vector<int64_t>{1, 1, 1, 0, 0, 0}));
}

namespace {

const std::string PAIR_USAGE =
    "Usage: kelvora check_pair [map_file] <sam_file> <wiggle_bp> <num_pairs> \n"
    "<min_mapq> <min_len> <prefix>\n"
    "SAM file must be sorted by read name. \n"
    "must be all paired (I don't check for this)\n"
    "    map_file       -- The map_file as generated by random_genome\n"
    "    sam_file       -- The SAM file generated by aligner (should be paired)\n"
    "    wiggle_bp      -- How close the alignment should be to be considered correct\n"
    "    num_pairs      -- Number of pairs in original FASTQ file\n"
    "    min_mapq       -- Count pairs with minimum MAPQ greater or equal to this\n"
    "    min_len        -- both pairs shorter than this will be ignored\n"
    "    output_prefix  -- Useful statistics outputted with this prefix\n"
    "May not support all aligners, tested with BWA, Stampy, Bowtie, SOAP2\n"
    "and Novoalign. Result written to stdout. \n\n";

}  // namespace

TEST(CheckPair, CommandRunWithMapAndWrongFiles) {
    temp_dir dir;
    // The two end pairs decode to one run from 1 to 2000, so each position maps to itself and the
    // verdicts equal those of the plain test.
    write_file(dir.file("g.map"), map_file({{"chr1", 2000, {{1, 1}, {2000, 2000}}}}));
    write_file(dir.file("in.sam"), "@SQ\tSN:chr1\tLN:2000\n" + pair(FWD, 0x61, 1000, 1251) +
                                       pair(REV, 0x51, 1000, 1250) + "bad\tline\n" + pair("7;chr1:10;60;54;0", 0x61, 10, 60));
    auto r = run_kelvora({"check_pair", dir.file("g.map"), dir.file("in.sam"), "5", "4", "20", "0", dir.file("o")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner() + "Number of Chromosomes: 1\nSkipped SAM line 6: fewer than 11 fields\n");
    EXPECT_EQ(r.out,
              "Total reads:          4\n"
              "Total reads mapped:   3  (75%)\n"
              "Total reads correct:  2  (66.6667%)\n"
              "Total unique mapped:  3  (75%)\n"
              "Total unique correct: 2  (66.6667%)\n"
              "Total mapq>=20 mapped:  3  (75%)\n"
              "Total mapq>=20 correct: 2  (66.6667%)\n"
              "Total multi mapped:   0 (0.0%)\n"
              "Total multi correct:  0 (100.0%)\n"
              "Total alignments:     3\n");
    EXPECT_EQ(read_file(dir.file("o.err")), "");
    // Both mates appear under the same name because the suffix was cut. ACGT is its own reverse
    // complement, so the expected bases read the same on either strand.
    EXPECT_EQ(read_file(dir.file("o_wrong.fq")), "@" + REV + "\nACGT\n+\nIIII\n@" + REV + "\nACGT\n+\nIIII\n");
    std::string expect_sam = pair(REV, 0x51, 1000, 1250);
    // The expected file is derived from the input: first the slash and the digit after it go from
    // each name, then the loop below puts a tab before each line end.
    for (size_t at = 0; (at = expect_sam.find("/", at)) != std::string::npos;) expect_sam.erase(at, 2);
    // The insertion moves the line end to at + 1, so the search resumes at at + 2; a smaller step
    // would find the same line end again without end.
    for (size_t at = 0; (at = expect_sam.find("\n", at)) != std::string::npos; at += 2) expect_sam.insert(at, "\t");
    EXPECT_EQ(read_file(dir.file("o_wrong.sam")), expect_sam);

    // A first mate on the truth's sequence that the map lacks ends the run.
    write_file(dir.file("g.map"), map_file({{"chr2", 10, {{1, 1}, {10, 10}}}}));
    // The map now knows chr2 alone while the reads lie on chr1, so the run stops with status 1
    // before any statistics are printed.
    r = run_kelvora({"check_pair", dir.file("g.map"), dir.file("in.sam"), "5", "4", "20", "0", dir.file("o")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, banner() + "Number of Chromosomes: 1\nreference not found in map: chr1\n");
}

TEST(CheckPair, UsageAndOpenFailures) {
    temp_dir dir;
    write_file(dir.file("in.sam"), "");
    // Valid calls have six words, or seven with a map. The last row fails because the directory
    // "no" doesn't exist, so the first output file can't be created.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{}, PAIR_USAGE},
        {{"a", "b", "c", "d", "e"}, PAIR_USAGE},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, PAIR_USAGE},
        {{dir.file("x.map"), dir.file("in.sam"), "5", "4", "20", "0", dir.file("o")},
         "Could not open map file: " + dir.file("x.map") + "\n"},
        {{dir.file("x.sam"), "5", "4", "20", "0", dir.file("o")}, "Could not open SAM file: " + dir.file("x.sam") + "\n"},
        {{dir.file("in.sam"), "5", "4", "20", "0", dir.file("no/o")},
         "Could not write to fq file: " + dir.file("no/o") + "_wrong.fq\n"},
    };
    for (const auto& t : rows) {
        std::vector<std::string> words = {"check_pair"};
        words.insert(words.end(), t.first.begin(), t.first.end());
        auto r = run_kelvora(words);
        // Six or seven words pass the count check and fail later on a file, giving 1; other counts
        // give the usage text and 3.
        EXPECT_EQ(r.status, t.first.size() == 6 || t.first.size() == 7 ? 1 : 3);
        EXPECT_EQ(r.err, banner() + t.second);
        EXPECT_EQ(r.out, "");
    }
}
