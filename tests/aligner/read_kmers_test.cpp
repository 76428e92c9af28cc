/*
 * Checks which k-mers of a read are listed for lookup in each index mode, and when a read is
 * rejected instead. Most tests go through listing::prepare, which sets up the run, the worker and
 * the limits and then calls the listing function for the mode. The results are read from the
 * worker: kmer_lists holds one list per strand and mate_skipped tells whether the mate was
 * rejected. Expected lists are rebuilt with a plain loop over the windows.
 */
#include "aligner/read_kmers.h"

#include <gtest/gtest.h>

#include "index/kmer_code.h"
#include "stage_fixture.h"

using namespace stage_fixture;

namespace {

// Keeps the run and the worker alive together while a test inspects the lists. In prepare the
// index parameters come first, since the masks and the listing depend on them, and the listing
// runs last, once the read and its limits are in place.
struct listing {
    run_t run;
    worker_box w;
    // A 100-letter single read with the default limits of its length (7 mismatches).
    void prepare(int mode, int span, const std::string& read, int max_mm = 7) {
        set_index_params(run.p, mode, span, 20);
        set_spaced_masks(*w, run.p);
        set_read(*w, run.p, 0, read);
        set_limits(w->pen, 0, static_cast<int>(read.size()), max_mm, 1);
        if (mode == INDEX_BOTH_SAMPLED) gen_kmers_both(run.p, 0, *w);
        else gen_kmers_one(run.p, 0, *w);
    }
};

std::vector<int> read_positions(const std::vector<kmer_idx_t4>& list) {
    std::vector<int> out;
    for (const kmer_idx_t4& k : list) out.push_back(k.read_pos);
    return out;
}

// pos is 1-based like read_pos, and the caller must keep pos + len - 1 within the text.
uint64_t code_at(const std::string& text, int pos, int len) { return kmer_code(text.data() + pos - 1, len); }

}  // namespace

TEST(ReadKmers, SpacedMasksOfTheSpacedModes) {
    run_t run;
    worker_box w;
    set_index_params(run.p, INDEX_SPACED_SAMPLED, 24, 20);
    set_spaced_masks(*w, run.p);
    // A base takes two bits, so 20 bits hold one half of ten bases. The other half is shifted by
    // 28 bits, past ten bases and the gap of four. The marker at bit 40 lies just above the 20
    // bases that remain.
    EXPECT_EQ(w->spaced.first_half, (uint64_t(1) << 20) - 1);
    EXPECT_EQ(w->spaced.second_half, ((uint64_t(1) << 20) - 1) << 28);
    EXPECT_EQ(w->spaced.marker, uint64_t(1) << 40);
    EXPECT_EQ(spaced_code(w->spaced, 0xABCDEF123456ull), spaced_code(0xABCDEF123456ull, 20, 4));
    // The same worker is used again, so this also shows that a mode without spacing clears the old
    // masks.
    set_index_params(run.p, INDEX_SAMPLED, 20, 20);
    set_spaced_masks(*w, run.p);
    EXPECT_EQ(w->spaced.first_half | w->spaced.second_half | w->spaced.marker, 0u);
}

TEST(ReadKmers, EveryWindowOfBothStrandsInModeZero) {
    MT_random rng;
    const std::string read = random_dna(rng, 30);
    listing t;
    t.prepare(INDEX_ALL_KMERS, 20, read);
    const std::string rc = reverse_complement(read);
    for (int s = 0; s < 2; ++s) {
        const auto& list = t.w->kmer_lists[s];
        // 30 letters hold 30 - 20 + 1 = 11 windows of 20.
        ASSERT_EQ(list.size(), 11u);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(list[i].read_pos, i + 1);
            // Positions on strand 1 count from the start of the reverse complement, not from the
            // read's own start.
            EXPECT_EQ(list[i].code, code_at(s == 0 ? read : rc, i + 1, 20));
            EXPECT_EQ(list[i].hit_count, -1);
            EXPECT_EQ(list[i].use_state, 0);
            EXPECT_EQ(list[i].first_hit, nullptr);
        }
    }
}

TEST(ReadKmers, SampledAndSpacedModesListTheIndexableWindows) {
    MT_random rng;
    const std::string read = random_dna(rng, 100);
    const std::string rc = reverse_complement(read);
    struct {
        int mode, span;
    } cases[] = {{INDEX_SAMPLED, 20}, {INDEX_SPACED_SAMPLED, 24}, {INDEX_ALL_SPACED, 24}};
    for (const auto& c : cases) {
        listing t;
        t.prepare(c.mode, c.span, read);
        for (int s = 0; s < 2; ++s) {
            const std::string& text = s == 0 ? read : rc;
            std::vector<int> want;
            for (int i = 1; i + c.span - 1 <= 100; ++i) {
                uint64_t code = code_at(text, i, c.span);
                if (c.mode != INDEX_SAMPLED) code = spaced_code(code, 20, 4);
                // Sampling is decided on the code that is stored: in the spaced modes the test
                // applies to the spaced code, not to the 24 letters it came from.
                if (c.mode == INDEX_ALL_SPACED || is_sampled(code)) want.push_back(i);
            }
            EXPECT_EQ(read_positions(t.w->kmer_lists[s]), want) << c.mode;
            for (const kmer_idx_t4& k : t.w->kmer_lists[s]) {
                if (c.mode != INDEX_SAMPLED) {
                    EXPECT_TRUE(k.code >> 40 == 1) << c.mode;
                }
                EXPECT_TRUE(c.mode == INDEX_ALL_SPACED || is_sampled(k.code));
            }
        }
        if (c.mode == INDEX_ALL_SPACED) {
            EXPECT_EQ(t.w->kmer_lists[0].size(), 77u);
        }
    }
}

TEST(ReadKmers, ModeThreePrefersTheContiguousCode) {
    MT_random rng;
    const std::string read = random_dna(rng, 100);
    listing t;
    t.prepare(INDEX_BOTH_SAMPLED, 24, read);
    std::vector<uint64_t> want;
    std::vector<int> want_pos;
    for (int i = 1; i + 19 <= 100; ++i) {
        const uint64_t v = code_at(read, i, 20);
        if (is_sampled(v)) {
            want.push_back(v);
            want_pos.push_back(i);
        } else if (i + 23 <= 100) {
            // The spaced code is tried only where the contiguous one is not sampled and 24 letters
            // still fit, so a position is listed at most once.
            const uint64_t sc = spaced_code(code_at(read, i, 24), 20, 4);
            if (is_sampled(sc)) {
                want.push_back(sc);
                want_pos.push_back(i);
            }
        }
    }
    ASSERT_EQ(read_positions(t.w->kmer_lists[0]), want_pos);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(t.w->kmer_lists[0][i].code, want[i]);
    // Positions past the last spaced window (78 to 81) can only list contiguous codes.
    for (const kmer_idx_t4& k : t.w->kmer_lists[0]) {
        if (k.read_pos > 77) {
            EXPECT_EQ(k.code >> 40, 0u);
        }
    }
}

TEST(ReadKmers, ReadsWithTooManyUndeterminedLettersAreRejected) {
    MT_random rng;
    const std::string base = random_dna(rng, 60);
    auto with_n = [&](int n, char letter) {
        std::string r = base;
        // Eight letters is the most this can place: the last lands on index 10 + 49 = 59, the end
        // of the 60-letter read.
        for (int i = 0; i < n; ++i) r[static_cast<size_t>(10 + 7 * i)] = letter;
        return r;
    };
    // With a limit of 3 mismatches, single reads are rejected from the fourth letter on. Pairs
    // bear 7 in two of the modes, but INDEX_BOTH_SAMPLED keeps the bound of 3 for them.
    struct {
        int mode;
        bool paired;
        int letters;
        char letter;
        bool rejected;
    } cases[] = {
        {INDEX_ALL_KMERS, false, 3, 'N', false}, {INDEX_ALL_KMERS, false, 4, 'N', true},
        {INDEX_SAMPLED, false, 4, '.', true},    {INDEX_ALL_KMERS, false, 4, 'X', true},
        {INDEX_ALL_KMERS, false, 6, 'n', false},  // lower case is no undetermined letter
        {INDEX_ALL_KMERS, true, 7, 'N', false},  {INDEX_ALL_KMERS, true, 8, 'N', true},
        {INDEX_SPACED_SAMPLED, true, 7, 'N', false}, {INDEX_BOTH_SAMPLED, true, 4, 'N', true},
        {INDEX_BOTH_SAMPLED, true, 3, 'N', false},
    };
    for (const auto& c : cases) {
        listing t;
        t.run.p.paired = c.paired;
        t.run.p.pair_prior = 80;
        t.prepare(c.mode, c.mode >= INDEX_SPACED_SAMPLED ? 24 : 20, with_n(c.letters, c.letter), 3);
        EXPECT_EQ(t.w->mate_skipped[0], c.rejected) << c.mode << " " << c.letters << c.letter;
    }
}

TEST(ReadKmers, AReadOfExactlyTheSpanIsNeverRejected) {
    listing t;
    // Four N exceed the limit of 3, but the read has the length of its single window and is listed
    // all the same.
    t.prepare(INDEX_ALL_KMERS, 20, "ACGTNNNNACGTACGTACGT", 3);
    EXPECT_FALSE(t.w->mate_skipped[0]);
    EXPECT_EQ(t.w->kmer_lists[0].size(), 1u);
    EXPECT_EQ(t.w->kmer_lists[1].size(), 1u);
}

TEST(ReadKmers, ASkippedMateListsNothing) {
    run_t run;
    worker_box w;
    set_index_params(run.p, INDEX_ALL_KMERS, 20, 20);
    set_read(*w, run.p, 0, std::string(40, 'A'));
    set_limits(w->pen, 0, 40, 4, 1);
    // The flag is set by hand just before the listing, which prepare would leave no room for.
    // Unskipped, 40 letters would give 21 windows per strand.
    w->mate_skipped[0] = true;
    gen_kmers_one(run.p, 0, *w);
    EXPECT_TRUE(w->kmer_lists[0].empty() && w->kmer_lists[1].empty());
}
