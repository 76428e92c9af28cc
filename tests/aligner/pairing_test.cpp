/*
 * Checks how the alignment candidates of two mates become a pair, from the template length of one
 * combination up to the SAM lines of a whole read pair. Tests place candidates by hand in a fresh
 * fixture, call a length function, pair_mates or report_pair, and read the outcome from the pair
 * state, the candidate lists and the SAM buffer. A score is a cost, so lower is better, and
 * pairing takes 80 off it, which is why paired scores can be negative. Positions are 1-based on
 * the concatenated genome, where chr1 ends at 3000 and chr2 starts at 3001.
 */
#include "aligner/pairing.h"

#include <gtest/gtest.h>

#include "pair_fixture.h"

using pair_fixture::fixture;
using pair_fixture::made_up;
using pair_fixture::sam_lines;

TEST(Pairing, ConcordanceAndNearConcordanceLimits) {
    fixture f;
    // Mates of 100 and 60 bases; -i 550; both slacks 1 x 50 + 5 = 55.
    f.w->pen.max_gap_open[0] = f.w->pen.max_gap_open[1] = 1;
    // Concordance runs from the longer mate's length, 100, up to 550. The near range widens both
    // ends by the slack of 55, to 100 - 55 = 45 and 550 + 55 = 605, and the rows sit on each limit
    // and one base beyond it.
    struct row {
        int64_t t;
        bool concordant, near;
    } rows[] = {{100, true, false}, {99, false, true},  {45, false, true},  {44, false, false},
                {550, true, false}, {551, false, true}, {605, false, true}, {606, false, false},
                {APART, false, false}};
    for (const row& r : rows) {
        EXPECT_EQ(is_concordant(f.p, r.t, 100, 60), r.concordant) << r.t;
        // The near test is asked only once concordance has failed, so a concordant row counts as
        // not near.
        EXPECT_EQ(!r.concordant && is_nearly_concordant(f.p, f.w->pen, r.t, 100, 60), r.near) << r.t;
    }

    // Template lengths: forward mate 1 leftmost; reverse mate 2 leftmost.
    align_loc_pair_t a = fixture::loc(0, true, 1001), b = fixture::loc(0, true, 1301);
    // Forward: end of mate 2 less start of mate 1, 1301 + 60 - 1001 = 360. Reverse swaps the
    // roles: 1001 + 100 - 1301 = -200, and with mate 2 at 801 it is 1001 + 100 - 801 = 300.
    EXPECT_EQ(template_length(f.p, a, b, 100, 60), 360);
    a.forward = b.forward = false;
    EXPECT_EQ(template_length(f.p, a, b, 100, 60), -200);
    b.pos = 801;
    EXPECT_EQ(template_length(f.p, a, b, 100, 60), 300);
    // The end of chr1 and the start of chr2 are no template at all.
    a = fixture::loc(0, true, 2901);
    // Positions alone would give 3001 + 100 - 2901 = 200, a concordant length, so the sequence
    // boundary has to be checked separately.
    b = fixture::loc(0, true, 3001);
    EXPECT_EQ(template_length(f.p, a, b, 100, 100), APART);
}

TEST(Pairing, QuickPathAtTheMaximumTemplateLength) {
    fixture f;
    f.set_fragment(101, 550);
    f.add_best(0, fixture::loc(0, true, 101));
    // Mate 2 covers 551 to 650, so the template is 551 + 100 - 101 = 550, the longest concordant
    // one. Equal forward values stand for mates facing each other, as mate 2 is held as its
    // reverse complement.
    f.add_best(1, fixture::loc(20, true, 551, "100M", 1));
    report_pair(*f.w, f.p, f.ps);

    ASSERT_TRUE(f.ps.quick_path);
    EXPECT_FALSE(f.ps.report_unpaired);
    // The bonus of 80 comes off each raw cost: 0 - 80 = -80 and 20 - 80 = -60, which add up to the
    // total of -140.
    EXPECT_EQ(f.list(0)[0].score, -80);
    EXPECT_EQ(f.list(1)[0].score, -60);
    EXPECT_EQ(f.list(0)[0].isize, 550);
    EXPECT_EQ(f.list(1)[0].isize, 550);
    ASSERT_EQ(f.ps.concordant_pairs.size(), 1u);
    EXPECT_EQ(f.ps.concordant_pairs[0].total, -140);
    EXPECT_EQ(f.ps.counts.h0[0], 1);
    EXPECT_EQ(f.ps.counts.best_pairs, 1);
    EXPECT_EQ(f.w->local_nw_sw_count, 0);

    const auto lines = sam_lines(f.w->sam_buffer);
    ASSERT_EQ(lines.size(), 2u);
    // 99 is 1 + 2 + 32 + 64 and 147 is 1 + 2 + 16 + 128; the 2 marks a proper pair.
    EXPECT_EQ(lines[0][1], "99");
    EXPECT_EQ(lines[1][1], "147");
    EXPECT_EQ(lines[0][8], "550");
    EXPECT_EQ(lines[1][8], "-550");
    // Both alone (SM 37), pair bonus 25: 37 + 37 > 60.
    EXPECT_EQ(lines[0][4], "60");
    EXPECT_EQ(lines[1][4], "60");
}

TEST(Pairing, OneBaseTooLongTakesTheFullPathAsNearlyConcordant) {
    fixture f;
    f.set_fragment(101, 551);
    f.add_best(0, fixture::loc(0, true, 101));
    // 552 + 100 - 101 = 551, one base over the limit but within the near range.
    f.add_best(1, fixture::loc(0, true, 552));
    report_pair(*f.w, f.p, f.ps);

    EXPECT_FALSE(f.ps.quick_path);
    EXPECT_FALSE(f.ps.concordant_found);
    EXPECT_TRUE(f.list(0)[0].near_pair);
    EXPECT_TRUE(f.list(1)[0].near_pair);
    EXPECT_TRUE(f.ps.report_unpaired);
    // The discordant rescue passes over nearly paired anchors: nothing scored.
    EXPECT_EQ(f.w->local_nw_sw_count, 0);
    const auto lines = sam_lines(f.w->sam_buffer);
    // These are 99 and 147 without the 2: a nearly concordant pair is not flagged as proper.
    EXPECT_EQ(lines[0][1], "97");
    EXPECT_EQ(lines[1][1], "145");
    EXPECT_EQ(lines[0][6], "=");
    EXPECT_EQ(lines[0][8], "551");
}

TEST(Pairing, MatesOnDifferentStrandsTakeTheFullPathAndTheRescue) {
    fixture f;
    f.set_pair("strands", made_up(100), made_up(100, 2));
    f.add_best(0, fixture::loc(0, true, 1001));
    // On equal strands these positions would make a concordant template of 300; the strands alone
    // rule the pair out.
    f.add_best(1, fixture::loc(0, false, 1201));
    report_pair(*f.w, f.p, f.ps);
    EXPECT_FALSE(f.ps.quick_path);
    EXPECT_FALSE(f.ps.concordant_found);
    // The discordant rescue scores one anchor for each mate.
    EXPECT_EQ(f.w->local_nw_sw_count, 2);
    EXPECT_TRUE(f.ps.report_unpaired);
}

TEST(Pairing, MatesOnTwoSequencesAreNeverAPair) {
    // Mate 1 ends chr1, mate 2 starts chr2: 200 bases apart on the concatenation.
    fixture f;
    // Mate 2 is given as the reverse complement of its genome piece, so that it lies at 3001 with
    // forward set, as a concordant mate would.
    f.set_pair("across", f.at(2901, 100), fixture::revcomp(f.at(3001, 100)));
    f.add_best(0, fixture::loc(0, true, 2901));
    f.add_best(1, fixture::loc(0, true, 3001));
    report_pair(*f.w, f.p, f.ps);

    EXPECT_FALSE(f.ps.quick_path);
    EXPECT_FALSE(f.list(0)[0].paired);
    EXPECT_FALSE(f.list(0)[0].near_pair);
    EXPECT_TRUE(f.ps.report_unpaired);
    const auto lines = sam_lines(f.w->sam_buffer);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][1], "97");
    EXPECT_EQ(lines[0][2], "chr1");
    EXPECT_EQ(lines[0][6], "chr2");
    // The template length is 0 because the mates lie on different sequences, and the positions are
    // counted within each sequence: 3001 becomes 1 on chr2.
    EXPECT_EQ(lines[0][8], "0");
    EXPECT_EQ(lines[1][2], "chr2");
    EXPECT_EQ(lines[1][3], "1");
    EXPECT_EQ(lines[1][6], "chr1");
    EXPECT_EQ(lines[1][7], "2901");
    EXPECT_EQ(lines[1][8], "0");
}

TEST(Pairing, ACandidateTakesTheBonusOnceAndKeepsItsFirstTemplateLength) {
    fixture f;
    f.set_pair("two", made_up(100), made_up(100, 2));
    f.add_best(0, fixture::loc(0, true, 1001));
    f.add_best(1, fixture::loc(40, true, 1301));  // t 400
    f.add_best(1, fixture::loc(40, true, 1201));  // t 300
    ASSERT_TRUE(pair_mates(*f.w, f.p, f.ps));

    // Mate 1 belongs to both recorded pairs, yet its score is -80 and not -160, and its isize
    // stays that of the first pair, 1301 + 100 - 1001 = 400.
    EXPECT_EQ(f.list(0)[0].score, -80);
    EXPECT_EQ(f.list(0)[0].isize, 400);
    ASSERT_EQ(f.ps.concordant_pairs.size(), 2u);
    EXPECT_EQ(f.ps.concordant_pairs[0].mate2.pos, 1301u);
    EXPECT_EQ(f.ps.concordant_pairs[1].mate2.pos, 1201u);
    EXPECT_EQ(f.ps.concordant_pairs[0].total, -80 + -40);
    EXPECT_FALSE(f.ps.report_unpaired);
}

TEST(Pairing, AnEqualTotalKeepsThePair) {
    // Mate 1: A unpaired (10), B paired with mate 2's C (raw cost 0). u1 = 10,
    // u2 = -80 + 80; the concordant total (B - 80) + (0 - 80) equals 10 when B costs 170.
    for (int b_cost : {170, 171}) {
        fixture f;
        f.set_pair("tie", made_up(100), made_up(100, 2));
        f.add_best(0, fixture::loc(10, false, 4001));
        f.add_second(0, fixture::loc(b_cost, true, 1001));
        f.add_best(1, fixture::loc(0, true, 1201));
        ASSERT_TRUE(pair_mates(*f.w, f.p, f.ps));
        // A at 10 stays ahead of B at 170 - 80 = 90, and mate 2 has no unpaired candidate, so no
        // bonus has to be taken back.
        EXPECT_FALSE(f.ps.bonus_withdrawn);
        EXPECT_FALSE(f.list(0)[0].paired);
        // At 170 the pair totals 90 - 80 = 10, equal to the unpaired sum, and is kept; at 171 it
        // totals 11 and the mates are reported unpaired.
        EXPECT_EQ(f.ps.report_unpaired, b_cost == 171) << b_cost;
    }
}

TEST(Pairing, AnUnpairedCandidateBelowThePairedRawCostWithdrawsTheBonus) {
    // Mate 1: A unpaired (10) first. Mate 2: C paired with mate 1's B, raw cost
    // 50, first; E unpaired at 40 lies below C's raw cost.
    fixture f;
    f.set_pair("withdrawn", made_up(100), made_up(100, 2));
    f.add_best(0, fixture::loc(10, false, 4001));
    f.add_second(0, fixture::loc(100, true, 1001));
    // A and E share a strand, but their template is 4001 + 100 - 5001 = -900, so they do not pair
    // with each other.
    f.add_best(1, fixture::loc(40, false, 5001));
    f.add_second(1, fixture::loc(50, true, 1201));
    ASSERT_TRUE(pair_mates(*f.w, f.p, f.ps));

    EXPECT_TRUE(f.ps.bonus_withdrawn);
    // u1 + u2 = 10 + 40 against the total 20 + -30: the pair stays.
    EXPECT_FALSE(f.ps.report_unpaired);
    // Every paired candidate is back at its raw cost, and the lists re-sorted.
    ASSERT_EQ(f.list(1).size(), 2u);
    // With the bonus C led at 50 - 80 = -30; back at 50 it falls behind E at 40. Mate 1's B
    // likewise returns from 20 to 100, though only mate 2's list gave the reason.
    EXPECT_EQ(f.list(1)[0].pos, 5001u);
    EXPECT_EQ(f.list(1)[1].score, 50);
    EXPECT_TRUE(f.list(1)[1].paired);
    EXPECT_FALSE(f.list(1)[0].paired);
    EXPECT_EQ(f.list(0)[1].score, 100);
    // The recorded pair keeps the total it had.
    EXPECT_EQ(f.ps.concordant_pairs[0].total, -10);
}

TEST(Pairing, SortsKeepTheOrderOfEqualKeys) {
    // Both a short and a longer list are needed, since an unstable sort may still keep the order
    // of equal keys on a few elements.
    for (int n : {5, 60}) {
        std::vector<align_loc_pair_t> list;
        // Scores cycle through 0, 1, 2 while positions rise, so among equal scores a rising
        // position proves the input order. Five entries must come out at positions 1, 4, 2, 5, 3.
        for (int i = 0; i < n; ++i) list.push_back(fixture::loc((i * 7) % 3, true, static_cast<uint32_t>(i + 1)));
        sort_candidates(list);
        for (int i = 1; i < n; ++i) {
            ASSERT_LE(list[i - 1].score, list[i].score);
            if (list[i - 1].score == list[i].score) {
                EXPECT_LT(list[i - 1].pos, list[i].pos) << n;
            }
        }
    }
}

TEST(Pairing, UnmappedPairConditions) {
    struct row {
        bool best1, best2, skipped1, skipped2, found1, found2, unmapped;
    } rows[] = {
        {false, false, false, false, true, true, true},  // both best lists empty
        {true, true, true, true, true, true, true},      // both skipped
        {true, true, false, false, false, false, true},  // neither found
        {true, false, false, false, true, false, false},
    };
    for (const row& r : rows) {
        fixture f;
        f.set_pair("u", made_up(100), made_up(100, 2));
        // These two candidates would form a concordant pair of length 300, so a row that has both
        // and still ends unmapped does so because of its flags.
        if (r.best1) f.add_best(0, fixture::loc(0, true, 1001));
        if (r.best2) f.add_best(1, fixture::loc(0, true, 1201));
        // The flags are written after the candidates are added, so that the row's values are the
        // ones pair_mates sees.
        f.w->mate_skipped[0] = r.skipped1;
        f.w->mate_skipped[1] = r.skipped2;
        f.w->mate_found[0] = r.found1;
        f.w->mate_found[1] = r.found2;
        EXPECT_EQ(pair_mates(*f.w, f.p, f.ps), !r.unmapped);
    }

    fixture f;
    f.set_pair("u", "ACGTA", "GGC");
    report_pair(*f.w, f.p, f.ps);
    // 77 is 1 + 4 + 8 + 64 and 141 is 1 + 4 + 8 + 128. Without a position, mate 2 is printed as it
    // was read, not as its reverse complement.
    EXPECT_EQ(f.w->sam_buffer,
              "u\t77\t*\t0\t0\t*\t*\t0\t0\tACGTA\tAIIII\tAM:i:0\tSM:i:0\n"
              "u\t141\t*\t0\t0\t*\t*\t0\t0\tGGC\tA55\tAM:i:0\tSM:i:0\n");
}
