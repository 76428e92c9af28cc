/*
 * Aligns one strand of a loaded read end to end with a genome window inside a diagonal band,
 * giving the cost and the path. A vector kernel is tried first; the scalar banded_global_path
 * takes over when the inputs do not fit it or it cannot decide. Both work in the buffers of the
 * sw_nw workspace, which must be set up beforehand.
 */
#include <iostream>

#include "kernels/banded_global_core.h"
#include "kernels/banded_global_lanes.h"
#include "kernels/sw_nw.h"

namespace {

band_lanes_fn chosen_band_lanes() {
    // The processor is asked on the first call only; later calls reuse the answer.
    static const band_lanes_fn fn = avx2_band_lanes() ? avx2_band_lanes() : sse2_band_lanes();
    return fn;
}

bool lanes_take(const nw_costs& c, uint32_t max_cost) {
    return c.mat <= BAND_LANE_MAX_PARAM && c.mm <= BAND_LANE_MAX_PARAM && c.open <= BAND_LANE_MAX_PARAM &&
           c.ext <= BAND_LANE_MAX_PARAM && max_cost <= BAND_LANE_MAX_COST;
}

}  // namespace

uint32_t sw_nw::nw_path(std::string& path, const bit_DNA_t& genome, unsigned& pos, int strand, bool anchor_left,
                        bool anchor_right, uint32_t max_cost, int end_len) {
    return nw_path_with(chosen_band_lanes(), *this, path, genome, pos, strand, anchor_left, anchor_right, max_cost,
                        end_len);
}

uint32_t nw_path_with(band_lanes_fn lanes, sw_nw& ws, std::string& path, const bit_DNA_t& genome, unsigned pos,
                      int strand, bool anchor_left, bool anchor_right, uint32_t max_cost, int end_len) {
    // This exit leaves path as it was, while the other failures clear it.
    if (pos == 0) {
        std::cerr << "FATAL ERROR[nw_path]: index 0" << std::endl;
        return 99999999u;
    }
    // The final cell lies on diagonal L - W: a read of 100 against a window of 90 needs a band of
    // at least 10.
    const int L = ws.read_len, W = ws.width, O = ws.band;
    // Without a set-up, or with the final cell outside the band, there is no alignment to report.
    if (ws.codes[0] == nullptr || (strand != 0 && strand != 1) || W < 0 || L - W > O || O < 0) {
        path.clear();
        return NW_CEILING_EXCEEDED;
    }
    const int real_cols = ws.load_window(genome, pos);
    // Negative parameters wrap to huge costs, which only the scalar kernel follows.
    const nw_costs c{static_cast<uint32_t>(ws.nw_mat), static_cast<uint32_t>(ws.nw_mm),
                     static_cast<uint32_t>(ws.nw_open), static_cast<uint32_t>(ws.nw_ext)};
    const uint8_t* read = ws.codes[strand];
    if (lanes && lanes_take(c, max_cost) && band_lanes_fit(L, W, O) &&
        ws.lane_scratch_words >= band_lane_scratch_words(L, W, O) &&
        ws.lane_dir_bytes >= band_lane_dir_bytes(L, W, O)) {
        const int band = usable_band(O, L);
        const band_lane_job job{read, ws.window_codes, L, W, band, real_cols, clamp_end_len(end_len, L), c,
                                anchor_left, anchor_right, max_cost, ws.lane_scratch, ws.lane_dirs};
        int state = 0;
        const uint32_t cost = lanes(job, state);
        // This verdict is final, whereas an undecided one falls through to the scalar kernel,
        // which starts again from the first row.
        if (cost == NW_CEILING_EXCEEDED) {
            path.clear();
            return cost;
        }
        if (cost != BAND_LANES_UNDECIDED) {
            const size_t stride = static_cast<size_t>(band_lane_stride(L, W, O));
            const uint8_t* dirs = ws.lane_dirs;
            walk_path(read, ws.window_codes, L, W, band, state, path, [&](int i, int k, int s) {
                const uint8_t d = dirs[static_cast<size_t>(i - 1) * stride + static_cast<size_t>(k - i + band)];
                if (s == 0) return d & 3;
                if (s == 1) return d & BAND_DIR_I_EXT ? 1 : 0;
                return d & BAND_DIR_D_EXT ? 2 : 0;
            });
            return cost;
        }
    }
    return banded_global_path(ws.nw_matrix, read, ws.window_codes, L, W, O, c, anchor_left, anchor_right, max_cost,
                              end_len, real_cols, path);
}
