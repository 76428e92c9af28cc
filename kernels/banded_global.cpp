/*
 * Runs the shared banded recurrence on the object's stored read strand and a genome window
 * starting at pos, after refusing calls without a usable set-up or position.
 */
#include <iostream>

#include "kernels/banded_global_core.h"
#include "kernels/sw_nw.h"

uint32_t sw_nw::nw_path(std::string& path, const bit_DNA_t& genome, unsigned& pos, int strand, bool anchor_left,
                        bool anchor_right, uint32_t max_cost, int end_len) {
    if (pos == 0) {
        std::cerr << "FATAL ERROR[nw_path]: index 0" << std::endl;
        return 99999999u;
    }
    const int L = read_len, W = width, O = band;
    // Without a set-up, or with the final cell outside the band, there is no alignment to report.
    if (codes[0] == nullptr || (strand != 0 && strand != 1) || W < 0 || L - W > O || O < 0) {
        path.clear();
        return NW_CEILING_EXCEEDED;
    }
    // Must run before the recurrence, which reads window_codes; the returned column count bars
    // read bases from columns beyond the genome's end.
    const int real_cols = load_window(genome, pos);
    const nw_costs c{static_cast<uint32_t>(nw_mat), static_cast<uint32_t>(nw_mm), static_cast<uint32_t>(nw_open),
                     static_cast<uint32_t>(nw_ext)};
    return banded_global_path(nw_matrix, codes[strand], window_codes, L, W, O, c, anchor_left, anchor_right, max_cost,
                              end_len, real_cols, path);
}
