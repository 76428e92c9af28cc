#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernels/kernel_types.h"

// The records that the stages of a read hand to one another. This header
// includes no stage, so that every stage and the worker may include it.

struct twoint3_search;

// kmer_idx_t4::hit_count where it holds no number of hits.
constexpr int KMER_HITS_NOT_LOOKED_UP = -1;
constexpr int KMER_HITS_ABSENT = -2;
constexpr int KMER_HITS_INDEX_REPEAT = 0;  // the index marks the k-mer as a repeat
// kmer_idx_t4::use_state: unused, used or marked repeat by the ungapped or by
// the gapped stage, or absent from the index. A stage passes over k-mers whose
// state is above the ones it may take.
constexpr int KMER_USE_NONE = 0;
constexpr int KMER_USE_UNGAPPED = 1;
constexpr int KMER_USE_GAPPED = 2;
constexpr int KMER_USE_ABSENT = 3;

// One k-mer of a read strand.
struct kmer_idx_t4 {
    uint64_t code = 0;
    int read_pos = 0;  // 1-based position of the window's first letter in the strand's text
    const twoint3_search* first_hit = nullptr;
    int hit_count = KMER_HITS_NOT_LOOKED_UP;  // else KMER_HITS_ABSENT, KMER_HITS_INDEX_REPEAT or the number of hits
    int use_state = KMER_USE_NONE;
};

// A hit diagonal tried by the ungapped stage: implied genome start and k-mer read position.
struct diag_t {
    uint32_t start = 0;
    int read_pos = 0;
};

// One hit waiting for its traceback in the gapped stage. Ordered so that a
// standard max-heap keeps the lowest score on top. Positions are 64-bit: a
// genome start can pass 2^31.
struct score_loc_t {
    int score = 0;       // cost from the vector kernel
    int64_t pos = 0;     // 1-based genome start implied by the k-mer hit
    int64_t offset = 0;  // margin subtracted from pos to get the window start
    int strand = 0;
    bool operator<(const score_loc_t& other) const { return score > other.score; }
};

// One candidate location of a mate.
struct align_loc_t {
    int score = 0;  // cost; lower is better
    mm_gap_t gaps;
    bool forward = true;  // strand 0 of the mate
    uint32_t pos = 0;     // 1-based genome position of the first reference base
    std::string cigar;
    char type = 'N';  // XT letter: 'N' from the mate's own stages, 'M', 'S', 'W' from mate rescue
    bool paired = false;
    bool near_pair = false;
    int isize = 0;
};

// The per-mate candidate lists of pairing share the location's fields.
using align_loc_pair_t = align_loc_t;

// One concordant pair: a candidate of each mate and the sum of their scores as
// they stood when the pair was recorded.
struct concordant_store_t {
    align_loc_pair_t mate1;
    align_loc_pair_t mate2;
    int64_t total = 0;  // 64 bits: two scores near the int range must not overflow
};

// Hit counts of the pair (per mate, and over the concordant pairs).
struct pair_counts_t {
    int h0[2] = {0, 0};
    int h1[2] = {0, 0};
    int other_hits[2] = {0, 0};
    int mismatch_diff[2] = {0, 0};
    int best_pairs = 0;
    int near_pairs = 0;
    int other_pairs = 0;
};

// Everything pairing and mate rescue know about the current pair. The worker
// owns one and reuses it: the lists are emptied per pair, their storage kept.
struct pair_state_t {
    std::vector<align_loc_pair_t> pair_candidates[2];
    std::vector<concordant_store_t> concordant_pairs;
    bool concordant_found = false;
    bool bonus_withdrawn = false;
    bool report_unpaired = false;
    bool quick_path = false;  // the counts were set by the quick path
    pair_counts_t counts;
    // Candidates made by a rescue that join pair_candidates when it ends.
    std::vector<align_loc_pair_t> rescued_candidates[2];
    // (distance to the average template length, pair index) of the draw among equal pairs.
    std::vector<std::pair<uint32_t, int>> distances;

    void reset();
};
