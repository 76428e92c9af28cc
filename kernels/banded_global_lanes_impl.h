// The banded global kernel in 16-bit lanes (see banded_global_lanes.h),
// written once over a small set of vector operations and compiled per
// instruction set by the file that includes this one, which defines the
// operations as `lanes`: SSE2 (8 lanes) or AVX2 (16 lanes). The numbers are
// the same for every width.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernels/banded_global_lanes.h"

namespace {

using vec = lanes::vec;
constexpr int N = lanes::N;

inline int16_t clamp16(uint64_t v) { return static_cast<int16_t>(v < uint64_t(BAND_LANE_INF) ? v : BAND_LANE_INF); }

struct row_consts {
    vec ins_open;  // I from M: open + mat
    vec ins_ext;   // I from I: t + mat
    vec d_open;    // D from M (0 in a free tail row)
    vec d_ext;     // D from D
    vec d_step[4];  // D over 1, 2, 4 and 8 lanes: d_ext times that, saturated
    vec d_carry;   // lane l: (l + 1) d_ext, saturated
};

// Lanes holding INF below lane s and 0 from it on: the fill of a shift by s.
template <int S>
inline vec fill_low() {
    alignas(32) int16_t v[N];
    for (int l = 0; l < N; ++l) v[l] = l < S ? BAND_LANE_INF : 0;
    return lanes::load(v);
}

// D along the row: D(j) = min(D(j-1) + d_ext, a(j)), with `carry` (every lane)
// the D left of lane 0. Costs are at most INF, so or-ing INF in gives INF.
inline vec d_scan(vec a, vec carry, const row_consts& r, const vec* fill) {
    vec x = a;
    x = lanes::min(x, lanes::adds(lanes::or_(lanes::template shl<1>(x), fill[0]), r.d_step[0]));
    x = lanes::min(x, lanes::adds(lanes::or_(lanes::template shl<2>(x), fill[1]), r.d_step[1]));
    x = lanes::min(x, lanes::adds(lanes::or_(lanes::template shl<4>(x), fill[2]), r.d_step[2]));
    if constexpr (N > 8) x = lanes::min(x, lanes::adds(lanes::or_(lanes::template shl<8>(x), fill[3]), r.d_step[3]));
    return lanes::min(x, lanes::adds(carry, r.d_carry));
}

uint32_t band_rows(const band_lane_job& job, int& state) {
    const int L = job.L, W = job.W, O = job.O;
    const int jw = W - L + 2 * O + 1;  // lanes of a band row: i - k from L - W - O to O
    const int S = band_lane_stride(L, W, O);
    const int row_words = S + 32;
    const vec inf = lanes::set1(BAND_LANE_INF);
    const nw_costs& c = job.c;

    // Rows: M, I, D of the row above and of this row, lane j at [16 + j].
    int16_t* rows = job.scratch;
    int16_t* m_row[2] = {rows + 16, rows + 16 + row_words};
    int16_t* i_row[2] = {rows + 16 + 2 * row_words, rows + 16 + 3 * row_words};
    int16_t* d_row[2] = {rows + 16 + 4 * row_words, rows + 16 + 5 * row_words};
    // Column costs per read code b: prof[b][k - 1 + O] is what placing b against
    // column k costs, 0 or the mismatch, INF outside columns 1..real_cols.
    const int ref_words = S + L + 32;
    int16_t* prof[4];
    const int16_t mism = clamp16(uint64_t(c.mat) + c.mm);
    for (int b = 0; b < 4; ++b) {
        prof[b] = rows + 6 * row_words + b * ref_words;
        for (int x = 0; x < ref_words; ++x) prof[b][x] = BAND_LANE_INF;
        int16_t* at = prof[b] + O;
        for (int col = 0; col < job.real_cols; ++col) at[col] = job.ref[col] == b ? 0 : mism;
    }

    // Row 0: cell (0, 0) all 0; M and I impossible elsewhere; D free (or charged
    // when anchored) over the window's columns. Lanes beyond read as impossible.
    for (int j = -16; j < S + 16; ++j) {
        const int k = j - O;
        m_row[0][j] = i_row[0][j] = k == 0 ? 0 : BAND_LANE_INF;
        int16_t d = BAND_LANE_INF;
        if (k == 0) d = 0;
        else if (k >= 1 && k <= W) d = job.anchor_left ? clamp16(c.open + uint64_t(k - 1) * c.ext) : 0;
        d_row[0][j] = d;
        // The other row starts impossible, margins included: lane S is read (by I) and never written.
        m_row[1][j] = i_row[1][j] = d_row[1][j] = BAND_LANE_INF;
    }

    const vec fill[4] = {fill_low<1>(), fill_low<2>(), fill_low<4>(), fill_low<8>()};
    alignas(32) int16_t lane_index[N];
    for (int l = 0; l < N; ++l) lane_index[l] = static_cast<int16_t>(l);
    const vec iota = lanes::load(lane_index);
    const vec one = lanes::set1(1), two = lanes::set1(2), i_ext_bit = lanes::set1(BAND_DIR_I_EXT),
              d_ext_bit = lanes::set1(BAND_DIR_D_EXT);
    const vec last_lane = lanes::set1(static_cast<int16_t>(jw - 1));

    row_consts r;
    r.ins_open = lanes::set1(clamp16(uint64_t(c.open) + c.mat));
    // Only cells at most max_cost matter: each is built from such cells, and
    // every cell above it only has to stay above it (it may hold anything
    // larger). So a row computes the vectors from one left of the first live
    // vector of the row above (one holding a cell at most max_cost) to its
    // last live one, where M and I can be live, then goes on to the right only
    // while a deletion can stay at most max_cost. The vector on either side of
    // the computed ones is set impossible for the row below to read.
    const int vectors = S / N;
    const vec live_below = lanes::set1(static_cast<int16_t>(job.max_cost + 1));
    int first_live = 0, last_live = vectors - 1;  // of the row above; row 0 is written whole
    int from = 0, to = vectors - 1;               // vectors computed in the row
    for (int i = 1; i <= L; ++i) {
        const uint32_t t = row_gap_ext(c, i, L, job.end_len, job.anchor_left, job.anchor_right);
        const bool free_tail = i == L && !job.anchor_right;
        const uint32_t d_open = free_tail ? 0 : c.open, d_ext = free_tail ? 0 : t;
        r.ins_ext = lanes::set1(clamp16(uint64_t(t) + c.mat));
        r.d_open = lanes::set1(clamp16(d_open));
        r.d_ext = lanes::set1(clamp16(d_ext));
        r.d_step[0] = r.d_ext;
        r.d_step[1] = lanes::set1(clamp16(2 * uint64_t(d_ext)));
        r.d_step[2] = lanes::set1(clamp16(4 * uint64_t(d_ext)));
        r.d_step[3] = lanes::set1(clamp16(8 * uint64_t(d_ext)));
        alignas(32) int16_t carry_steps[N];
        for (int l = 0; l < N; ++l) carry_steps[l] = clamp16(uint64_t(l + 1) * d_ext);
        r.d_carry = lanes::load(carry_steps);
        // Cell (i, 0), the border column: only an insertion of the first i bases.
        const int16_t border = clamp16(uint64_t(c.open) + c.mat + uint64_t(i - 1) * (uint64_t(c.ext) + c.mat));
        const vec border_lane = lanes::set1(static_cast<int16_t>(O - i));  // its lane, when in the row
        const vec border_cost = lanes::set1(border);

        const int16_t* pm = m_row[(i - 1) & 1];
        const int16_t* pi = i_row[(i - 1) & 1];
        const int16_t* pd = d_row[(i - 1) & 1];
        int16_t* cm = m_row[i & 1];
        int16_t* ci = i_row[i & 1];
        int16_t* cd = d_row[i & 1];
        const int16_t* cost = prof[job.read[i - 1] & 3] + (i - 1);  // lane j's column cost at cost[j]
        uint8_t* dir = job.dirs + static_cast<size_t>(i - 1) * S;

        vec m_left = inf;  // M left of the vector's lane 0 (nothing live left of the computed vectors)
        vec d_left = inf;  // D left of lane 0, in every lane
        vec low = inf;     // smallest cost of each lane over the row
        int row_first = -1, row_last = -1;
        // Lanes at most max_cost in m, in or d make vector v live.
        auto note_live = [&](int v, vec m, vec in, vec d) {
            const vec mn = lanes::min(m, lanes::min(in, d));
            low = lanes::min(low, mn);
            if (lanes::any(lanes::gt(live_below, mn))) {
                if (row_first < 0) row_first = v;
                row_last = v;
            }
        };
        // D from the cell to the left (a tie extends), stored with the vector.
        auto finish = [&](int j, vec m, vec in, vec m_i_dirs) {
            const vec a = lanes::adds(lanes::shift_in(m, m_left), r.d_open);  // D opened from M(j - 1)
            const vec d = d_scan(a, d_left, r, fill);
            const vec d_prev = lanes::shift_in(d, d_left);  // D(j - 1)
            const vec d_dir = lanes::andnot(lanes::gt(lanes::adds(d_prev, r.d_ext), a), d_ext_bit);
            lanes::store(cm + j, m);
            lanes::store(ci + j, in);
            lanes::store(cd + j, d);
            lanes::store_dirs(dir + j, lanes::or_(m_i_dirs, d_dir));
            note_live(j / N, m, in, d);
            m_left = m;
            d_left = lanes::broadcast_top(d);
        };
        // One vector of lanes from j. EDGE: it holds lanes past the band or the
        // border column's lane, which take fixed values.
        auto step = [&](int j, auto edge) {
            constexpr bool EDGE = decltype(edge)::value;
            const vec s = lanes::load(cost + j);  // column cost per lane: 0, mismatch or INF (no M)
            // M from the cell up-left: ties prefer I, then M, then D.
            const vec xi = lanes::adds(lanes::load(pi + j), s);
            const vec xm = lanes::adds(lanes::load(pm + j), s);
            const vec xd = lanes::adds(lanes::load(pd + j), s);
            const vec m_lt_i = lanes::gt(xi, xm);
            const vec mi = lanes::min(xi, xm);
            const vec d_lt = lanes::gt(mi, xd);
            vec m = lanes::min(mi, xd);
            const vec m_dir = lanes::or_(lanes::and_(d_lt, two), lanes::andnot(d_lt, lanes::andnot(m_lt_i, one)));
            // I from the cell above (lane j + 1 of the row above): a tie extends.
            const vec io = lanes::adds(lanes::load(pm + j + 1), r.ins_open);
            const vec ie = lanes::adds(lanes::load(pi + j + 1), r.ins_ext);
            vec in = lanes::min(io, ie);
            const vec i_dir = lanes::andnot(lanes::gt(ie, io), i_ext_bit);
            if constexpr (EDGE) {
                const vec j_at = lanes::adds(iota, lanes::set1(static_cast<int16_t>(j)));  // lane index per lane
                const vec beyond = lanes::gt(j_at, last_lane);                             // lanes past the band
                const vec at_border = lanes::eq(j_at, border_lane);
                m = lanes::or_(m, lanes::and_(beyond, inf));
                in = lanes::or_(lanes::andnot(at_border, in), lanes::and_(at_border, border_cost));
                in = lanes::or_(in, lanes::and_(beyond, inf));
            }
            finish(j, m, in, lanes::or_(m_dir, i_dir));
        };
        from = first_live > 0 ? first_live - 1 : 0;
        const int border_j = O - i;
        int v = from;
        for (; v <= last_live; ++v) {
            const int j = v * N;
            if (j + N > jw || (border_j >= j && border_j < j + N)) step(j, std::true_type{});
            else step(j, std::false_type{});
        }
        // Right of the last live vector above, M and I are past max_cost: only a
        // deletion running on from the left can still be live.
        const vec no_dirs = lanes::set1(0);
        auto deletion_live = [&] {
            const uint32_t from_m = uint32_t(uint16_t(lanes::top(m_left))) + d_open;
            const uint32_t from_d = uint16_t(lanes::top(d_left));
            return (from_d < from_m ? from_d : from_m) <= job.max_cost;
        };
        for (; v < vectors && deletion_live(); ++v) finish(v * N, inf, inf, no_dirs);
        to = v - 1;
        const vec none = inf;
        if (from > 0) {
            lanes::store(cm + (from - 1) * N, none);
            lanes::store(ci + (from - 1) * N, none);
            lanes::store(cd + (from - 1) * N, none);
        }
        if (to + 1 < vectors) {
            lanes::store(cm + (to + 1) * N, none);
            lanes::store(ci + (to + 1) * N, none);
            lanes::store(cd + (to + 1) * N, none);
        }
        // Lanes past the band and past the window's end take no D of their own,
        // but every D there extends one inside, so the row's best is unchanged.
        uint32_t best = static_cast<uint16_t>(lanes::hmin(low));
        if (border < int(best)) best = static_cast<uint16_t>(border);
        if (job.max_cost < best) return NW_CEILING_EXCEEDED;
        first_live = row_first;
        last_live = row_last;
    }

    // Cell (L, W) is exact when at most max_cost; above it, the scalar kernel tells.
    const int jf = W - L + O;  // lane of cell (L, W)
    if (jf / N < from || jf / N > to) return BAND_LANES_UNDECIDED;
    const int16_t* fm = m_row[L & 1];
    const int16_t* fi = i_row[L & 1];
    const int16_t* fd = d_row[L & 1];
    const uint32_t result = pick_final_state(uint16_t(fm[jf]), uint16_t(fi[jf]), uint16_t(fd[jf]), state);
    return result > job.max_cost ? BAND_LANES_UNDECIDED : result;
}

}  // namespace
