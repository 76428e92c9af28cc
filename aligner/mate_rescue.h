#pragma once
#include <cstdint>

#include "aligner/candidate_store.h"

struct ferro_params_t;
struct worker_t;
struct pair_state_t;

// The rescue of the full pairing path: the ungapped rescue when the pairing
// scan found a concordant pair, otherwise the empty-mate or the discordant one.
void mate_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps);

// The three rescues, for the tests and mate_rescue.
void ungapped_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
// False when no mate qualifies (the discordant rescue runs instead).
bool empty_mate_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
void discordant_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps);

// Most mismatches a windowed rescue accepts for mate m: the prior in
// mismatches plus the mate's own limit; only the mate's own limit when a
// mismatch costs nothing.
int64_t rescue_mismatch_limit(const worker_t& w, const ferro_params_t& p, int m);

// Pairs the new candidate n of mate r with its anchor c of the other mate.
// Beyond the maximum template length (or on another sequence) n loses its
// bonus; otherwise the anchor becomes paired, taking the bonus once.
// Returns whether they were paired.
bool pair_with_anchor(const worker_t& w, const ferro_params_t& p, int r, align_loc_pair_t& n, align_loc_pair_t& c);
