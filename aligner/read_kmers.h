#pragma once
#include <cstdint>
#include <vector>

struct twoint3_search;
struct ferro_params_t;
struct worker_t;

// One k-mer of a read strand.
struct kmer_idx_t4 {
    uint64_t code = 0;
    int read_pos = 0;  // 1-based position of the window's first letter in the strand's text
    const twoint3_search* first_hit = nullptr;
    int hit_count = -1;  // -1 not looked up, -2 absent, 0 repeat marker in the index, else hits
    int use_state = 0;   // 0 unused, 1 ungapped stage, 2 gapped stage, 3 absent
};

// The spaced-seed masks of the worker, from the index's span, gap and mode (all 0
// for the contiguous modes 0 and 1); computed once when the worker starts.
void set_spaced_masks(worker_t& w, const ferro_params_t& p);
// The spaced code of a window code of kmer_span letters under the worker's masks.
uint64_t spaced_of(const worker_t& w, const ferro_params_t& p, uint64_t window_code);

// List the k-mers of both strands of mate m into w.kmer_lists; may set w.mate_skipped[m].
void gen_kmers_one(const ferro_params_t& p, int m, worker_t& w);  // index modes 0, 1, 2, 4
void gen_kmers_both(const ferro_params_t& p, int m, worker_t& w);  // index mode 3
