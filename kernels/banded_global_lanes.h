#pragma once
// Internal to sw_nw::nw_path: the banded global recurrence in 16-bit lanes.
// A band row is laid out by diagonal, lane index j = k - i + O for cell (i, k),
// so a cell's M reads the row above at the same j, its I at j + 1 and its D
// the same row at j - 1: M and I of a whole row are plain vector steps, D is a
// prefix minimum along the row. Every cell leaves one direction byte; the
// traceback walks those instead of the scalar kernel's words.
//
// Lane sums saturate at BAND_LANE_INF, and cells that cannot be reached within
// the ceiling are skipped, so a lane holds the true cost whenever that is at
// most the ceiling, and something above the ceiling otherwise. So every cost,
// comparison and back-pointer on a path within the ceiling, and every row
// test against it, is the scalar kernel's own; the caller uses the lanes only
// for ceilings below BAND_LANE_INF and hands a call whose final cost is above
// the ceiling to the scalar kernel.
#include <cstddef>
#include <cstdint>

#include "kernels/banded_global_core.h"

constexpr int16_t BAND_LANE_INF = 32767;
// Largest ceiling the lanes decide, and the largest cost parameter they take.
constexpr uint32_t BAND_LANE_MAX_COST = BAND_LANE_INF - 1;
constexpr uint32_t BAND_LANE_MAX_PARAM = 4095;
// Returned when the final cost is above the ceiling: the lanes cannot tell it.
constexpr uint32_t BAND_LANES_UNDECIDED = 4294967294u;

// Direction byte of a cell: bits 0-1 the back-pointer of M (0, 1, 2), bit 2 set
// when I extends (back-pointer 1), bit 3 set when D extends (back-pointer 2).
constexpr uint8_t BAND_DIR_I_EXT = 4;
constexpr uint8_t BAND_DIR_D_EXT = 8;

// Lanes per row, rounded up to the widest vector (16 lanes).
inline int band_lane_stride(int L, int W, int O) {
    O = usable_band(O, L);
    const int64_t cells = int64_t(W) - L + 2 * int64_t(O) + 1;
    return static_cast<int>((cells + 15) / 16 * 16);
}
// Whether the lanes serve a read of L bases, windows of W columns and band O:
// a band row and the read must fit 16-bit lane indices with room to spare.
inline bool band_lanes_fit(int L, int W, int O) {
    return L >= 1 && W >= 1 && O >= 0 && L - W <= O && L <= 30000 && W <= 30000 &&
           band_lane_stride(L, W, O) <= 30000;
}
// Scratch of one call: six rows (M, I, D of two read rows) with 16 lanes of
// margin on either side, and the window's column costs for each read code.
inline size_t band_lane_scratch_words(int L, int W, int O) {
    const size_t s = static_cast<size_t>(band_lane_stride(L, W, O));
    return 6 * (s + 32) + 4 * (s + static_cast<size_t>(L) + 32);
}
// Direction bytes: one row of `stride` bytes for each read row 1..L.
inline size_t band_lane_dir_bytes(int L, int W, int O) {
    return static_cast<size_t>(L) * static_cast<size_t>(band_lane_stride(L, W, O));
}

// One call. read: L codes; ref: W column codes (only the first real_cols are
// read); O already cut by usable_band and end_len by clamp_end_len; c each at
// most BAND_LANE_MAX_PARAM; max_cost at most BAND_LANE_MAX_COST.
struct band_lane_job {
    const uint8_t* read;
    const uint8_t* ref;
    int L, W, O, real_cols, end_len;
    nw_costs c;
    bool anchor_left, anchor_right;
    uint32_t max_cost;
    int16_t* scratch;  // band_lane_scratch_words, 32-byte aligned
    uint8_t* dirs;     // band_lane_dir_bytes
};

// Fills the direction bytes and returns the final cost and state (0 M, 1 I,
// 2 D), NW_CEILING_EXCEEDED when a row's best cell is above the ceiling, or
// BAND_LANES_UNDECIDED.
using band_lanes_fn = uint32_t (*)(const band_lane_job& job, int& state);
band_lanes_fn sse2_band_lanes();
// Null when the processor lacks AVX2.
band_lanes_fn avx2_band_lanes();

class sw_nw;
class bit_DNA_t;
// sw_nw::nw_path on a given build of the lanes, or on the scalar kernel alone
// when `lanes` is null; nw_path itself uses the fastest build the processor runs.
uint32_t nw_path_with(band_lanes_fn lanes, sw_nw& ws, std::string& path, const bit_DNA_t& genome, unsigned pos,
                      int strand, bool anchor_left, bool anchor_right, uint32_t max_cost, int end_len);
