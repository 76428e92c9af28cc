/*
 * Joins two hit diagonals of a strand that lie close together into an alignment with a single
 * indel. The diagonals in w.diag_list are sorted by genome start, and isolated neighbouring pairs
 * go to ordered_align, one serving the left part of the read and the other the right. Accepted
 * results enter w.mate_store, and a lower cost in pen.best_pen narrows the distance used for the
 * next strand.
 */
#include "aligner/single_indel_stage.h"

#include <algorithm>
#include <climits>

#include "aligner/run_params.h"
#include "aligner/seed_scan.h"
#include "aligner/worker_state.h"
#include "kernels/indel_placement.h"

namespace {

// One pair of neighbouring diagonals: the left part of the read on `left`, the right part on `right`.
void try_pair(worker_t& w, const ferro_params_t& p, int m, int s, const diag_t& left, const diag_t& right) {
    pen_tester& pen = w.pen;
    const int64_t L = w.mate_len[m];
    const int64_t indel = int64_t(right.start) - left.start;
    const int64_t end = int64_t(right.start) + L - 1;
    // Both values are narrowed in the call below, end to unsigned and indel to int, so pairs that
    // do not fit are dropped first.
    if (end > UINT32_MAX || indel > INT_MAX || indel < -INT_MAX) return;
    mm_gap_t gaps;
    const int cost = ordered_align(w.mate_bits[m][s], p.genome, left.start, static_cast<unsigned>(end),
                                   static_cast<int>(indel), w.stage_cigar, gaps, pen.best_pen[m], pen.nw_mat,
                                   pen.nw_sub, pen.open_cost(), pen.nw_ext, p.num_strings);
    if (cost < 0) return;
    // Its reference span runs from the left start to the right end.
    if (!inside_one_sequence(p, left.start, end - left.start + 1)) return;
    if (cost < pen.best_pen[m]) pen.best_pen[m] = cost;
    if (cost > pen.acceptance_ceiling(m, pen.max_gapped_pen[m])) return;
    w.mate_store[m].insert(cost, s == 0, left.start, w.stage_cigar, gaps, 'N');
    w.mate_found[m] = true;
}

}  // namespace

int64_t neighbour_distance(const pen_tester& pen, int m) {
    // With best 30, gap 11 and extension 4, room is 19 and the distance is 19 / 4 + 1 = 5.
    const int64_t room = int64_t(pen.best_pen[m]) - pen.nw_gap;
    if (pen.nw_ext == 0) return pen.max_ext;
    return room / pen.nw_ext + 1;
}

void single_indel_stage(worker_t& w, const ferro_params_t& p, int m) {
    for (int s = 0; s < 2; ++s) {
        const int64_t hh = neighbour_distance(w.pen, m);
        std::vector<diag_t>& d = w.diag_list[s];
        std::sort(d.begin(), d.end(), [](const diag_t& a, const diag_t& b) {
            return a.start < b.start || (a.start == b.start && a.read_pos < b.read_pos);
        });
        const size_t n = d.size();
        auto gap = [&d](size_t i) { return int64_t(d[i + 1].start) - d[i].start; };
        for (size_t i = 0; i + 1 < n; ++i) {
            // Only isolated pairs: no third start within hh on either side.
            if (gap(i) > hh || (i > 0 && gap(i - 1) <= hh) || (i + 2 < n && gap(i + 1) <= hh)) continue;
            // Read order decides which is left, not genome order: start 1003 at read position 5
            // and start 1000 at 40 give an indel of -3.
            const bool first_left = d[i].read_pos <= d[i + 1].read_pos;
            try_pair(w, p, m, s, first_left ? d[i] : d[i + 1], first_left ? d[i + 1] : d[i]);
        }
    }
}
