#include "aligner/mate_rescue.h"

#include <gtest/gtest.h>

#include "aligner/pairing.h"
#include "pair_fixture.h"

using pair_fixture::fixture;
using pair_fixture::made_up;
using pair_fixture::sam_lines;

namespace {

// A candidate straight into the pairing list of mate m (for calling a rescue directly).
align_loc_pair_t& put(fixture& f, int m, uint32_t pos, bool forward, int score = 0) {
    f.list(m).push_back(fixture::loc(score, forward, pos));
    return f.list(m).back();
}

std::string tag_of(const std::vector<std::string>& line, const std::string& tag) {
    for (const std::string& c : line)
        if (c.compare(0, tag.size(), tag) == 0) return c.substr(tag.size());
    return "";
}

}  // namespace

TEST(MateRescue, AMateWithoutCandidatesIsFoundInTheWindowOfItsAnchor) {
    for (bool no_sw : {false, true}) {
        fixture f;
        f.p.no_sw_pairing = no_sw;
        f.set_fragment(1001, 300);
        f.add_best(0, fixture::loc(0, true, 1001));
        report_pair(*f.w, f.p, f.ps);

        ASSERT_EQ(f.list(1).size(), 1u) << no_sw;
        const align_loc_pair_t& n = f.list(1)[0];
        EXPECT_EQ(n.type, no_sw ? 'W' : 'S');
        EXPECT_EQ(n.pos, 1201u);
        EXPECT_EQ(n.cigar, "100M");
        EXPECT_EQ(n.score, -80);
        EXPECT_TRUE(n.paired);
        EXPECT_EQ(f.list(0)[0].score, -80);  // the anchor took the bonus
        EXPECT_TRUE(f.ps.concordant_found);
        EXPECT_FALSE(f.ps.report_unpaired);
        EXPECT_EQ(f.w->local_nw_sw_count, 1);

        const auto lines = sam_lines(f.w->sam_buffer);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0][1], "99");
        EXPECT_EQ(lines[1][1], "147");
        EXPECT_EQ(tag_of(lines[1], "XT:A:"), no_sw ? "W" : "S");
        EXPECT_EQ(tag_of(lines[0], "XT:A:"), "U");
        if (no_sw) {
            // Both mates alone (SM 37), pair bonus 25.
            EXPECT_EQ(lines[0][4], "60");
            EXPECT_EQ(lines[1][4], "60");
        } else {
            // An 'S' mate has no quality of its own and no pair bonus: 37 + 0 and 0 + 3 x 37 / 4.
            EXPECT_EQ(lines[0][4], "37");
            EXPECT_EQ(lines[1][4], "27");
            EXPECT_EQ(tag_of(lines[1], "SM:i:"), "0");
            EXPECT_EQ(tag_of(lines[1], "AM:i:"), "0");
        }
    }
}

TEST(MateRescue, UngappedRescueNearAnUnpairedAnchorOfARepeat) {
    // The 400 bases from 1001 repeat at 2001: mate 1 has a candidate in both
    // copies, mate 2 only in the first.
    fixture f;
    MT_random rng;
    const std::string rep = rand_mer(400, rng);
    f.set_genome({rand_mer(1000, rng) + rep + rand_mer(600, rng) + rep + rand_mer(1000, rng), rand_mer(500, rng)});
    f.set_fragment(1001, 300);
    f.add_best(0, fixture::loc(0, true, 1001));
    f.add_best(0, fixture::loc(0, true, 2001));
    f.add_best(1, fixture::loc(0, true, 1201));
    report_pair(*f.w, f.p, f.ps);

    ASSERT_EQ(f.list(1).size(), 2u);
    const align_loc_pair_t& n = f.list(1)[1];
    EXPECT_EQ(n.type, 'M');
    EXPECT_EQ(n.pos, 2201u);
    EXPECT_EQ(n.score, -80);
    EXPECT_EQ(n.cigar, "100M");
    EXPECT_EQ(f.ps.concordant_pairs.size(), 2u);
    EXPECT_EQ(f.ps.counts.best_pairs, 2);
    EXPECT_EQ(f.w->local_nw_sw_count, 0);

    // Two pairs at the same distance from -m: one draw picks the reported one; both MAPQs 0.
    MT_random replay;
    const uint64_t k = replay.uniform_index(2);
    const auto lines = sam_lines(f.w->sam_buffer);
    EXPECT_EQ(lines[0][3], k == 0 ? "1001" : "2001");
    EXPECT_EQ(lines[1][3], k == 0 ? "1201" : "2201");
    EXPECT_EQ(tag_of(lines[1], "XT:A:"), k == 0 ? "R" : "M");
    EXPECT_EQ(lines[0][4], "0");
    EXPECT_EQ(lines[1][4], "0");
}

TEST(MateRescue, UngappedRescueTakesTheFewestMismatchesAndTheLastOfEquals) {
    // Mate 2's strand lies at 2201 and again at 2351 (with one change in the variant).
    for (bool second_differs : {false, true}) {
        fixture f;
        MT_random rng;
        const std::string s = rand_mer(100, rng);
        std::string other = s;
        if (second_differs) other[50] = other[50] == 'A' ? 'C' : 'A';
        f.set_genome({rand_mer(2200, rng) + s + rand_mer(50, rng) + other + rand_mer(1000, rng)});
        f.set_pair("tie", f.at(2001, 100), fixture::revcomp(s));
        put(f, 0, 2001, true);
        put(f, 1, 301, false);
        ungapped_rescue(*f.w, f.p, f.ps);

        ASSERT_EQ(f.list(1).size(), 2u);
        EXPECT_EQ(f.list(1)[1].pos, second_differs ? 2201u : 2351u);
        EXPECT_EQ(f.list(1)[1].gaps.mm, 0);
    }
}

TEST(MateRescue, PairingANewCandidateWithItsAnchor) {
    struct row {
        uint32_t anchor_pos, new_pos;
        bool anchor_paired;
        int max_template;
        bool paired;
        int new_score, anchor_score;
    } rows[] = {
        {1001, 1201, false, 550, true, -80, -80},    // t 300: both carry the bonus
        {1001, 1201, true, 550, true, -80, -80},     // an anchor already paired keeps its score
        {1001, 1201, false, 299, false, 0, 0},       // t 300 beyond -i 299: the new one loses its bonus
        {1001, 1011, false, 550, true, -80, -80},    // t 110: no lower bound
        {2951, 3001, false, 550, false, 0, 0},       // mate 2 on chr2: beyond every limit
    };
    for (const row& r : rows) {
        fixture f;
        f.p.max_template = r.max_template;
        f.set_fragment(1001, 300);
        align_loc_pair_t c = fixture::loc(r.anchor_paired ? -80 : 0, true, r.anchor_pos);
        c.paired = r.anchor_paired;
        align_loc_pair_t n = fixture::loc(-80, true, r.new_pos);
        n.paired = true;
        EXPECT_EQ(pair_with_anchor(*f.w, f.p, 1, n, c), r.paired) << r.new_pos;
        EXPECT_EQ(n.paired, r.paired);
        EXPECT_EQ(n.score, r.new_score) << r.new_pos;
        EXPECT_EQ(c.score, r.anchor_score) << r.new_pos;
        EXPECT_EQ(c.paired, r.paired || r.anchor_paired);
    }
}

TEST(MateRescue, WindowsThatScoreNothingStillCountAScoring) {
    // A genome of A's and a mate of C's; then a mate longer than -i + 1: no window at all.
    for (int max_template : {550, 98}) {
        fixture f;
        f.set_genome({std::string(3000, 'A')});
        f.p.max_template = max_template;
        f.set_pair("none", std::string(100, 'A'), std::string(100, 'G'));
        put(f, 0, 1001, true);
        if (max_template < 100) f.set_pair("none", std::string(100, 'A'), std::string(100, 'T'));
        ASSERT_TRUE(empty_mate_rescue(*f.w, f.p, f.ps));
        EXPECT_TRUE(f.list(1).empty());
        EXPECT_EQ(f.w->local_nw_sw_count, 1);
    }
}

TEST(MateRescue, AnchorCapsFollowTheBestClass) {
    // Twelve mate 1 candidates, two of them best-class: only two anchors are examined.
    fixture f;
    f.set_pair("cap", made_up(100), made_up(100, 2));
    for (uint32_t i = 0; i < 12; ++i) {
        const align_loc_t l = fixture::loc(i < 2 ? 0 : 20, true, 101 + 200 * i);
        if (i < 2) f.add_best(0, l);
        else f.add_second(0, l);
        f.list(0).push_back(l);
    }
    ASSERT_TRUE(empty_mate_rescue(*f.w, f.p, f.ps));
    EXPECT_EQ(f.w->local_nw_sw_count, 2);

    // Ten are all examined.
    fixture g;
    g.set_pair("cap", made_up(100), made_up(100, 2));
    for (uint32_t i = 0; i < 10; ++i) put(g, 0, 101 + 200 * i, true);
    ASSERT_TRUE(empty_mate_rescue(*g.w, g.p, g.ps));
    EXPECT_EQ(g.w->local_nw_sw_count, 10);
}

TEST(MateRescue, LocalAlignmentMustKeepEnoughOfTheMateUnclipped) {
    // Mate 2's strand: 30 made-up bases, then the 70 genome bases from 1231 on.
    // A gapped ceiling of 100 leaves no global alignment that inserts the 30 bases.
    for (int pct : {50, 80}) {
        fixture f;
        f.p.min_unclipped_pct = pct;
        const std::string strand0 = made_up(30) + f.at(1231, 70);
        f.set_pair("clip", f.at(1001, 100), fixture::revcomp(strand0));
        f.w->pen.max_gapped_pen[1] = 100;
        put(f, 0, 1001, true);
        ASSERT_TRUE(empty_mate_rescue(*f.w, f.p, f.ps));
        if (pct == 80) {
            EXPECT_TRUE(f.list(1).empty());
            continue;
        }
        ASSERT_EQ(f.list(1).size(), 1u);
        const align_loc_pair_t& n = f.list(1)[0];
        EXPECT_EQ(n.type, 'S');
        EXPECT_EQ(n.cigar.find('S'), 2u) << n.cigar;  // "NNS" then the aligned part
        const int clipped = std::stoi(n.cigar);
        EXPECT_LE(clipped, 30);
        EXPECT_EQ(n.pos, 1201u + clipped);
        EXPECT_TRUE(n.paired);
    }
}

TEST(MateRescue, ARescueKeepsNoCandidateAcrossASequenceEnd) {
    // chr1 ends at 3000. Mate 2's strand at 2951 runs into chr2; at 2901 it ends on chr1's last base.
    for (uint32_t at : {2951u, 2901u}) {
        const bool inside = at == 2901;
        fixture f;
        f.p.min_unclipped_pct = 60;  // the 50 bases on either side are too few for a local rescue
        f.set_pair("end", f.at(2701, 100), fixture::revcomp(f.at(at, 100)));
        put(f, 0, 2701, true);
        ASSERT_TRUE(empty_mate_rescue(*f.w, f.p, f.ps));
        EXPECT_EQ(f.list(1).size(), inside ? 1u : 0u) << at;
        if (inside) {
            EXPECT_EQ(f.list(1)[0].pos, at);
        }

        fixture g;
        g.set_pair("end", g.at(2701, 100), fixture::revcomp(g.at(at, 100)));
        put(g, 0, 2701, true);
        put(g, 1, 301, false);
        ungapped_rescue(*g.w, g.p, g.ps);
        EXPECT_EQ(g.list(1).size(), inside ? 2u : 1u) << at;
        if (inside) {
            EXPECT_EQ(g.list(1)[1].pos, at);
        }
    }
}

TEST(MateRescue, DiscordantRescueLowersTheBestCostAndFiltersByLocalCost) {
    // Mate 2 with five changes: a global cost of 100, 20 without the prior.
    fixture f;
    f.p.no_sw_pairing = true;
    std::string strand0 = f.at(1201, 100);
    for (int i : {10, 30, 50, 70, 90}) strand0[i] = strand0[i] == 'A' ? 'C' : 'A';
    f.set_fragment(1001, 300);
    f.set_pair("five", f.at(1001, 100), fixture::revcomp(strand0));
    put(f, 0, 1001, true);
    discordant_rescue(*f.w, f.p, f.ps);
    ASSERT_EQ(f.list(1).size(), 1u);
    EXPECT_EQ(f.list(1)[0].type, 'W');
    EXPECT_EQ(f.list(1)[0].score, 20);
    EXPECT_EQ(f.list(1)[0].gaps.mm, 5);
    EXPECT_EQ(f.w->pen.best_pen[1], 20);

    // With the mate's gapped ceiling at 0, the local cost filter drops the anchor before any alignment.
    fixture g;
    g.set_pair("five", g.at(1001, 100), fixture::revcomp(strand0));
    g.w->pen.max_gapped_pen[1] = 0;
    g.w->pen.best_pen[1] = 0;
    put(g, 0, 1001, true);
    discordant_rescue(*g.w, g.p, g.ps);
    EXPECT_TRUE(g.list(1).empty());
    EXPECT_EQ(g.w->pen.best_pen[1], 0);
}

TEST(MateRescue, ZeroMismatchCostDividesNothing) {
    fixture f;
    f.w->pen.nw_mat = 0;
    f.w->pen.nw_sub = 0;
    f.set_fragment(1001, 300);
    EXPECT_EQ(rescue_mismatch_limit(*f.w, f.p, 1), f.w->pen.max_mm[1]);
    f.p.pair_prior = 0;
    put(f, 0, 1001, true);
    put(f, 1, 301, false);
    ungapped_rescue(*f.w, f.p, f.ps);
    ASSERT_EQ(f.list(1).size(), 2u);
    EXPECT_EQ(f.list(1)[1].score, 0);

    fixture g;
    g.w->pen.nw_mat = 0;
    g.w->pen.nw_sub = 0;
    g.set_fragment(1001, 300);
    put(g, 0, 1001, true);
    ASSERT_TRUE(empty_mate_rescue(*g.w, g.p, g.ps));
    ASSERT_EQ(g.list(1).size(), 1u);
    EXPECT_EQ(g.list(1)[0].pos, 1201u);
}

TEST(MateRescue, ARescuedMateShorterThanItsTemplateIsPairedButNotConcordant) {
    // Mate 1 of 100 bases at 1001, mate 2 of 60 at 1011: template length 70.
    fixture f;
    f.set_pair("short", f.at(1001, 100), fixture::revcomp(f.at(1011, 60)));
    f.add_best(0, fixture::loc(0, true, 1001));
    report_pair(*f.w, f.p, f.ps);

    ASSERT_EQ(f.list(1).size(), 1u);
    EXPECT_EQ(f.list(1)[0].pos, 1011u);
    EXPECT_TRUE(f.list(1)[0].paired);
    EXPECT_TRUE(f.list(0)[0].paired);
    EXPECT_TRUE(f.ps.concordant_found);
    EXPECT_TRUE(f.ps.report_unpaired);
    const auto lines = sam_lines(f.w->sam_buffer);
    EXPECT_EQ(lines[0][1], "97");
    EXPECT_EQ(lines[1][1], "145");
    EXPECT_EQ(tag_of(lines[1], "XT:A:"), "S");
}
