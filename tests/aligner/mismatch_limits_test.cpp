/*
 * Checks the limits that pen_tester derives from a read length: how many mismatches and gap opens
 * a read may have, and which penalties follow from them. Expected mismatch limits come from tables
 * and from reference_limit, a separate binomial sum. set_mate_limits then turns the counts into
 * penalty ceilings for each mate. Tests set the public fields before asking for a limit, and each
 * miss probability gets its own pen, because get_max_mm keeps its answers in mm_cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "aligner/mismatch_limits.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Both ends are included, so neighbouring rows such as {2, 9, 1} and {10, 21, 2} pin the exact
// length at which the limit steps up.
struct mm_range {
    int from, to, value;
};

void expect_ranges(pen_tester& pen, const std::vector<mm_range>& ranges) {
    for (const mm_range& r : ranges)
        for (int len = r.from; len <= r.to; ++len) EXPECT_EQ(pen.get_max_mm(len), r.value) << "length " << len;
}

TEST(MismatchLimits, BinomialLimitsOfTheDefaultMissProbability) {
    pen_tester pen;
    expect_ranges(pen, {{1, 1, 0}, {2, 9, 1}, {10, 21, 2}, {22, 34, 3}, {35, 50, 4}, {51, 66, 5}, {67, 83, 6},
                        {84, 101, 7}, {102, 119, 8}, {234, 253, 15}, {480, 500, 27}});
    // Lengths below 1 give -1, which stays distinct from the real limit of 0 at length 1.
    EXPECT_EQ(pen.get_max_mm(0), -1);
    EXPECT_EQ(pen.get_max_mm(-5), -1);
    // at() throws for an absent key, so this also proves that the loop over 84 to 101 stored its
    // answer.
    EXPECT_EQ(pen.mm_cache.at(100), 7);
}

TEST(MismatchLimits, OtherMissProbabilityAndFixedCounts) {
    pen_tester pen;
    pen.miss_prob = 0.01f;
    expect_ranges(pen, {{12, 21, 3}, {22, 33, 4}, {34, 46, 5}});

    pen_tester fixed;
    fixed.fixed_mm = 4;
    expect_ranges(fixed, {{1, 1, 4}, {2, 1000, 4}});
    EXPECT_TRUE(fixed.mm_cache.empty());  // the fixed count bypasses the model

    pen_tester zero;
    zero.miss_prob = 0.0f;
    // Zero is a case of its own: the sum would have to reach 1.0, yet the answer is 0 and not a
    // limit near the read length.
    EXPECT_EQ(zero.get_max_mm(100), 0);
}

// The model as a plain loop over every m, without the cache or early end.
int reference_limit(int len, float miss_prob) {
    if (len < 1) return -1;
    const double log_p = -3.218875847219943, log_q = -0.040821993588932556;  // of p = 0.04f
    // The subtraction is done in float before widening. For 1e-30f it gives exactly 1.0, the
    // hardest threshold for a rounded sum to reach.
    const double threshold = static_cast<double>(1.0f - miss_prob);
    double sum = 0.0;
    for (int m = 0; m < len; ++m) {
        // Working in logarithms keeps the factorials of long reads finite. At length 20000 the
        // term for m = 0 is exp(-816), which becomes 0 and adds nothing.
        sum += std::exp((std::lgamma(len + 1.0) - (std::lgamma(m + 1.0) + std::lgamma(len - m + 1.0))) +
                        (m * log_p + (len - m) * log_q));
        if (sum >= threshold) return m;
    }
    // Reached when the sum stays below the threshold: length 1 with miss 1e-6f sums to 0.96 and
    // gives 0.
    return len - 1;
}

TEST(MismatchLimits, ModelMatchesThePlainSumAtLongLengthsAndExtremeProbabilities) {
    for (float miss : {0.05f, 0.5f, 1e-6f, 1e-30f}) {
        pen_tester pen;
        pen.miss_prob = miss;
        for (int len : {1, 2, 3, 5, 17, 101, 999, 5000, 20000})
            EXPECT_EQ(pen.get_max_mm(len), reference_limit(len, miss)) << "length " << len << " miss " << miss;
    }
}

TEST(MismatchLimits, PrintedRunsFromTheSpanTo500) {
    pen_tester pen;
    std::ostringstream out12;
    pen.print_mm_pens(out12, 12, 500);
    std::vector<std::string> lines = lines_of(out12.str());
    // One line per limit from 2 to 27 makes 26. The first run starts at the requested 12, although
    // its limit already holds from 10.
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines.front(), "12bp - 21bp reads: max mismatch = 2");
    EXPECT_EQ(lines[1], "22bp - 34bp reads: max mismatch = 3");
    EXPECT_EQ(lines.back(), "480bp - 500bp reads: max mismatch = 27");

    std::ostringstream out20;
    pen.print_mm_pens(out20, 20, 500);
    EXPECT_EQ(lines_of(out20.str()).front(), "20bp - 21bp reads: max mismatch = 2");

    pen_tester fixed;
    fixed.fixed_mm = 4;
    std::ostringstream one;
    fixed.print_mm_pens(one, 20, 500);
    EXPECT_EQ(one.str(), "20bp - 500bp reads: max mismatch = 4\n");

    std::ostringstream none;
    pen.print_mm_pens(none, 501, 500);
    EXPECT_EQ(none.str(), "");
}

TEST(MismatchLimits, MateLimitsOfTheDefaults) {
    pen_tester pen;
    pen.set_mate_limits(100, 250);
    EXPECT_EQ(pen.read_len[0], 100);
    EXPECT_EQ(pen.max_mm[0], 7);
    EXPECT_EQ(pen.max_ungapped_pen[0], 140);
    EXPECT_EQ(pen.max_gap_open[0], 1);
    EXPECT_EQ(pen.max_gapped_pen[0], 530);
    EXPECT_EQ(pen.best_pen[0], 530);
    EXPECT_EQ(pen.max_mm[1], 15);
    EXPECT_EQ(pen.max_ungapped_pen[1], 300);
    EXPECT_EQ(pen.max_gap_open[1], 2);
    // 15 mismatches at 20 each give 300, the extensions add 7 * 50 = 350 and two gap opens add 80,
    // together 730.
    EXPECT_EQ(pen.max_gapped_pen[1], 730);

    // A single read leaves mate 2's values as they were.
    pen.set_mate_limits(50, 0);
    // The length does change, to 0, while the limits worked out for 250 stay.
    EXPECT_EQ(pen.read_len[1], 0);
    EXPECT_EQ(pen.max_mm[1], 15);
    EXPECT_EQ(pen.max_gapped_pen[1], 730);
    EXPECT_EQ(pen.max_mm[0], 4);
}

TEST(MismatchLimits, GapOpensOfTheRateAndOfAFixedCount) {
    pen_tester pen;
    const std::vector<std::pair<int, int>> opens = {{1, 1}, {199, 1}, {200, 1}, {201, 2}, {400, 2}, {401, 3}};
    for (auto [len, expected] : opens) {
        pen.set_mate_limits(len, 0);
        EXPECT_EQ(pen.max_gap_open[0], expected) << "length " << len;
    }
    pen_tester none;
    none.fixed_gap_open = 0;
    none.set_mate_limits(100, 0);
    EXPECT_EQ(none.max_gap_open[0], 0);
    EXPECT_EQ(none.max_gapped_pen[0], 140 + 7 * 50);
}

TEST(MismatchLimits, CeilingsSaturateInsteadOfOverflowing) {
    pen_tester pen;
    pen.fixed_mm = 2000000000;
    pen.fixed_gap_open = 2000000000;
    // The ungapped product, 4e9 * 2e9 = 8e18, still fits in 64 bits, but adding an equally large
    // extension part does not.
    pen.nw_mat = pen.nw_sub = pen.nw_gap = pen.nw_ext = 2000000000;
    pen.max_ext = 2000000000;
    pen.set_mate_limits(100, 100);
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(pen.max_ungapped_pen[m], PEN_LIMIT_MAX);
        EXPECT_EQ(pen.max_gapped_pen[m], PEN_LIMIT_MAX);
        EXPECT_EQ(pen.best_pen[m], PEN_LIMIT_MAX);
    }
    // A rate close to 1 on the longest read: the gap-open count stays an int.
    pen_tester rate;
    rate.gap_rate = 0.99999994f;
    rate.fixed_mm = 0;
    rate.set_mate_limits(2147483647, 0);
    EXPECT_GT(rate.max_gap_open[0], 2000000000);
    EXPECT_EQ(rate.max_gapped_pen[0], PEN_LIMIT_MAX);
}

TEST(MismatchLimits, AcceptanceCeiling) {
    pen_tester pen;
    // The result can exceed the 140 passed in: a best of 125 gives 145, while 126 gives 140.
    struct {
        int best, ceiling;
    } cases[] = {{530, 140}, {0, 20}, {20, 40}, {125, 145}, {126, 140}, {140, 140}};
    for (const auto& c : cases) {
        pen.best_pen[1] = c.best;
        EXPECT_EQ(pen.acceptance_ceiling(1, 140), c.ceiling) << c.best;
    }
}

TEST(MismatchLimits, WorkerCopyTakesTheSettingsOnly) {
    pen_tester driver;
    driver.miss_prob = 0.02f;
    driver.fixed_mm = 3;
    driver.gap_rate = 0.01f;
    driver.fixed_gap_open = 2;
    driver.max_ext = 60;
    driver.nw_mat = 6;
    driver.nw_sub = 16;
    driver.nw_gap = 41;
    driver.nw_ext = 3;
    // Filling the cache and the mate limits first makes the empty values in the copy meaningful.
    driver.mm_cache[100] = 9;
    driver.set_mate_limits(100, 100);
    pen_tester copy = pen_tester::copy_settings(driver);
    EXPECT_EQ(copy.miss_prob, 0.02f);
    EXPECT_EQ(copy.fixed_mm, 3);
    EXPECT_EQ(copy.gap_rate, 0.01f);
    EXPECT_EQ(copy.fixed_gap_open, 2);
    EXPECT_EQ(copy.max_ext, 60);
    EXPECT_EQ(copy.nw_mat, 6);
    EXPECT_EQ(copy.nw_sub, 16);
    EXPECT_EQ(copy.nw_gap, 41);
    EXPECT_EQ(copy.nw_ext, 3);
    EXPECT_TRUE(copy.mm_cache.empty());
    for (int m = 0; m < 2; ++m) {
        EXPECT_EQ(copy.read_len[m], 0);
        EXPECT_EQ(copy.max_mm[m], 0);
        EXPECT_EQ(copy.max_gapped_pen[m], 0);
        EXPECT_EQ(copy.best_pen[m], 0);
    }
}

}  // namespace
