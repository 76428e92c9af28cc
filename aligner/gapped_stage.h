#pragma once
#include <vector>

struct ferro_params_t;
struct worker_t;
struct kmer_idx_t4;
struct seen_t;

// One hit waiting for its traceback in the gapped stage. Ordered so that a
// standard max-heap keeps the lowest score on top.
struct score_loc_t {
    int score = 0;   // cost from the vector kernel
    int pos = 0;     // 1-based genome start implied by the k-mer hit
    int offset = 0;  // margin subtracted from pos to get the window start
    int strand = 0;
    bool operator<(const score_loc_t& other) const { return score > other.score; }
};

// Gapped stage of mate m: runs when the ungapped stage tried a k-mer, nothing
// was found and -u is not given (the caller tests that).
void gapped_stage(worker_t& w, const ferro_params_t& p, int m);
// Sets up the mate's kernel workspaces (also used by mate rescue); false when
// the vector workspace could not be allocated.
bool setup_mate_kernels(worker_t& w, const ferro_params_t& p, int m);
