/*
 * Tests the pieces on which the alignment checkers are built: loading a coordinate map, the two
 * position tests, grouping SAM records by read name, and counting and printing the results. Map
 * bytes are assembled in memory and loaded through load(), while SAM text goes through a temporary
 * file and group_lines(), whose small kernel records what it is given. Both helpers capture
 * standard error, since messages are part of the expected result. Damaged maps, extreme numbers
 * and empty input have their own cases.
 */
#include "bench/checker_foundations.h"

#include <gtest/gtest.h>

#include <sstream>

#include "bench_fixtures.h"
#include "support/test_support.h"

using bench_fixtures::map_file;
using bench_fixtures::sam;

namespace {

struct loaded_map {
    bool ok;
    coordinate_map map;
    std::string err;
};

loaded_map load(const std::string& bytes, bool print_lengths) {
    std::istringstream in(bytes);
    loaded_map r;
    testing::internal::CaptureStderr();
    r.ok = load_coordinate_map(in, r.map, print_lengths);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

using values = std::vector<uint32_t>;

}  // namespace

TEST(CoordinateMap, DecodesRunsSingletonsAndDeletions) {
    // A pair is a base number and its value; bases between two pairs take values that count up by
    // one. In "worked", (1,1) and (4,4) give 1 2 3 4, the zeros at 5 and 6 are stored as they
    // stand, (7,5) and (9,7) give 5 6 7, and (10,11) and (11,12) follow as single values. In
    // "lead", (2,0) and (5,3) give 1 2 3 for bases 3 to 5.
    const std::string bytes = map_file({
        {"worked", 11, {{1, 1}, {4, 4}, {5, 0}, {6, 0}, {7, 5}, {9, 7}, {10, 11}, {11, 12}}},
        {"run", 5, {{1, 2}, {5, 6}}},
        {"hole", 3, {{1, 2}, {2, 0}, {3, 3}}},
        {"lead", 5, {{1, 0}, {2, 0}, {5, 3}}},
        {"one", 1, {{1, 1}}},
        {"empty", 0, {}},
    });
    loaded_map r = load(bytes, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.map["worked"], (values{1, 2, 3, 4, 0, 0, 5, 6, 7, 11, 12}));
    EXPECT_EQ(r.map["run"], (values{2, 3, 4, 5, 6}));
    EXPECT_EQ(r.map["hole"], (values{2, 0, 3}));
    EXPECT_EQ(r.map["lead"], (values{0, 0, 1, 2, 3}));
    EXPECT_EQ(r.map["one"], (values{1}));
    // The key is counted before the next line uses operator[], which would itself create a missing
    // entry and hide its absence.
    EXPECT_EQ(r.map.count("empty"), 1u);
    EXPECT_TRUE(r.map["empty"].empty());
    EXPECT_EQ(r.err,
              "Number of Chromosomes: 6\nworked Length: 11\nrun Length: 5\nhole Length: 3\nlead Length: 5\n"
              "one Length: 1\nempty Length: 0\n");
    // Without the flag the per-sequence lengths are left out, but the count line is still printed.
    EXPECT_EQ(load(bytes, false).err, "Number of Chromosomes: 6\n");
}

TEST(CoordinateMap, RepeatedNameAppendsAndNameStopsAtZeroByte) {
    // The explicit length of 5 keeps the zero byte and "cd" in the name; built from the literal
    // alone, the string would end at "ab". The file therefore stores five name bytes, and the map
    // key must still be "ab".
    std::string name_with_zero("ab\0cd", 5);
    loaded_map r = load(map_file({{"x", 2, {{1, 1}, {2, 2}}}, {"x", 1, {{1, 9}}}, {name_with_zero, 1, {{1, 4}}}}),
                        false);
    EXPECT_EQ(r.map["x"], (values{1, 2, 9}));
    EXPECT_EQ(r.map["ab"], (values{4}));
}

// A map that ends before its last value, or whose pairs run past a base count,
// is refused: nothing is padded with zeros, and no value is stored for a record
// the file does not hold whole (so a few damaged bytes cannot ask for 16 GiB).
TEST(CoordinateMap, DamagedMapsAreRefused) {
    // The count is a little-endian 64-bit number, so changing its first and last byte turns 1 into
    // a huge value. The first record stays whole, which moves the failure to record 2.
    std::string many_records = map_file({{"a", 2, {{1, 5}, {2, 6}}}});
    many_records[0] = '\xff';
    many_records[7] = '\x0f';
    // The cuts below follow its layout: bytes 0-7 hold the count, 8-15 the name length, 16 the
    // name, 17-24 the base count and 25-40 the two pairs. Length 12 thus ends in the name length
    // and 20 in the base count.
    const std::string full = map_file({{"a", 4, {{1, 1}, {4, 4}}}});
    const struct {
        const char* what;
        std::string bytes;
        std::string damage;  // the last line of standard error
    } cases[] = {
        {"empty file", "", "Damaged map file: it ends inside its sequence count\n"},
        {"cut in the count", full.substr(0, 5), "Damaged map file: it ends inside its sequence count\n"},
        {"cut in a name", full.substr(0, 12), "Damaged map file: it ends inside the name of sequence record 1\n"},
        {"cut in a base count", full.substr(0, 20), "Damaged map file: it ends inside the base count of sequence a\n"},
        {"no pairs after the base count", map_file({{"a", 4, {}}}),
         "Damaged map file: it ends inside the values of sequence a\n"},
        {"cut in a pair", full.substr(0, full.size() - 3), "Damaged map file: it ends inside the values of sequence a\n"},
        {"one value short", map_file({{"a", 4, {{1, 1}, {3, 3}}}}),
         "Damaged map file: it ends inside the values of sequence a\n"},
        {"count 2^32 - 1 and nothing after it", map_file({{"chr1", 4294967295u, {}}}),
         "Damaged map file: it ends inside the values of sequence chr1\n"},
        {"more records than the file holds", many_records,
         "Damaged map file: it ends inside the name of sequence record 2\n"},
        {"run past the base count", map_file({{"b", 3, {{1, 1}, {4000000000u, 4000000000u}}}}),
         "Damaged map file: sequence b has a pair at base 4000000000, past its 3 bases\n"},
        {"single pair past the base count", map_file({{"b", 3, {{1, 1}, {2, 7}, {9, 1}}}}),
         "Damaged map file: sequence b has a pair at base 9, past its 3 bases\n"},
        {"base count of 2^40", map_file({{"a", uint64_t(1) << 40, {{1, 1}}}}),
         "Damaged map file: sequence a claims 1099511627776 bases\n"},
    };
    for (const auto& c : cases) {
        loaded_map r = load(c.bytes, true);
        EXPECT_FALSE(r.ok) << c.what;
        // Guards the subtraction on the next line: with a shorter message it would wrap around and
        // substr() would throw instead of reporting a failed test.
        ASSERT_GE(r.err.size(), c.damage.size()) << c.what;
        // Just the end is compared, because the chromosome count and sequence lengths may already
        // have been printed before the damage was found.
        EXPECT_EQ(r.err.substr(r.err.size() - c.damage.size()), c.damage) << c.what;
        // No case has an acceptable sequence of more than 4 bases, so a longer vector would mean
        // that storage followed a claimed base count and not the pairs in the file.
        for (const auto& entry : r.map) EXPECT_LE(entry.second.size(), 4u) << c.what;
    }

    // A count of zero is a valid map, unlike a file with no bytes, which ends inside its count.
    loaded_map r = load(map_file({}), false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.map.empty());
    EXPECT_EQ(r.err, "Number of Chromosomes: 0\n");
}

TEST(WiggleTests, PlainAndThroughTheMap) {
    // The limit is inclusive on both sides: a distance of 3 passes with a wiggle of 3 and 4 does
    // not. A negative wiggle fails even at distance 0.
    EXPECT_TRUE(plain_wiggle_test(1003, 1000, 3));
    EXPECT_FALSE(plain_wiggle_test(1004, 1000, 3));
    EXPECT_TRUE(plain_wiggle_test(997, 1000, 3));
    EXPECT_FALSE(plain_wiggle_test(1000, 1000, -1));
    // The distance between these two doesn't fit in int64_t, so a plain signed subtraction would
    // overflow; the test must still fail the pair.
    EXPECT_FALSE(plain_wiggle_test(INT64_MAX, INT64_MIN, 5));

    struct row {
        values v;
        int64_t pos, truth;
        int wiggle;
        bool pass;
    };
    // Positions are 1-based. In the first row, position 4 holds 0, but one step forward stands 13,
    // so a wiggle of 1 passes and 0 fails. With {0, 0, 0, 50}, reaching 50 from position 1 takes
    // three steps, which needs a wiggle of at least 3. Positions 0 and 6 lie outside a five-entry
    // vector and fail whatever the wiggle.
    const std::vector<row> rows = {
        {{10, 11, 12, 0, 13}, 4, 13, 1, true},   // forward neighbour is the last entry
        {{10, 11, 12, 0, 13}, 4, 13, 0, false},
        {{10, 11, 12, 0, 13}, 6, 13, 1, false},  // beyond the vector
        {{10, 11, 12, 0, 13}, 0, 10, 5, false},
        {{10, 11, 12, 0, 13}, 4, 12, 1, true},   // backward neighbour
        {{100, 101, 102}, 2, 104, 3, true},
        {{100, 101, 102}, 2, 104, 2, false},
        {{0, 0, 0, 50}, 1, 50, 3, true},         // three bases of shift use up the wiggle
        {{0, 0, 0, 50}, 1, 50, 2, false},
        {{7}, 1, 7, -3, false},
        {{5, 6}, 1, INT64_MIN, 1000000000, false},  // huge wiggle stops at the ends of the vector
    };
    for (const row& r : rows)
        EXPECT_EQ(map_wiggle_test(r.v, r.pos, r.truth, r.wiggle), r.pass)
            << "pos " << r.pos << " truth " << r.truth << " wiggle " << r.wiggle;
}

namespace {

struct grouped {
    bool ok;
    int64_t total;
    std::vector<std::vector<std::string>> qnames;  // field 0 of each record, per group
    std::string err;
};

// Groups the text with a kernel that notes the names and asks to stop at a group called "stop".
// cut is passed on and decides whether mate suffixes are removed from the names.
grouped group_lines(const std::string& text, bool cut) {
    test_support::temp_dir dir;
    test_support::write_file(dir.file("in.sam"), text);
    line_reader_t in;
    EXPECT_TRUE(open_line_reader(in, dir.file("in.sam")));
    grouped g;
    g.total = 0;
    testing::internal::CaptureStderr();
    g.ok = read_qname_groups(in, "in.sam", cut,
                             [&g](qname_group_t& group, int& line_count) {
                                 std::vector<std::string> names;
                                 // Each name is copied into a string of its own, so it outlives
                                 // the group.clear() below.
                                 for (size_t i = 0; i < group.size; ++i) names.emplace_back(group[i].field(0));
                                 g.qnames.push_back(names);
                                 // Ten per record makes the total distinct from the number of
                                 // records and of groups, which shows that the reader adds up what
                                 // the kernel reports.
                                 line_count = int(group.size) * 10;
                                 group.clear();
                                 return names[0] != "stop";
                             },
                             g.total);
    g.err = testing::internal::GetCapturedStderr();
    return g;
}

}  // namespace

TEST(QnameGroups, ConsecutiveRecordsOfOneNameFormAGroup) {
    const std::string text = "@HD\tVN:1.0\n \t@SQ\tSN:chr1\n\n" + sam("a", 0, "chr1", 1, 0) + sam("a", 0, "chr1", 2, 0) +
                             "  " + sam("b", 0, "chr1", 3, 0).substr(0, 20) + "\r\n" + sam("b", 0, "chr1", 3, 0) +
                             sam("a", 0, "chr1", 4, 0) + sam("r/1", 0, "c", 1, 0) + sam("r/2", 0, "c", 1, 0) +
                             sam("r 1", 0, "c", 1, 0);
    // Dropping the final line feed checks that the last record is still delivered.
    const std::string last_without_feed = text.substr(0, text.size() - 1);
    grouped g = group_lines(last_without_feed, false);
    ASSERT_TRUE(g.ok);
    using names = std::vector<std::vector<std::string>>;
    // The later "a" forms a group of its own because "b" stands between. Seven records at ten each
    // give the total of 70.
    EXPECT_EQ(g.qnames, (names{{"a", "a"}, {"b"}, {"a"}, {"r/1"}, {"r/2"}, {"r 1"}}));
    EXPECT_EQ(g.total, 70);
    EXPECT_EQ(g.err, "Skipped SAM line 6: fewer than 11 fields\n");

    g = group_lines(last_without_feed, true);
    // With cutting on, a name ends at a slash or blank, so the last three records share "r". The
    // record's own field 0 is shortened too, not just the compared key.
    EXPECT_EQ(g.qnames, (names{{"a", "a"}, {"b"}, {"a"}, {"r", "r", "r"}}));

    g = group_lines("@HD\tVN:1.0\n", false);
    EXPECT_TRUE(g.ok);
    EXPECT_TRUE(g.qnames.empty());
    EXPECT_EQ(g.total, 0);
}

TEST(QnameGroups, AKernelCanStopTheRun) {
    grouped g = group_lines(sam("a", 0, "c", 1, 0) + sam("stop", 0, "c", 1, 0) + sam("b", 0, "c", 1, 0), false);
    EXPECT_FALSE(g.ok);
    // The group that asked for the stop is included; "b" after it isn't handed to the kernel.
    EXPECT_EQ(g.qnames.size(), 2u);
}

TEST(CheckStatistics, TenLinesWithTheirBlanks) {
    check_counts_t c;
    std::ostringstream none;
    // A fresh check_counts_t starts at zero. A mapped share of nothing prints as 0.0%, while a
    // correct share with nothing mapped prints as 100.0%.
    print_check_statistics(none, 100, c, 20, 0);
    EXPECT_EQ(none.str(),
              "Total reads:          100\n"
              "Total reads mapped:   0 (0.0%)\n"
              "Total reads correct:  0 (100.0%)\n"
              "Total unique mapped:  0 (0.0%)\n"
              "Total unique correct: 0 (100.0%)\n"
              "Total mapq>=20 mapped:  0 (0.0%)\n"
              "Total mapq>=20 correct: 0 (100.0%)\n"
              "Total multi mapped:   0 (0.0%)\n"
              "Total multi correct:  0 (100.0%)\n"
              "Total alignments:     0\n");

    // Mapped shares are taken of the 1000 reads, correct shares of their own mapped count: 900/950
    // = 94.7368%. The multi lines are differences, 950 - 900 = 50 and 900 - 855 = 45. A full
    // share, 800 of 800, prints as 100.0% after one blank, where other nonzero shares have two.
    c = {950, 900, 800, 900, 855, 800};
    std::ostringstream some;
    print_check_statistics(some, 1000, c, 0, 1234);
    EXPECT_EQ(some.str(),
              "Total reads:          1000\n"
              "Total reads mapped:   950  (95%)\n"
              "Total reads correct:  900  (94.7368%)\n"
              "Total unique mapped:  900  (90%)\n"
              "Total unique correct: 855  (95%)\n"
              "Total mapq>=0 mapped:  800  (80%)\n"
              "Total mapq>=0 correct: 800 (100.0%)\n"
              "Total multi mapped:   50  (5%)\n"
              "Total multi correct:  45  (90%)\n"
              "Total alignments:     1234\n");
}

// An unmapped group changes no counter, even when its other marks are set. A multi-mapped one
// counts in mapped and correct but stays out of the unique and MAPQ counters, although its MAPQ is
// sufficient.
TEST(CountJudgement, SixCountersByTheirRule) {
    struct row {
        group_judgement_t j;
        check_counts_t expect;
    };
    // mapped, multi, mapq_ok, correct
    const std::vector<row> rows = {
        {{false, false, true, true}, {0, 0, 0, 0, 0, 0}},
        {{true, false, true, true}, {1, 1, 1, 1, 1, 1}},
        {{true, false, false, true}, {1, 1, 0, 1, 1, 0}},
        {{true, true, true, true}, {1, 0, 0, 1, 0, 0}},
        {{true, false, true, false}, {1, 1, 1, 0, 0, 0}},
    };
    for (const row& r : rows) {
        check_counts_t c;
        count_judgement(r.j, c);
        EXPECT_EQ((std::vector<int64_t>{c.mapped, c.unique_mapped, c.mapq_mapped, c.correct, c.unique_correct,
                                        c.mapq_correct}),
                  (std::vector<int64_t>{r.expect.mapped, r.expect.unique_mapped, r.expect.mapq_mapped,
                                        r.expect.correct, r.expect.unique_correct, r.expect.mapq_correct}));
    }
}
