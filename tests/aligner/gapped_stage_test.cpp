/*
 * Runs the aligner's stages in process on small random genomes and checks where a read with gaps
 * or mismatches lands, what it costs and which worker fields change. A gapped_case holds genome,
 * index and worker; its align() sets the read and the limits, runs the stages and then resets the
 * kernels, so the tests look at mate_store, pen and best_gaps afterwards. The expected scores
 * follow one scheme: 42 for a gap of one base, 2 for each further base, 20 for a mismatch. The
 * last test goes through the same steps by hand on many short sequences.
 */
#include "aligner/gapped_stage.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>

#include "stage_fixture.h"

using namespace stage_fixture;

namespace {

// A random genome (one sequence, or two meeting after `split` letters) with a
// mode-0 index of span 20, and a worker.
struct gapped_case {
    run_t run;
    worker_box w;
    std::string g;
    // A split above 0 changes no letter, only the cut: with split 1030, sequence b starts at
    // genome position 1031. The genome has to be set before the index is built from it.
    explicit gapped_case(int length = 5000, int split = 0) {
        MT_random rng;
        g = random_dna(rng, length);
        if (split > 0) set_genome(run.p, {{"a", g.substr(0, split)}, {"b", g.substr(split)}});
        else set_genome(run.p, {{"a", g}});
        build_index(run.p, INDEX_ALL_KMERS, 20);
    }
    // Positions count from 1, so at(1000, 50) is letters 1000 to 1049, and at(1060, 50) put behind
    // it leaves out the ten letters 1050 to 1059.
    std::string at(int64_t pos, int len) const { return g.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len)); }
    // Every stage, with the limits of a 100-letter read (7 mismatches, one gap open).
    void align(const std::string& read) {
        set_read(*w, run.p, 0, read);
        set_limits(w->pen, 0, static_cast<int>(read.size()), 7, 1);
        w->local_nw_sw_count = 0;
        run_mate_stages(*w, run.p, 0);
        // The kernels were set up for this read, so they are dropped and their flags cleared
        // before another read comes. The alignments and penalties stay for the test to look at.
        w->nw[0].clear();
        w->vsw[0].clear();
        w->kernels_ready[0] = w->vector_ready[0] = false;
    }
    const std::vector<align_loc_t>& best() { return w->mate_store[0].best; }
};

// Positions are 1-based letters of the read. A becomes C and all else becomes A, so the new letter
// differs from the old one; a position outside the read makes at() throw.
std::string mismatches_at(std::string s, std::initializer_list<int> positions) {
    for (int p : positions) {
        const size_t i = static_cast<size_t>(p - 1);
        s.replace(i, 1, 1, s.at(i) == 'A' ? 'C' : 'A');
    }
    return s;
}

}  // namespace

// The offset is the number of bases the window can reach back from a position: the wanted length,
// or position - 1 if that is less. Position 3 with length 10 gives 2. The last case needs a
// position beyond 32-bit signed range.
TEST(GappedStage, WindowOffsets) {
    EXPECT_EQ(window_offset(3, 10), 2);
    EXPECT_EQ(window_offset(10, 10), 9);
    EXPECT_EQ(window_offset(11, 10), 10);
    EXPECT_EQ(window_offset(1, 55), 0);
    EXPECT_EQ(window_offset(4000000000LL, 55), 55);
}

TEST(GappedStage, ALongDeletionIsAlignedWithGaps) {
    gapped_case t;
    t.align(t.at(1000, 50) + t.at(1060, 50));
    ASSERT_EQ(t.best().size(), 1u);
    const align_loc_t& loc = t.best()[0];
    EXPECT_EQ(loc.pos, 1000u);
    // The lengths around the 10D are left open, because equal letters beside the gap let it slide
    // without a change in score. The cost is fixed: 42 for the first deleted base and 2 for each
    // of the other nine, 60 in all.
    EXPECT_TRUE(std::regex_match(loc.cigar, std::regex("[0-9]+M10D[0-9]+M"))) << loc.cigar;
    EXPECT_EQ(loc.score, 42 + 9 * 2);
    EXPECT_EQ(loc.gaps.gap_open, 1);
    EXPECT_TRUE(t.w->mate_found[0]);
    EXPECT_EQ(t.w->pen.best_pen[0], 60);
    EXPECT_EQ(t.w->best_gaps.gap_open, 1);
    EXPECT_GT(t.w->local_nw_sw_count, 0);
    EXPECT_FALSE(t.w->hit_kmer_pos[0][0].empty());
    EXPECT_TRUE(t.w->seen[0].contains(1000));

    // The reverse strand of the same read.
    t.align(reverse_complement(t.at(2000, 50) + t.at(2060, 50)));
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].pos, 2000u);
    EXPECT_FALSE(t.best()[0].forward);
}

TEST(GappedStage, UngappedOnlyRunsSkipIt) {
    gapped_case t;
    t.run.p.ungapped = true;
    t.align(t.at(1000, 50) + t.at(1060, 50));
    EXPECT_TRUE(t.best().empty());
    EXPECT_EQ(t.w->local_nw_sw_count, 0);
    EXPECT_TRUE(t.w->mate_tried[0]);
}

TEST(GappedStage, TheEdgeRuleAndTheMismatchLimit) {
    gapped_case t;
    // Three read letters, one genome letter deleted, then the genome on: the
    // shifted letters all differ, and five mismatches keep the ungapped stage out.
    t.g.replace(999, 4, "ACGT");
    // The genome was edited after the constructor had indexed it, so both are made again. Genome
    // 1000 to 1003 is now ACGT, and the read lacks the T. Without a gap, ACG would lie on CGT:
    // three mismatches, and with the five added ones eight, over the limit of 7.
    set_genome(t.run.p, {{"a", t.g}});
    build_index(t.run.p, INDEX_ALL_KMERS, 20);
    const std::string read = mismatches_at(t.at(1000, 3) + t.at(1004, 97), {30, 55, 80, 90, 97});
    t.run.p.end_pen_len = 5;
    t.align(read);
    EXPECT_TRUE(t.best().empty());  // edge 3 is below -h 5
    EXPECT_FALSE(t.w->mate_found[0]);
    EXPECT_EQ(t.w->pen.best_pen[0], 42 + 5 * 20);  // lowered although nothing was stored
    t.run.p.end_pen_len = 0;
    t.align(read);
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].cigar, "3M1D97M");
    EXPECT_EQ(t.best()[0].gaps.edge, 3);
    EXPECT_TRUE(t.w->mate_found[0]);

    // Over the mismatch limit: stored, but the mate is not found and best_gaps keeps its value.
    t.align(mismatches_at(t.at(2000, 50) + t.at(2060, 50), {3, 8, 13, 45, 55, 88, 93, 98}));
    // Eight mismatches are one over the limit. They are placed so that letters 14 to 44 and 56 to
    // 87 still match, long enough on both sides of the gap for seeds of span 20.
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].gaps.mm, 8);
    EXPECT_FALSE(t.w->mate_found[0]);
    EXPECT_EQ(t.w->best_gaps.gap_open, 0);
}

TEST(GappedStage, AnAlignmentAcrossTwoSequencesIsNone) {
    const std::string split_read_note = "genome 1000..1049 and 1060..1109 around the boundary at 1030";
    gapped_case one(5000);
    const std::string read = one.at(1000, 50) + one.at(1060, 50);
    one.align(read);
    ASSERT_EQ(one.best().size(), 1u) << split_read_note;

    // This relies on a newly made generator drawing the same 5000 letters again, so the read cut
    // from the first genome fits the second, and the split is the one difference.
    gapped_case two(5000, 1030);
    two.align(read);
    EXPECT_TRUE(two.best().empty());
    EXPECT_FALSE(two.w->mate_found[0]);
    // The penalty is still at its ceiling, unlike after the edge rule above, where it drops
    // although nothing is stored.
    EXPECT_EQ(two.w->pen.best_pen[0], two.w->pen.max_gapped_pen[0]);
    EXPECT_EQ(two.w->best_gaps.gap_open, 0);
}

TEST(GappedStage, WindowsPastEitherEndOfTheGenome) {
    gapped_case t(3000);
    // Near the start the window begins at base 1.
    t.align(t.at(2, 50) + t.at(62, 50));
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].pos, 2u);
    t.align(t.at(2850, 50) + t.at(2910, 50));
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].pos, 2850u);
    // A read that ends on the genome's last letter.
    t.align(t.at(2891, 50) + t.at(2951, 50));
    ASSERT_EQ(t.best().size(), 1u);
    EXPECT_EQ(t.best()[0].pos, 2891u);
    // The read skips letters 2941 to 2950, so it spans 110 genome letters: 2891 + 110 - 1 = 3000.
    EXPECT_EQ(t.best()[0].pos + cigar_reference_span(t.best()[0].cigar) - 1, 3000);
}

TEST(GappedStage, ABandTooLargeForAWorkspaceScoresNothing) {
    gapped_case t;
    for (int max_ext : {INT_MAX / 2, 10000000}) {
        set_read(*t.w, t.run.p, 0, t.at(1000, 50) + t.at(1060, 50));
        // The second pass still holds the huge value of the first, so 50 is put back before the
        // limits are worked out from it.
        t.w->pen.max_ext = 50;
        set_limits(t.w->pen, 0, 100, 7, 1);
        t.w->pen.max_ext = max_ext;  // the ceilings keep the values of -e 50
        t.w->local_nw_sw_count = 0;
        EXPECT_FALSE(setup_mate_kernels(*t.w, t.run.p, 0));
        EXPECT_FALSE(t.w->kernels_ready[0]);
        run_mate_stages(*t.w, t.run.p, 0);
        EXPECT_TRUE(t.best().empty());
        EXPECT_GT(t.w->local_nw_sw_count, 0);  // hits are still counted
    }
}

TEST(GappedStage, ZeroMismatchCostFaultsNothing) {
    gapped_case t;
    t.w->pen.nw_mat = t.w->pen.nw_sub = 0;
    t.align(t.at(1000, 50) + t.at(1060, 50));
    EXPECT_FALSE(t.best().empty());
}

TEST(GappedStage, NoStageStoresAnAlignmentAcrossSequences) {
    // 300 sequences of 150 letters; reads of 60 from anywhere, some across two
    // sequences, with mismatches and indels that reach every stage.
    MT_random rng;
    std::vector<std::pair<std::string, std::string>> seqs;
    std::string all;
    for (int i = 0; i < 300; ++i) {
        seqs.push_back({"c" + std::to_string(i), random_dna(rng, 150)});
        all += seqs.back().second;
    }
    run_t run;
    worker_box w;
    set_genome(run.p, seqs);
    build_index(run.p, INDEX_ALL_KMERS, 20);
    int inside_found = 0, inside = 0;
    for (int r = 0; r < 400; ++r) {
        const int64_t start = 1 + static_cast<int64_t>(rng.uniform_index(all.size() - 70));
        // Taking 66 letters leaves enough to cut from: 63 after the deletion, 68 after the
        // insertion. The resize to 60 therefore shortens and never pads.
        std::string read = all.substr(static_cast<size_t>(start - 1), 66);
        const int kind = static_cast<int>(rng.uniform_index(4));
        if (kind == 1) read.erase(30, 3);                // deletion
        if (kind == 2) read.insert(30, "TT");            // insertion
        if (kind == 3) read = mismatches_at(read, {10, 45});
        read.resize(60);
        if (rng.uniform_index(2)) read = reverse_complement(read);
        set_read(*w, run.p, 0, read);
        set_limits(w->pen, 0, 60, 4, 1);
        run_mate_stages(*w, run.p, 0);
        for (const auto* list : {&w->mate_store[0].best, &w->mate_store[0].second})
            for (const align_loc_t& loc : *list)
                ASSERT_TRUE(inside_one_sequence(run.p, loc.pos, cigar_reference_span(loc.cigar)))
                    << loc.pos << " " << loc.cigar;
        // Judged on the 66 letters taken, not on the 60 kept, so a read counted as inside is
        // surely inside. About 85 of 150 start offsets qualify, some 227 of 400 reads, well above
        // the 150 asked for below.
        const bool within = inside_one_sequence(run.p, static_cast<int64_t>(start), 66);
        inside += within;
        inside_found += within && !w->mate_store[0].best.empty();
        w->nw[0].clear();
        w->vsw[0].clear();
        w->kernels_ready[0] = w->vector_ready[0] = false;
    }
    EXPECT_GT(inside, 150);
    EXPECT_GT(inside_found, inside * 8 / 10);
}
