/*
 * Tests how hand-made candidates of two mates become counts, a chosen report and mapping
 * qualities. Candidates go into the lists of ps, count_pair_hits turns them into ps.counts, and
 * choose_pair_report then works on the same ps, so the calls run in that order. Random choices are
 * checked by replaying a default MT_random, which agrees only while the tested code draws the same
 * numbers in the same order. The bonus and the combined qualities are tested directly with plain
 * numbers.
 */
#include "aligner/pair_quality.h"

#include <gtest/gtest.h>

#include "aligner/pairing.h"
#include "pair_fixture.h"

using pair_fixture::fixture;
using pair_fixture::made_up;

namespace {

// Keeps the order given, so callers must list scores already sorted. The position grows before
// use: the first candidate lies at 201.
std::vector<align_loc_pair_t> scored(std::initializer_list<std::pair<int, int>> score_mm) {
    std::vector<align_loc_pair_t> list;
    uint32_t pos = 101;
    for (const auto& [score, mm] : score_mm) list.push_back(fixture::loc(score, true, pos += 100, "100M", mm));
    return list;
}

concordant_store_t pair_of(const align_loc_pair_t& a, const align_loc_pair_t& b) {
    return {a, b, static_cast<int64_t>(a.score) + b.score};
}

}  // namespace

TEST(PairQuality, MateCountsOverTheSortedCandidates) {
    struct row {
        std::vector<align_loc_pair_t> list;
        bool concordant_found, bonus_withdrawn;
        int h0, h1, other, mm_diff;
    };
    // In the bonus rows the best score is -70. A tolerance of 20 + 80 reaches up to 30, so 20
    // counts and 40 ends the scan. With the bonus withdrawn it reaches -50, so 20 is the one
    // passed over and 40 sets the difference, 4 - 0.
    const row rows[] = {
        {{}, false, false, 0, 0, 0, 0},
        {scored({{10, 1}}), false, false, 1, 0, 0, 0},
        // Tolerance 20: 20 and 30 count, 31 ends the scan with 5 - 1 mismatches.
        {scored({{10, 1}, {10, 2}, {20, 1}, {30, 3}, {31, 5}}), false, false, 2, 2, 1, 4},
        // One candidate beyond the tolerance and nothing else: passed over, no difference.
        {scored({{10, 1}, {40, 3}}), false, false, 1, 0, 1, 0},
        // The one after the passed-over candidate sets the difference.
        {scored({{10, 1}, {40, 3}, {50, 6}}), false, false, 1, 0, 2, 5},
        // With the bonus standing the tolerance grows by the prior (80)...
        {scored({{-70, 0}, {20, 2}, {40, 4}}), true, false, 1, 1, 1, 4},
        // ... and not once it is withdrawn.
        {scored({{-70, 0}, {20, 2}, {40, 4}}), true, true, 1, 0, 2, 4},
    };
    for (const row& r : rows) {
        fixture f;
        f.list(0) = r.list;
        f.ps.concordant_found = r.concordant_found;
        f.ps.bonus_withdrawn = r.bonus_withdrawn;
        f.ps.report_unpaired = true;
        count_pair_hits(*f.w, f.p, f.ps);
        const pair_counts_t& c = f.ps.counts;
        EXPECT_EQ(c.h0[0], r.h0) << r.list.size();
        EXPECT_EQ(c.h1[0], r.h1) << r.list.size();
        EXPECT_EQ(c.other_hits[0], r.other) << r.list.size();
        EXPECT_EQ(c.mismatch_diff[0], r.mm_diff) << r.list.size();
    }
}

// Against the best total of -160, -150 is 10 away and counts as near, while -100 is 60 away and
// already counts as other.
TEST(PairQuality, PairCountsOverTheConcordantPairs) {
    fixture f;
    const std::vector<align_loc_pair_t> a = scored({{-80, 0}});
    for (int64_t total : {-160, -160, -150, -100, 0}) f.ps.concordant_pairs.push_back({a[0], a[0], total});
    f.ps.report_unpaired = false;
    count_pair_hits(*f.w, f.p, f.ps);
    EXPECT_EQ(f.ps.counts.best_pairs, 2);
    EXPECT_EQ(f.ps.counts.near_pairs, 1);
    EXPECT_EQ(f.ps.counts.other_pairs, 2);

    // Counting again on the same ps must also clear the 2, 1 and 2 of the first call, though the
    // five pairs are still listed.
    f.ps.report_unpaired = true;
    count_pair_hits(*f.w, f.p, f.ps);
    EXPECT_EQ(f.ps.counts.best_pairs + f.ps.counts.near_pairs + f.ps.counts.other_pairs, 0);
}

TEST(PairQuality, PairBonusAndCombinedQualities) {
    pair_counts_t c;
    EXPECT_EQ(pair_bonus(c, 'N', 'M'), 25);
    EXPECT_EQ(pair_bonus(c, 'N', 'S'), 0);
    c.near_pairs = 1;
    EXPECT_EQ(pair_bonus(c, 'N', 'N'), 20);
    c.near_pairs = 3;  // R(ln 3) = 1
    c.other_pairs = 8;  // R(ln 8) = 2
    EXPECT_EQ(pair_bonus(c, 'W', 'N'), 13);
    c.near_pairs = 100;
    EXPECT_EQ(pair_bonus(c, 'N', 'N'), 0);

    // An e of 0 leaves both qualities as they were. Where just one mate has 0, the rows fit other
    // + e - 10 for it and own + e for its mate: 40 + 25 - 10 = 55, and 40 + 25 = 65, cut to 60.
    struct row {
        int s1, s2, e, q1, q2;
    } rows[] = {
        {30, 25, 25, 60, 60},  // X = 67, Y = 83, both capped
        {40, 30, 25, 60, 60},  // s1 + s2 > 60
        {20, 10, 0, 20, 10},   {20, 10, 25, 50, 60}, {40, 0, 25, 60, 55},
        {0, 40, 5, 35, 45},    {0, 0, 13, 13, 13},
    };
    for (const row& r : rows) {
        int mapq[2];
        combine_pair_mapq(r.s1, r.s2, r.e, mapq);
        EXPECT_EQ(mapq[0], r.q1) << r.s1 << " " << r.s2 << " " << r.e;
        EXPECT_EQ(mapq[1], r.q2) << r.s1 << " " << r.s2 << " " << r.e;
    }
}

TEST(PairQuality, AMateAloneIsDrawnAmongItsBestAndGetsNoQuality) {
    fixture f;
    f.set_pair("alone", made_up(100), made_up(100, 2));
    f.list(1) = scored({{20, 1}, {20, 1}, {20, 1}, {40, 2}});
    count_pair_hits(*f.w, f.p, f.ps);
    const pair_report_t rep = choose_pair_report(*f.w, f.p, f.ps);

    MT_random replay;
    // A draw of 0.5 gives 3 x 0.5 + 1 = 2.5, cut to 2, hence index 1; min keeps a draw of 1.0
    // inside the three best.
    const int i = std::min(static_cast<int>(3 * replay.uniform_real() + 1.0) - 1, 2);
    EXPECT_EQ(rep.placed, 1);
    EXPECT_EQ(rep.index, i);
    // Addresses are compared: the report points into the candidate list, which must stay unchanged
    // while the report is in use.
    EXPECT_EQ(rep.r[1], &f.list(1)[i]);
    EXPECT_EQ(rep.mapq[0] + rep.mapq[1] + rep.sm[0] + rep.sm[1] + rep.am + rep.xl[1] + rep.xr[1], 0);
}

TEST(PairQuality, UnpairedMatesAreDrawnMateOneFirst) {
    fixture f;
    f.set_pair("unpaired", made_up(100), made_up(100, 2));
    f.list(0) = scored({{20, 1}, {20, 1}});
    f.list(1) = scored({{0, 0}, {0, 0}, {0, 0}});
    f.ps.report_unpaired = true;
    count_pair_hits(*f.w, f.p, f.ps);
    const pair_report_t rep = choose_pair_report(*f.w, f.p, f.ps);

    MT_random replay;
    // Declarators are evaluated left to right, so mate 1's draw among 2 comes before mate 2's
    // among 3; swapped, each mate would get the other's random number.
    const uint64_t i1 = replay.uniform_index(2), i2 = replay.uniform_index(3);
    ASSERT_EQ(f.ps.concordant_pairs.size(), 1u);
    EXPECT_EQ(rep.r[0]->pos, f.list(0)[i1].pos);
    EXPECT_EQ(rep.r[1]->pos, f.list(1)[i2].pos);
    // H0 above 1: no quality of their own.
    EXPECT_EQ(rep.mapq[0] + rep.mapq[1], 0);
}

TEST(PairQuality, EqualBestPairsAreDrawnByTheirDistanceToTheAverageTemplate) {
    fixture f;
    f.set_pair("equal", made_up(100), made_up(100, 2));
    const align_loc_pair_t a = fixture::loc(-80, true, 1001), b1 = fixture::loc(-80, true, 1301),
                           b2 = fixture::loc(-80, true, 1161);
    f.list(0) = {a};
    f.list(1) = {b1, b2};
    // Template lengths 400 and 260: distances 150 and 10 from -m 250, so the list is (pair 1, pair 0).
    f.ps.concordant_pairs = {pair_of(a, b1), pair_of(a, b2)};
    f.ps.concordant_found = true;
    count_pair_hits(*f.w, f.p, f.ps);
    ASSERT_EQ(f.ps.counts.best_pairs, 2);
    const pair_report_t rep = choose_pair_report(*f.w, f.p, f.ps);

    MT_random replay;
    const uint64_t idx = replay.uniform_index(2);
    EXPECT_EQ(rep.r[1]->pos, idx == 0 ? 1161u : 1301u);
    // Mate 1 has a single candidate, yet with two equal best pairs its quality is 0 as well.
    EXPECT_EQ(rep.mapq[0], 0);
    EXPECT_EQ(rep.mapq[1], 0);
}

TEST(PairQuality, MateQualitiesOfAProperPair) {
    // Mate 1: one best and one within the tolerance (B 20, t 1); mate 2 alone with
    // XL 36 and no repeat: 40; one near pair: E = 20.
    fixture f;
    f.set_pair("proper", made_up(100), made_up(100, 2));
    const align_loc_pair_t a = fixture::loc(-80, true, 1001), a2 = fixture::loc(-70, false, 4001);
    const align_loc_pair_t b = fixture::loc(-80, true, 1201), b2 = fixture::loc(-60, true, 1202);
    f.list(0) = {a, a2};
    f.list(1) = {b};
    // The totals are -160 and -140, and 20 apart still counts as near. b2 is missing from list(1),
    // so mate 2 counts as alone although the pair list has a near pair.
    f.ps.concordant_pairs = {pair_of(a, b), pair_of(a, b2)};
    f.ps.concordant_found = true;
    // Three k-mers of span 12 side by side cover bases 1 to 36, hence XL 36. Mate 1 gets none, so
    // its XL is 0.
    f.w->hit_kmer_pos[1][0] = {1, 13, 25};
    count_pair_hits(*f.w, f.p, f.ps);
    const pair_report_t rep = choose_pair_report(*f.w, f.p, f.ps);

    EXPECT_EQ(rep.xl[0], 0);
    EXPECT_EQ(rep.xl[1], 36);
    EXPECT_EQ(rep.sm[0], 20);  // 20 - 4.5 ln(1 x e^0)
    EXPECT_EQ(rep.sm[1], 40);
    EXPECT_EQ(rep.am, 20);
    EXPECT_EQ(rep.pair_bonus, 20);
    EXPECT_EQ(rep.mapq[0], 60);
    EXPECT_EQ(rep.mapq[1], 60);
}
