#pragma once
#include <cstdint>

#include "aligner/candidate_store.h"

struct ferro_params_t;
struct worker_t;
struct pair_state_t;
struct pair_counts_t;

// What is reported for a pair whose mates are not both unplaced.
struct pair_report_t {
    int placed = -1;  // -1: both mates placed; 0 or 1: only that mate
    const align_loc_pair_t* r[2] = {nullptr, nullptr};
    int index = 0;  // one mate placed: index of its reported candidate in its list
    int mapq[2] = {0, 0};
    int sm[2] = {0, 0};
    int am = 0;
    int xl[2] = {0, 0};
    int xr[2] = {0, 0};
    int pair_bonus = 0;
};

// Count tolerance of the pair: a mismatch, plus the prior while the bonus stands.
int64_t count_tolerance(const worker_t& w, const ferro_params_t& p, const pair_state_t& ps);

// H0, H1, other_hits and mismatch difference of each mate over its sorted
// candidates; best_pairs, near_pairs and other_pairs over the concordant pairs.
void count_pair_hits(const worker_t& w, const ferro_params_t& p, pair_state_t& ps);

// The reported pair (with its draws), SM, AM, the pair bonus and both MAPQs.
// The reported candidates point into ps, which must not change before the
// records are written.
pair_report_t choose_pair_report(worker_t& w, const ferro_params_t& p, pair_state_t& ps);

// The pair bonus E from the pair counts and the reported candidates' types.
int pair_bonus(const pair_counts_t& c, char type1, char type2);
// Both MAPQs of a proper pair from the mates' own qualities and the pair bonus.
void combine_pair_mapq(int s1, int s2, int bonus, int mapq[2]);
