#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <ostream>

#include "kernels/kernel_types.h"

// Every cost ceiling is held at or below this, so that a stage may add a
// ceiling, a prior and a penalty in 32 bits; below it the ceilings are exact.
constexpr int64_t PEN_LIMIT_MAX = (int64_t(1) << 30) - 1;

// Mismatch and gap-open limits of a read from its length and the options, and
// the cost ceilings that follow under the global-alignment scoring. Index 0 of
// the per-mate values is the single read or mate 1, index 1 mate 2.
class pen_tester {
public:
    int read_len[2] = {0, 0};
    int max_mm[2] = {0, 0};
    int max_gap_open[2] = {0, 0};
    int max_ungapped_pen[2] = {0, 0};
    int max_gapped_pen[2] = {0, 0};
    int best_pen[2] = {0, 0};
    std::map<int, int> mm_cache;  // read length -> binomial mismatch limit
    float miss_prob = 0.05f;
    int fixed_mm = -1;
    float gap_rate = 0.005f;
    int fixed_gap_open = -1;
    int max_ext = 50;
    int nw_mat = 5;
    int nw_sub = 15;
    int nw_gap = 40;
    int nw_ext = 2;

    pen_tester() = default;
    // A worker's own copy: the nine settings, an empty cache, per-mate values 0.
    static pen_tester copy_settings(const pen_tester& from);

    // What one mismatch costs under the global scoring: the match score it
    // loses and the penalty it pays.
    int64_t mismatch_cost() const { return int64_t(nw_mat) + nw_sub; }
    // What a gap of one base costs: the open and one extension.
    int open_cost() const { return clamp_to_int(int64_t(nw_gap) + nw_ext); }
    // The most reference bases the gaps that mate m may open can shift it by,
    // plus 5: the band of its gapped alignments and the slack of a nearly
    // concordant pair.
    int64_t gap_band(int m) const { return int64_t(max_gap_open[m]) * max_ext + 5; }
    // The acceptance ceiling of mate m under `cap`: the cap while best_pen[m]
    // is within one mismatch penalty of it, else room for one mismatch more
    // than the best alignment so far.
    int acceptance_ceiling(int m, int cap) const {
        const int64_t best = best_pen[m];
        if (best + nw_sub > cap) return cap;
        return static_cast<int>(std::min<int64_t>(best + mismatch_cost(), INT_MAX));
    }

    int get_max_mm(int len);
    void set_mate_limits(int len1, int len2);
    void print_mm_pens(std::ostream& out, int from, int to);
};
