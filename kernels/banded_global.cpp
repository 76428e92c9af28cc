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
    const uint8_t* read = codes[strand];
    const uint64_t g_len = genome.length();
    // Window columns past the genome's end are kept but never hold a read base.
    const uint64_t first = pos - 1;  // 0-based genome index of column 1
    int real_cols = 0;
    if (first < g_len) real_cols = g_len - first >= static_cast<uint64_t>(W) ? W : static_cast<int>(g_len - first);
    const uint8_t* g = genome.bytes.data();
    auto same = [read, g, first](int i, int k) {
        const uint64_t idx = first + static_cast<uint64_t>(k - 1);
        return read[i - 1] == ((g[idx >> 2] >> ((idx & 3) << 1)) & 3);
    };
    const nw_costs c{static_cast<uint32_t>(nw_mat), static_cast<uint32_t>(nw_mm), static_cast<uint32_t>(nw_open),
                     static_cast<uint32_t>(nw_ext)};
    return banded_global_path(nw_matrix, L, W, O, c, anchor_left, anchor_right, max_cost, end_len, real_cols, same,
                              path);
}
