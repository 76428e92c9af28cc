/*
 * Checks seed look-up, seed selection and ungapped placement against known positions, scores and
 * random draws. The first three tests call the look-up, scan and budget functions alone, on small
 * hand-made records or k-mer lists. The others start from ungapped_case, which makes a random
 * genome with its index; its align takes a read through limits, k-mer generation and the stage,
 * and the tests then read the results left in the worker. Positions are 1-based over the
 * concatenated genome. A test that changes the genome text must set the genome and build the index
 * again before it aligns.
 */
#include "aligner/ungapped_stage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "index/kmer_code.h"
#include "stage_fixture.h"

using namespace stage_fixture;

namespace {

// A genome of random sequences with a mode-0 index of span 20, and a worker.
struct ungapped_case {
    run_t run;
    worker_box w;
    std::string text;  // the concatenated genome
    explicit ungapped_case(const std::vector<int>& lengths, uint64_t seed_draws = 0) {
        MT_random rng;
        // Draws are thrown away before the genome is made. With the default of none, two cases of
        // equal lengths hold the same text, which the test with one and two sequences relies on.
        for (uint64_t i = 0; i < seed_draws; ++i) rng.genrand64_int64();
        std::vector<std::pair<std::string, std::string>> seqs;
        for (size_t i = 0; i < lengths.size(); ++i) {
            seqs.push_back({"s" + std::to_string(i), random_dna(rng, lengths[i])});
            text += seqs.back().second;
        }
        set_genome(run.p, seqs);
        build_index(run.p, INDEX_ALL_KMERS, 20);
    }
    // The ungapped stage alone for a read with the limits of a 100-letter read.
    void align(const std::string& read, int max_mm = 7) {
        // The order matters: the k-mers are made from the read that was just set, and the stage
        // then works with that list and those limits.
        set_read(*w, run.p, 0, read);
        set_limits(w->pen, 0, static_cast<int>(read.size()), max_mm, 1);
        gen_kmers_one(run.p, 0, *w);
        ungapped_stage(*w, run.p, 0);
    }
    // pos is 1-based, so at(1001, 100) is text.substr(1000, 100). It reads the text made by the
    // constructor; a genome that a test sets later does not change it.
    std::string at(int64_t pos, int len) const { return text.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(len)); }
};

// A generator whose letters are not those of the test genomes.
MT_random other_generator() {
    MT_random rng;
    // A new MT_random repeats the draws that made a case's genome, so letters meant to be foreign
    // to it must come from further along.
    for (int i = 0; i < 100000; ++i) rng.genrand64_int64();
    return rng;
}

// The index is 0-based and the new letter always differs from the old one: A becomes C, anything
// else becomes A. Changing one index twice can restore the letter (C to A to C), so two mismatches
// need two different indices. An index past the end throws from at().
std::string mutate(std::string s, int at) {
    const size_t i = static_cast<size_t>(at);
    return s.replace(i, 1, 1, s.at(i) == 'A' ? 'C' : 'A');
}

}  // namespace

TEST(UngappedStage, LookUpEndsAtTheBucketEnd) {
    run_t run;
    set_index_params(run.p, INDEX_ALL_KMERS, 12, 20);  // shift 4, key mask 15
    ASSERT_EQ(run.p.bucket_shift, 4);
    // In numbers a is 95, b 111, c 83 and marker 129. Shifted right by 4 they fall in buckets 5,
    // 6, 5 and 8. The record of b directly follows those of a and has the same key, so a scan that
    // ran past bucket 5 would count it.
    const uint64_t a = (5 << 4) | 15, b = (6 << 4) | 15, c = (5 << 4) | 3, marker = (8 << 4) | 1;
    set_records(run.p, {{c, 50}, {a, 100}, {a, 200}, {b, 300}, {marker, 0}});
    std::vector<int> repeats;
    // The k-mer is new on each call but repeats is shared, so one check of the list covers the
    // look-ups before it.
    auto look = [&](uint64_t code, int read_pos) {
        kmer_idx_t4 k;
        k.code = code;
        k.read_pos = read_pos;
        lookup_kmer(run.p, k, repeats);
        return k;
    };
    const kmer_idx_t4 ka = look(a, 1);
    EXPECT_EQ(ka.hit_count, 2);  // not 3: the key 15 of the next bucket belongs to another code
    EXPECT_EQ(ka.first_hit->pos, 100u);
    EXPECT_EQ(look(b, 1).hit_count, 1);
    EXPECT_EQ(look(c, 1).first_hit->pos, 50u);
    // Bucket 5 has records but none with key 7, while code 127 below falls in bucket 7, which has
    // none at all. Both give -2.
    const kmer_idx_t4 absent = look((5 << 4) | 7, 1);
    EXPECT_EQ(absent.hit_count, -2);
    EXPECT_EQ(absent.use_state, 3);
    EXPECT_EQ(look((7 << 4) | 15, 1).hit_count, -2);
    EXPECT_TRUE(repeats.empty());
    // A record at position 0 is a marker and not a place: the count is 0 rather than -2, and the
    // k-mer's read position goes into the list.
    EXPECT_EQ(look(marker, 9).hit_count, 0);
    EXPECT_EQ(repeats, std::vector<int>{9});
}

TEST(UngappedStage, SkipAheadFigures) {
    run_t run;
    worker_box w;
    set_index_params(run.p, INDEX_ALL_KMERS, 20, 20);
    set_records(run.p, {});  // every k-mer is absent
    MT_random rng;
    set_read(*w, run.p, 0, random_dna(rng, 100));
    set_limits(w->pen, 0, 100, 7, 1);
    gen_kmers_one(run.p, 0, *w);
    const scan_rules_t rules{run.p.max_occ, run.p.kmer_budget, 0, 1, true};
    strand_scan_t scan = start_scan(run.p, *w, 0, run.p.kmer_budget);
    EXPECT_EQ(scan.windows, 5);
    const auto& list = w->kmer_lists[0];
    EXPECT_EQ(select_kmer(run.p, *w, 0, 0, rules, scan), selection_t::absent);
    // The cursor began at read position 1. A miss at progress 0 moves it 21 places, to 22; at
    // progress 1 the next miss moves it 17, to 39, which agrees with 20 / 1.2 cut to 16, plus one.
    EXPECT_EQ(list[scan.cursor].read_pos, 22);
    EXPECT_DOUBLE_EQ(scan.progress, 1.0);
    EXPECT_FALSE(scan.ready || scan.idle);
    EXPECT_EQ(select_kmer(run.p, *w, 0, 0, rules, scan), selection_t::absent);
    EXPECT_EQ(list[scan.cursor].read_pos, 22 + 16 + 1);
    EXPECT_DOUBLE_EQ(scan.progress, 1.0 + 1.0 / 1.2);

    // A k-mer accepted at progress 0 (1.0 after its acceptance) also skips 16 positions.
    strand_scan_t tried = start_scan(run.p, *w, 0, run.p.kmer_budget);
    tried.progress = 1.0;
    skip_ahead(run.p, list, tried);
    EXPECT_EQ(list[tried.cursor].read_pos, 18);
    // Near the list's end the cursor runs off it.
    tried.cursor = list.size() - 3;
    // With 81 k-mers the cursor stands at 78, and a move of 17 would give 95. It is held at 81,
    // the size of the list.
    skip_ahead(run.p, list, tried);
    EXPECT_EQ(tried.cursor, list.size());
}

TEST(UngappedStage, BudgetDrawsAndPasses) {
    run_t run;
    worker_box w;
    // The span is set alone, without an index; the hit counts filled in below stand for finished
    // look-ups.
    run.p.kmer_span = 20;
    // Eight k-mers with 5000 hits each (their records are never read here).
    std::vector<twoint3_search> records(1, {0, 1});
    w->kmer_lists[0].resize(8);
    for (int i = 0; i < 8; ++i) {
        kmer_idx_t4& k = w->kmer_lists[0][static_cast<size_t>(i)];
        k.read_pos = 1 + 10 * i;
        k.hit_count = 5000;
        k.first_hit = records.data();
    }
    w->mate_len[0] = 100;
    const scan_rules_t rules{10000, 250, 0, 1, true};
    strand_scan_t scan = start_scan(run.p, *w, 0, 250);
    std::vector<int> accepted;
    for (;;) {
        const selection_t got = select_kmer(run.p, *w, 0, 0, rules, scan);
        if (got == selection_t::end_of_list) break;
        ASSERT_EQ(got, selection_t::accepted);
        accepted.push_back(w->kmer_lists[0][scan.cursor].read_pos);
        // Acceptance leaves the cursor on the accepted k-mer, so the caller has to step past it;
        // otherwise the next call would begin at the same k-mer.
        ++scan.cursor;
    }
    // The same draws from a generator of the same seed: per visit one for the
    // repeat (5000 / 10000), then one for the budget (250 / 5000).
    MT_random mirror;
    std::vector<int> repeats, accepts;
    int min_skipped = -1;
    // A k-mer is a repeat with chance 0.5 and, failing that, is accepted with chance 0.05. The
    // second draw is made just for k-mers that fail the first, so the order of the branches fixes
    // how many draws a visit uses.
    for (int i = 0; i < 8; ++i) {
        if (5000.0 / 10000 >= mirror.uniform_real()) repeats.push_back(1 + 10 * i);
        else if (250.0 / 5000 >= mirror.uniform_real()) accepts.push_back(1 + 10 * i);
        else min_skipped = 5000;
    }
    EXPECT_EQ(w->repeat_kmer_pos[0][0], repeats);
    EXPECT_EQ(accepted, accepts);
    EXPECT_EQ(scan.min_skipped, min_skipped);
    // Each of the eight k-mers ends in one of the three outcomes, so the right side is false and
    // the scan must have cleared idle.
    EXPECT_EQ(scan.idle, repeats.empty() && accepts.empty() && min_skipped < 0);
    // Comparing the next draw of both generators catches a draw too many or too few in the scan.
    EXPECT_EQ(w->rng.genrand64_int64(), mirror.genrand64_int64());

    // The budget triples on each pass, or jumps past the smallest skipped count.
    strand_scan_t pass;
    pass.budget = 250;
    pass.min_skipped = 5000;
    // Three times 250 is 750, short of the 5000 hits that were skipped, so the budget becomes 5000
    // + 250. In the second case 750 is already past 600 and stands.
    grow_budget(pass, 250);
    EXPECT_EQ(pass.budget, 5250);
    pass.budget = 250;
    pass.min_skipped = 600;
    grow_budget(pass, 250);
    EXPECT_EQ(pass.budget, 750);
    restart_scan(pass);
    EXPECT_TRUE(pass.idle && pass.cursor == 0 && pass.min_skipped == -1);
}

TEST(UngappedStage, ExactAndOneMismatchPlacementsOnBothStrands) {
    ungapped_case t({4000, 3000});
    const std::string read = t.at(1001, 100);
    t.align(read);
    auto& store = t.w->mate_store[0];
    ASSERT_EQ(store.best.size(), 1u);
    EXPECT_EQ(store.best[0].pos, 1001u);
    EXPECT_TRUE(store.best[0].forward);
    EXPECT_EQ(store.best[0].score, 0);
    EXPECT_EQ(store.best[0].cigar, "100M");
    EXPECT_TRUE(t.w->mate_found[0] && t.w->mate_tried[0]);
    EXPECT_EQ(t.w->pen.best_pen[0], 0);
    EXPECT_EQ(t.w->best_gaps.mm, 0);
    EXPECT_FALSE(t.w->hit_kmer_pos[0][0].empty());

    // The change at index 50 spoils the 20 k-mers that cover it and leaves 61 of 81 exact. For a
    // reverse read the reported position is still the leftmost one on the genome, here 4501 in the
    // second sequence.
    t.align(reverse_complement(mutate(t.at(4501, 100), 50)));
    ASSERT_EQ(t.w->mate_store[0].best.size(), 1u);
    EXPECT_EQ(t.w->mate_store[0].best[0].pos, 4501u);
    EXPECT_FALSE(t.w->mate_store[0].best[0].forward);
    EXPECT_EQ(t.w->mate_store[0].best[0].score, 20);
    EXPECT_EQ(t.w->mate_store[0].best[0].gaps.mm, 1);
}

TEST(UngappedStage, TheCeilingAdmitsOneMoreMismatchThanTheBest) {
    ungapped_case t({3000});
    // Copies of one stretch: exact at 201, one mismatch at 1201, two at 2201.
    std::string g = t.text;
    // substr and replace count from 0, so offset 200 is position 201.
    const std::string piece = g.substr(200, 100);
    g.replace(1200, 100, mutate(piece, 10));
    // This copy keeps 50 exact k-mers, those starting at indices 11 to 60, so seeds can lead to
    // it. Its score of 40 keeps it out: the ceiling is the best score, 0, plus one mismatch of 20.
    g.replace(2200, 100, mutate(mutate(piece, 10), 80));
    set_genome(t.run.p, {{"s0", g}});
    build_index(t.run.p, INDEX_ALL_KMERS, 20);
    t.align(piece);
    auto& store = t.w->mate_store[0];
    ASSERT_EQ(store.best.size(), 1u);
    EXPECT_EQ(store.best[0].pos, 201u);
    ASSERT_EQ(store.second.size(), 1u);
    EXPECT_EQ(store.second[0].pos, 1201u);
    EXPECT_EQ(store.second[0].score, 20);
}

TEST(UngappedStage, APlacementAcrossTwoSequencesIsNone) {
    // The same genome text as one sequence and as two that meet at 3001.
    ungapped_case one({6000});
    // Positions 2951 to 3050 put 50 letters on each side of the meeting point, enough for 31
    // k-mers within each sequence.
    const std::string read = one.at(2951, 100);
    one.align(read);
    ASSERT_EQ(one.w->mate_store[0].best.size(), 1u);
    EXPECT_EQ(one.w->mate_store[0].best[0].pos, 2951u);

    ungapped_case two({6000});
    set_genome(two.run.p, {{"a", two.text.substr(0, 3000)}, {"b", two.text.substr(3000)}});
    build_index(two.run.p, INDEX_ALL_KMERS, 20);
    two.align(read);
    EXPECT_TRUE(two.w->mate_store[0].best.empty());
    EXPECT_FALSE(two.w->mate_found[0]);
    // The start was still seen and noted as a diagonal.
    EXPECT_TRUE(two.w->seen[0].contains(2951));
    const auto& diags = two.w->diag_list[0];
    EXPECT_TRUE(std::any_of(diags.begin(), diags.end(), [](const diag_t& d) { return d.start == 2951; }));
}

TEST(UngappedStage, PlacementsPastEitherEndOfTheGenomeAreDropped) {
    MT_random rng = other_generator();
    ungapped_case t({1000});
    // The read's first 60 letters end the genome; its last 60 begin it.
    t.align(t.at(941, 60) + random_dna(rng, 40));
    EXPECT_TRUE(t.w->mate_store[0].best.empty());
    EXPECT_TRUE(t.w->seen[0].contains(941));
    t.run.p.sequences.clear();  // the genome's own length bounds the placement too
    t.align(t.at(941, 60) + random_dna(rng, 40));
    EXPECT_TRUE(t.w->mate_store[0].best.empty());

    // Here the start would be 1 - 40 = -39. It is dropped before it is noted, so no diagonal is
    // kept, yet mate_tried shows that k-mers were tried.
    t.align(random_dna(rng, 40) + t.at(1, 60));
    EXPECT_TRUE(t.w->mate_store[0].best.empty());
    EXPECT_TRUE(t.w->diag_list[0].empty());
    EXPECT_TRUE(t.w->mate_tried[0]);
}

TEST(UngappedStage, FrequentKmersAreRepeats) {
    ungapped_case t({5000});
    std::string g = t.text;
    const std::string piece = g.substr(100, 100);
    g.replace(1500, 100, piece);
    g.replace(3500, 100, piece);
    set_genome(t.run.p, {{"s0", g}});
    build_index(t.run.p, INDEX_ALL_KMERS, 20);
    // Each k-mer of the piece has three hits, one over this limit. The limit is changed after the
    // index is built, and the index still holds all three places: raising it to 3 below finds them
    // without a new build.
    t.run.p.max_occ = 2;
    t.align(piece);
    EXPECT_FALSE(t.w->mate_tried[0]);
    EXPECT_TRUE(t.w->mate_store[0].best.empty());
    EXPECT_TRUE(t.w->hit_kmer_pos[0][0].empty());
    // A read of 100 letters has 100 - 20 + 1 = 81 k-mers, and all of them are listed.
    EXPECT_EQ(t.w->repeat_kmer_pos[0][0].size(), 81u);

    t.run.p.max_occ = 3;
    // Emptied by hand so that the last check sees what the second run adds and not the 81
    // positions of the first.
    t.w->repeat_kmer_pos[0][0].clear();
    t.w->repeat_kmer_pos[0][1].clear();
    t.align(piece);
    EXPECT_EQ(t.w->mate_store[0].best.size(), 3u);
    EXPECT_TRUE(t.w->repeat_kmer_pos[0][0].empty());
}

TEST(UngappedStage, RepeatMarkersDoNotKeepTheScanGoing) {
    ungapped_case t({3000});
    const std::string read = t.at(501, 100);
    // The index holds every k-mer of the read's first half as a repeat marker.
    std::vector<twoint3_hash> records;
    for (size_t i = 0; i + 20 <= t.text.size(); ++i)
        records.push_back({kmer_code(t.text.data() + i, 20), static_cast<uint32_t>(i + 1)});
    std::vector<uint64_t> marked;
    // These are the k-mers at read positions 1 to 50. The 31 from 51 to 81 keep their true
    // positions and have to carry the placement.
    for (int i = 0; i < 50; ++i) marked.push_back(kmer_code(read.data() + i, 20));
    std::vector<twoint3_hash> kept;
    for (const twoint3_hash& r : records) {
        const uint64_t code = r.code;  // records are packed: no reference to the field
        if (std::find(marked.begin(), marked.end(), code) == marked.end()) kept.push_back(r);
    }
    for (uint64_t c : marked) kept.push_back({c, 0});
    // The markers were added at the end, so the records are sorted again: the look-up needs those
    // of one bucket to lie together.
    sort_records(kept);
    set_records(t.run.p, kept);
    t.align(read);
    ASSERT_EQ(t.w->mate_store[0].best.size(), 1u);
    EXPECT_EQ(t.w->mate_store[0].best[0].pos, 501u);

    // Only markers on both strands: the stage ends without trying anything.
    for (twoint3_search& r : t.run.p.index_records) r.pos = 0;
    t.align(read);
    EXPECT_FALSE(t.w->mate_tried[0]);
    EXPECT_TRUE(t.w->mate_store[0].best.empty());
}

TEST(UngappedStage, ZeroMismatchCostFaultsNothing) {
    ungapped_case t({3000});
    // Set before align, which hands the same penalties to set_limits. A score of 0 then no longer
    // means an exact match, so the mismatches are checked on their own below.
    t.w->pen.nw_mat = t.w->pen.nw_sub = 0;
    t.align(mutate(mutate(t.at(1001, 100), 10), 90), 1);
    auto& store = t.w->mate_store[0];
    ASSERT_FALSE(store.best.empty());
    EXPECT_EQ(store.best[0].score, 0);
    EXPECT_EQ(store.best[0].pos, 1001u);
    EXPECT_EQ(store.best[0].gaps.mm, 2);
    EXPECT_FALSE(t.w->mate_found[0]);  // two mismatches, one allowed
}

TEST(UngappedStage, ASkippedMateLooksNothingUp) {
    ungapped_case t({3000});
    set_read(*t.w, t.run.p, 0, t.at(101, 100));
    set_limits(t.w->pen, 0, 100, 7, 1);
    // align is not used here, because the flag has to go in between setting the read and running
    // the stage.
    t.w->mate_skipped[0] = true;
    // Drawn from a copy, so the worker's own generator does not move. Getting the same number from
    // it after the stage shows that the stage drew nothing.
    const uint64_t before = MT_random(t.w->rng).genrand64_int64();
    ungapped_stage(*t.w, t.run.p, 0);
    EXPECT_TRUE(t.w->mate_store[0].best.empty());
    EXPECT_EQ(t.w->rng.genrand64_int64(), before);
    EXPECT_EQ(t.w->pen.best_pen[0], t.w->pen.max_ungapped_pen[0]);
}
