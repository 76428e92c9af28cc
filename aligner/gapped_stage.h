#pragma once
#include <cstdint>

struct ferro_params_t;
struct worker_t;

// Gapped stage of mate m: runs when the ungapped stage tried a k-mer, nothing
// was found and -u is not given (the caller tests that).
void gapped_stage(worker_t& w, const ferro_params_t& p, int m);
// Sets up the mate's kernel workspaces (also used by mate rescue) unless they
// are set up for this read already; false when the vector workspace could not
// be allocated. A band or window too large to allocate leaves both unset.
bool setup_mate_kernels(worker_t& w, const ferro_params_t& p, int m);

// The margin before a hit's start: the band, or less so that the window starts at base 1 or later.
inline int64_t window_offset(int64_t start, int64_t band) { return start - band > 0 ? band : start - 1; }
