#pragma once
#include <cstdint>
#include <vector>

struct ferro_params_t;
struct worker_t;
struct kmer_idx_t4;
struct seen_t;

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

// Gapped stage of mate m: runs when the ungapped stage tried a k-mer, nothing
// was found and -u is not given (the caller tests that).
void gapped_stage(worker_t& w, const ferro_params_t& p, int m);
// Sets up the mate's kernel workspaces (also used by mate rescue) unless they
// are set up for this read already; false when the vector workspace could not
// be allocated. A band or window too large to allocate leaves both unset.
bool setup_mate_kernels(worker_t& w, const ferro_params_t& p, int m);
// Band O = gap opens x longest extension + 5 of mate m, in 64 bits.
int64_t gapped_band(const worker_t& w, int m);

// The margin before a hit's start: the band, or less so that the window starts at base 1 or later.
inline int64_t window_offset(int64_t start, int64_t band) { return start - band > 0 ? band : start - 1; }
// Scores every new hit of k-mer k on strand s and queues those within the ceiling.
bool gapped_align(worker_t& w, const ferro_params_t& p, int m, int s, const kmer_idx_t4& k);
// Completes queued candidates, lowest score first, while they can meet the ceiling.
void align_priority(worker_t& w, const ferro_params_t& p, int m);
