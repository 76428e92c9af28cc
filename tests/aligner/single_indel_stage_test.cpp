/*
 * Checks the stage that takes the diagonals noted for a mate, pairs two whose genome starts lie
 * close together and places the read with one insertion or deletion between them. indel_case
 * prepares genome, read, limits and diagonals, then runs the stage; the tests read the placement
 * from mate_store and the lowered penalty from best_pen. How close two starts must lie depends on
 * the best penalty so far, through neighbour_distance.
 */
#include "aligner/single_indel_stage.h"

#include <gtest/gtest.h>

#include <regex>

#include "stage_fixture.h"

using namespace stage_fixture;

namespace {

// A 5000-letter genome (one sequence, or two meeting at 1031) and a worker
// whose mate 0 was placed with best cost 100.
struct indel_case {
    run_t run;
    worker_box w;
    std::string g;
    explicit indel_case(bool two_sequences = false) {
        MT_random rng;
        g = random_dna(rng, 5000);
        if (two_sequences) set_genome(run.p, {{"a", g.substr(0, 1030)}, {"b", g.substr(1030)}});
        else set_genome(run.p, {{"a", g}});
    }
    std::string at(int64_t pos, int len) const { return g.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len)); }
    void align(const std::string& read, std::vector<diag_t> diags, int best = 100) {
        // set_read clears the diagonal lists and set_limits resets best_pen, so the case's own
        // values must go in after both calls.
        set_read(*w, run.p, 0, read);
        set_limits(w->pen, 0, 100, 7, 1);
        w->pen.best_pen[0] = best;
        w->diag_list[0] = std::move(diags);
        single_indel_stage(*w, run.p, 0);
    }
    const std::vector<align_loc_t>& best() { return w->mate_store[0].best; }
};

// The read of genome 1000..1049 and 1054..1103: four genome letters deleted after read letter 50.
std::string deletion_read(const indel_case& t) { return t.at(1000, 50) + t.at(1054, 50); }

}  // namespace

TEST(SingleIndelStage, NeighbourDistance) {
    pen_tester pen;
    struct {
        int best;
        int64_t hh;
    } cases[] = {{40, 1}, {60, 11}, {100, 31}, {41, 1}, {42, 2}};
    // The distances fit (best - 40) / 2 + 1 in integer division: 60 gives 11, and 41 gives 1 just
    // as 40 does.
    for (const auto& c : cases) {
        pen.best_pen[0] = c.best;
        EXPECT_EQ(neighbour_distance(pen, 0), c.hh) << c.best;
    }
    pen.nw_ext = 0;  // every gap length costs the same: the longest gap searched bounds it
    EXPECT_EQ(neighbour_distance(pen, 0), 50);
}

TEST(SingleIndelStage, AnIsolatedPairPlacesOneDeletion) {
    indel_case t;
    t.align(deletion_read(t), {{1004, 60}, {1000, 1}, {3000, 5}});
    ASSERT_EQ(t.best().size(), 1u);
    const align_loc_t& loc = t.best()[0];
    EXPECT_EQ(loc.pos, 1000u);
    EXPECT_TRUE(loc.forward);
    EXPECT_EQ(loc.score, 42 + 4 * 2);
    std::smatch m;
    // Equal letters around the junction can let the gap slide, so the two match lengths are
    // checked by their sum, the 100 read letters.
    ASSERT_TRUE(std::regex_match(loc.cigar, m, std::regex("([0-9]+)M4D([0-9]+)M"))) << loc.cigar;
    EXPECT_EQ(std::stoi(m[1]) + std::stoi(m[2]), 100);
    EXPECT_EQ(loc.gaps.gap_open, 1);
    EXPECT_EQ(loc.gaps.gap_ext, 3);
    EXPECT_TRUE(t.w->mate_found[0]);
    EXPECT_EQ(t.w->pen.best_pen[0], 50);
}

TEST(SingleIndelStage, TheLeftEntryIsTheOneNearerTheReadStart) {
    indel_case t;
    // Genome 1004..1053, four read letters, genome 1054..1099: the right part lies on start 1000.
    t.align(t.at(1004, 50) + "ACGT" + t.at(1054, 46), {{1000, 60}, {1004, 1}});
    ASSERT_EQ(t.best().size(), 1u);
    // 1004 is the larger start, yet its entry has read position 1, so it gives the left part and
    // the reported position.
    EXPECT_EQ(t.best()[0].pos, 1004u);
    EXPECT_EQ(t.best()[0].score, 42 + 4 * 2 + 4 * 5);
    EXPECT_TRUE(std::regex_match(t.best()[0].cigar, std::regex("[0-9]+M4I[0-9]+M"))) << t.best()[0].cigar;
}

TEST(SingleIndelStage, OnlyIsolatedPairsAreTried) {
    struct {
        const char* what;
        std::vector<diag_t> diags;
        int best;
    } cases[] = {
        {"three starts within hh", {{1000, 1}, {1003, 30}, {1004, 60}}, 60},
        {"the pair farther apart than hh", {{1000, 1}, {1004, 60}}, 40},
        {"a single entry", {{1000, 1}}, 100},
    };
    // A best of 60 gives distance 11, which takes in all three starts; a best of 40 gives 1, too
    // short for starts 4 apart.
    for (const auto& c : cases) {
        indel_case t;
        t.align(deletion_read(t), c.diags, c.best);
        EXPECT_TRUE(t.best().empty()) << c.what;
        EXPECT_EQ(t.w->pen.best_pen[0], c.best) << c.what;
        EXPECT_FALSE(t.w->mate_found[0]) << c.what;
    }
}

TEST(SingleIndelStage, AnAlignmentAcrossTwoSequencesIsNone) {
    indel_case t(true);
    // The alignment would cover 1000 to 1103 and so cross the border between 1030 and 1031.
    t.align(deletion_read(t), {{1000, 1}, {1004, 60}});
    EXPECT_TRUE(t.best().empty());
    EXPECT_EQ(t.w->pen.best_pen[0], 100);
    EXPECT_FALSE(t.w->mate_found[0]);
    EXPECT_FALSE(t.w->mate_store[0].seen_pos.contains(1000));
}

TEST(SingleIndelStage, ZeroExtensionPenaltyFaultsNothing) {
    indel_case t;
    t.w->pen.nw_ext = 0;
    // 1100 and 1160 lie 60 apart, beyond the 50 that NeighbourDistance expects when extension
    // costs nothing.
    t.align(deletion_read(t), {{1000, 1}, {1004, 60}, {1100, 1}, {1160, 1}});
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].score, 40);
}
