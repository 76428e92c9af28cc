#pragma once

struct ferro_params_t;
struct worker_t;

// The spaced-seed masks of the worker, from the index's span, gap and mode (all 0
// for the contiguous modes 0 and 1); computed once when the worker starts.
void set_spaced_masks(worker_t& w, const ferro_params_t& p);

// List the k-mers of both strands of mate m into w.kmer_lists; may set w.mate_skipped[m].
void gen_kmers_one(const ferro_params_t& p, int m, worker_t& w);  // index modes 0, 1, 2, 4
void gen_kmers_both(const ferro_params_t& p, int m, worker_t& w);  // index mode 3
