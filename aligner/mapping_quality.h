#pragma once
#include <vector>
#include "aligner/candidate_store.h"
#include "common/mt_random.h"

struct ferro_params_t;
struct worker_t;

// Read positions covered by the tried k-mers (total, XL) and by repeat k-mers
// outside them (extra, XR). Sorts both lists in place.
void calc_total_mega(std::vector<int>& tried, std::vector<int>& repeats, int& total, int& extra,
                     const ferro_params_t& p);

// The quality function of a reported alignment r of mate m.
int quality_q(const worker_t& w, const ferro_params_t& p, int m, const align_loc_t& r, int xl, int xr, int n, int t,
              int base, bool alone);

// Index drawn among the n equal best candidates of a single read or of a mate
// placed alone; no draw for n = 1.
int draw_among_best(MT_random& rng, int n);

// What is reported for a single read.
struct single_report_t {
    bool mapped = false;
    const align_loc_t* r = nullptr;  // the reported alignment
    int index = 0;                   // its index in the store's best list
    int h0 = 0, h1 = 0;
    int mapq = 0, xl = 0, xr = 0, xd = 0;
};
// H0, H1, the draw among equal hits, XL, XR, XD and MAPQ of a single read.
single_report_t report_single_read(worker_t& w, const ferro_params_t& p);
