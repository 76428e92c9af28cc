/*
 * Fixes the exact bytes of the truth output: run-encoded position maps and their binary records,
 * read names, and the text lines for edits. The functions under test append to a string the caller
 * owns, so the tests clear it between cases or let several pieces build up and compare the whole.
 */
#include "bench/truth_formats.h"

#include <gtest/gtest.h>

namespace {

// Both ends are included: 1 to 7 gives seven values.
std::vector<uint32_t> iota_values(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t x = from; x <= to; ++x) v.push_back(x);
    return v;
}

// Standard pairs have the comparison and printing that EXPECT_EQ needs.
std::vector<std::pair<uint32_t, uint32_t>> as_pairs(const std::vector<map_pair_t>& pairs) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const map_pair_t& p : pairs) out.emplace_back(p.index, p.value);
    return out;
}

}  // namespace

// A pair is a 1-based index and the value there. Each 0 (a deleted base) gets its own pair, while
// a rising run is cut down to its ends. In the worked example 5, 6, 7 at indexes 7 to 9 become (7,
// 5) and (9, 7), and the jump to 11 starts a new run at index 10. After leading zeros the first
// run gives only its end: 0, 0, 1, 2, 3 ends in (5, 3) with no pair for index 3.
TEST(MapRuns, EncodesValueListsByTheirRunEnds) {
    std::vector<uint32_t> insertion_after_7 = iota_values(1, 7);
    for (uint32_t v : {12u, 13u, 14u}) insertion_after_7.push_back(v);
    struct Case {
        const char* what;
        std::vector<uint32_t> values;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
    };
    const std::vector<Case> cases = {
        {"worked example", {1, 2, 3, 4, 0, 0, 5, 6, 7, 11, 12},
         {{1, 1}, {4, 4}, {5, 0}, {6, 0}, {7, 5}, {9, 7}, {10, 11}, {11, 12}}},
        {"unmutated", iota_values(1, 1000), {{1, 1}, {1000, 1000}}},
        {"one base", {1}, {{1, 1}}},
        {"two bases", {1, 2}, {{1, 1}, {2, 2}}},
        {"empty", {}, {}},
        {"all deleted", {0, 0, 0}, {{1, 0}, {2, 0}, {3, 0}}},
        {"starts with a deletion", {0, 0, 1, 2, 3}, {{1, 0}, {2, 0}, {5, 3}}},
        {"insertion after base 7", insertion_after_7, {{1, 1}, {7, 7}, {8, 12}, {10, 14}}},
        {"ends with a deletion", {1, 2, 3, 0}, {{1, 1}, {3, 3}, {4, 0}}},
        {"lone value between breaks", {1, 5, 9}, {{1, 1}, {2, 5}, {3, 9}}},
    };
    for (const Case& c : cases) EXPECT_EQ(as_pairs(encode_map_runs(c.values)), c.pairs) << c.what;
}

TEST(MapRuns, RecordIsLittleEndianWithoutPadding) {
    std::string out;
    append_map_record(out, "c1", 3, encode_map_runs({1, 0, 2}));
    // The record is an 8-byte name length, the name without a terminator, an 8-byte 3, then two
    // 4-byte numbers per pair. The explicit length of 42 is needed because a string built from the
    // bare literal would stop at the first zero byte.
    const std::string expected("\x02\0\0\0\0\0\0\0"
                               "c1"
                               "\x03\0\0\0\0\0\0\0"
                               "\x01\0\0\0\x01\0\0\0"
                               "\x02\0\0\0\0\0\0\0"
                               "\x03\0\0\0\x02\0\0\0",
                               8 + 2 + 8 + 24);
    EXPECT_EQ(out, expected);
    out.clear();
    append_u32_le(out, 0x01020304u);
    append_u64_le(out, 0x1122334455667788ull);
    EXPECT_EQ(out, std::string("\x04\x03\x02\x01\x88\x77\x66\x55\x44\x33\x22\x11"));
}

TEST(ReadNames, AllFourForms) {
    std::string s;
    // The names come without the "@" that starts a FASTQ name line.
    append_single_read_name(s, 42, "chr1", 1001, 3, 1);
    EXPECT_EQ(s, "42;chr1:1001;3;1");
    s.clear();
    append_single_read_name(s, 1, "c", 7, -1, 0);
    EXPECT_EQ(s, "1;c:7;-1;0");
    s.clear();
    append_random_single_read_name(s, 3);
    EXPECT_EQ(s, "3;*:*;*");
    s.clear();
    // The two positions share one sequence name, and the last argument follows the slash to tell
    // the two reads of a pair apart.
    append_pair_read_name(s, 7, "chr1", 1001, 1201, 300, 0, 1);
    EXPECT_EQ(s, "7;chr1:1001;1201;300;0/1");
    s.clear();
    append_random_pair_read_name(s, 12, 310, 1, 1);
    s += ' ';
    append_random_pair_read_name(s, 12, 310, 1, 2);
    EXPECT_EQ(s, "12;*:*;*;310;1/1 12;*:*;*;310;1/2");
}

TEST(EditsLines, FieldOrderOfTheThreeKinds) {
    std::string s;
    append_snp_line(s, "chr2", 5, 'R', 'A');
    // The deleted bases are passed as pointer and length, and their letter case is kept: gT stays
    // gT.
    const std::string deleted = "gT";
    append_del_line(s, "chr2", 9, deleted.data(), deleted.size(), 5);
    // Writes the line only up to the tab after the length, so the caller must add the inserted
    // bases and the line feed.
    append_ins_line_head(s, "chr2", 7, 4);
    s += "ACGT\n";
    EXPECT_EQ(s, "chr2\t5\tSNP\tR\tA\nchr2\t9\tDEL\tgT\t5\nchr2\t7\tINS\t4\tACGT\n");
}
