// The banded global kernel in 16-bit lanes (see banded_global_lanes.h),
// written once over a small set of vector operations and compiled per
// instruction set by the file that includes this one, which defines the
// operations as `lanes`: SSE2 (8 lanes) or AVX2 (16 lanes). The numbers are
// the same for every width.
#pragma once
#include <cstdint>

#include "kernels/banded_global_lanes.h"

namespace {

using vec = lanes::vec;
constexpr int N = lanes::N;

inline int16_t clamp16(uint64_t v) { return static_cast<int16_t>(v < uint64_t(BAND_LANE_INF) ? v : BAND_LANE_INF); }

// The costs of one read row in every lane, and its cell of the border column.
struct row_consts {
    vec ins_open;          // I from M: open + mat
    vec ins_ext;           // I from I: t + mat
    vec d_open;            // D from M (0 in a free tail row)
    vec d_ext;             // D from D
    vec d_step[4];         // D over 1, 2, 4 and 8 lanes: d_ext times that, saturated
    vec d_carry;           // lane l: (l + 1) d_ext, saturated
    vec border_lane;       // every lane: border_j
    vec border_cost;       // every lane: border
    uint32_t d_open_cost;  // d_open as a number, for deletion_live
    int16_t border;        // cell (i, 0), the border column
    int border_j;          // its lane, when in the row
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

// The call's scratch: M, I, D of the row above and of this row (lane j at
// [j], 16 lanes of margin on either side) and the column costs per read code.
struct band_scratch {
    int16_t* m_row[2];
    int16_t* i_row[2];
    int16_t* d_row[2];
    int16_t* prof[4];
};

// The call's sizes and the vectors that stay the same over all its rows.
struct call_consts {
    int S;        // lanes of a stored row
    int jw;       // lanes of a band row: i - k from L - W - O to O
    int vectors;  // vectors of a stored row
    uint32_t max_cost;
    vec inf;
    vec fill[4];  // fill_low of 1, 2, 4 and 8 lanes, for d_scan
    vec iota;     // lane l: l
    vec one, two, i_ext_bit, d_ext_bit;
    vec last_lane;   // every lane: jw - 1
    vec live_below;  // every lane: max_cost + 1
};

// One row as it is computed from left to right: where it reads and writes,
// and what each vector hands on to the next.
struct row_state {
    const int16_t* pm;  // M, I and D of the row above
    const int16_t* pi;
    const int16_t* pd;
    int16_t* cm;  // M, I and D of this row
    int16_t* ci;
    int16_t* cd;
    const int16_t* cost;      // lane j's column cost at cost[j]
    uint8_t* dir;             // lane j's direction byte at dir[j]
    vec m_left;               // M left of the vector's lane 0 (nothing live left of the computed vectors)
    vec d_left;               // D left of lane 0, in every lane
    vec low;                  // smallest cost of each lane over the row
    int row_first, row_last;  // first and last live vector of the row, -1 while none is
};

// Lays the rows and column costs out in job.scratch and fills the costs and row 0.
inline band_scratch lay_out_scratch(const band_lane_job& job, int S) {
    const int L = job.L, W = job.W, O = job.O;
    const nw_costs& c = job.c;
    const int row_words = S + 32;
    band_scratch sc;
    auto& m_row = sc.m_row;
    auto& i_row = sc.i_row;
    auto& d_row = sc.d_row;
    auto& prof = sc.prof;

    // Rows: M, I, D of the row above and of this row, lane j at [16 + j].
    int16_t* rows = job.scratch;
    m_row[0] = rows + 16, m_row[1] = rows + 16 + row_words;
    i_row[0] = rows + 16 + 2 * row_words, i_row[1] = rows + 16 + 3 * row_words;
    d_row[0] = rows + 16 + 4 * row_words, d_row[1] = rows + 16 + 5 * row_words;
    // Column costs per read code b: prof[b][k - 1 + O] is what placing b against
    // column k costs, 0 or the mismatch, INF outside columns 1..real_cols.
    const int ref_words = S + L + 32;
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
    return sc;
}

// The call's sizes and its constant vectors.
inline void set_up_call(call_consts& cc, const band_lane_job& job, int S) {
    cc.S = S;
    cc.jw = job.W - job.L + 2 * job.O + 1;
    cc.vectors = S / N;
    cc.max_cost = job.max_cost;
    cc.inf = lanes::set1(BAND_LANE_INF);
    cc.fill[0] = fill_low<1>(), cc.fill[1] = fill_low<2>(), cc.fill[2] = fill_low<4>(), cc.fill[3] = fill_low<8>();
    alignas(32) int16_t lane_index[N];
    for (int l = 0; l < N; ++l) lane_index[l] = static_cast<int16_t>(l);
    cc.iota = lanes::load(lane_index);
    cc.one = lanes::set1(1), cc.two = lanes::set1(2);
    cc.i_ext_bit = lanes::set1(BAND_DIR_I_EXT), cc.d_ext_bit = lanes::set1(BAND_DIR_D_EXT);
    cc.last_lane = lanes::set1(static_cast<int16_t>(cc.jw - 1));
    cc.live_below = lanes::set1(static_cast<int16_t>(job.max_cost + 1));
}

// The constants of read row i, all but ins_open, which is the call's.
inline __attribute__((always_inline)) void set_up_row(row_consts& r, const band_lane_job& job, int i) {
    const nw_costs& c = job.c;
    const uint32_t t = row_gap_ext(c, i, job.L, job.end_len, job.anchor_left, job.anchor_right);
    const bool free_tail = i == job.L && !job.anchor_right;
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
    r.d_open_cost = d_open;
    // Cell (i, 0), the border column: only an insertion of the first i bases.
    r.border = clamp16(uint64_t(c.open) + c.mat + uint64_t(i - 1) * (uint64_t(c.ext) + c.mat));
    r.border_j = job.O - i;
    r.border_lane = lanes::set1(static_cast<int16_t>(r.border_j));
    r.border_cost = lanes::set1(r.border);
}

// Row i reads row i - 1 and writes over row i - 2; nothing in it is live yet.
inline __attribute__((always_inline)) void start_row(row_state& row, const band_scratch& sc, const call_consts& cc,
                                                     const band_lane_job& job, int i) {
    row.pm = sc.m_row[(i - 1) & 1];
    row.pi = sc.i_row[(i - 1) & 1];
    row.pd = sc.d_row[(i - 1) & 1];
    row.cm = sc.m_row[i & 1];
    row.ci = sc.i_row[i & 1];
    row.cd = sc.d_row[i & 1];
    row.cost = sc.prof[job.read[i - 1] & 3] + (i - 1);
    row.dir = job.dirs + static_cast<size_t>(i - 1) * cc.S;
    row.m_left = row.d_left = row.low = cc.inf;
    row.row_first = row.row_last = -1;
}

// Lanes at most max_cost in m, in or d make vector v live.
inline __attribute__((always_inline)) void note_live(row_state& row, const call_consts& cc, int v, vec m, vec in,
                                                     vec d) {
    const vec mn = lanes::min(m, lanes::min(in, d));
    row.low = lanes::min(row.low, mn);
    if (lanes::any(lanes::gt(cc.live_below, mn))) {
        if (row.row_first < 0) row.row_first = v;
        row.row_last = v;
    }
}

// D from the cell to the left (a tie extends), stored with the vector.
inline __attribute__((always_inline)) void finish(row_state& row, const row_consts& r, const call_consts& cc, int j,
                                                  vec m, vec in, vec m_i_dirs) {
    const vec a = lanes::adds(lanes::shift_in(m, row.m_left), r.d_open);  // D opened from M(j - 1)
    const vec d = d_scan(a, row.d_left, r, cc.fill);
    const vec d_prev = lanes::shift_in(d, row.d_left);  // D(j - 1)
    const vec d_dir = lanes::andnot(lanes::gt(lanes::adds(d_prev, r.d_ext), a), cc.d_ext_bit);
    lanes::store(row.cm + j, m);
    lanes::store(row.ci + j, in);
    lanes::store(row.cd + j, d);
    lanes::store_dirs(row.dir + j, lanes::or_(m_i_dirs, d_dir));
    note_live(row, cc, j / N, m, in, d);
    row.m_left = m;
    row.d_left = lanes::broadcast_top(d);
}

// One vector of lanes from j. EDGE: it holds lanes past the band or the
// border column's lane, which take fixed values.
template <bool EDGE>
inline __attribute__((always_inline)) void step(row_state& row, const row_consts& r, const call_consts& cc, int j) {
    const vec s = lanes::load(row.cost + j);  // column cost per lane: 0, mismatch or INF (no M)
    // M from the cell up-left: ties prefer I, then M, then D.
    const vec xi = lanes::adds(lanes::load(row.pi + j), s);
    const vec xm = lanes::adds(lanes::load(row.pm + j), s);
    const vec xd = lanes::adds(lanes::load(row.pd + j), s);
    const vec m_lt_i = lanes::gt(xi, xm);
    const vec mi = lanes::min(xi, xm);
    const vec d_lt = lanes::gt(mi, xd);
    vec m = lanes::min(mi, xd);
    const vec m_dir = lanes::or_(lanes::and_(d_lt, cc.two), lanes::andnot(d_lt, lanes::andnot(m_lt_i, cc.one)));
    // I from the cell above (lane j + 1 of the row above): a tie extends.
    const vec io = lanes::adds(lanes::load(row.pm + j + 1), r.ins_open);
    const vec ie = lanes::adds(lanes::load(row.pi + j + 1), r.ins_ext);
    vec in = lanes::min(io, ie);
    const vec i_dir = lanes::andnot(lanes::gt(ie, io), cc.i_ext_bit);
    if constexpr (EDGE) {
        const vec j_at = lanes::adds(cc.iota, lanes::set1(static_cast<int16_t>(j)));  // lane index per lane
        const vec beyond = lanes::gt(j_at, cc.last_lane);                             // lanes past the band
        const vec at_border = lanes::eq(j_at, r.border_lane);
        m = lanes::or_(m, lanes::and_(beyond, cc.inf));
        in = lanes::or_(lanes::andnot(at_border, in), lanes::and_(at_border, r.border_cost));
        in = lanes::or_(in, lanes::and_(beyond, cc.inf));
    }
    finish(row, r, cc, j, m, in, lanes::or_(m_dir, i_dir));
}

// Whether a deletion running on from the vectors already computed can still be at most max_cost.
inline __attribute__((always_inline)) bool deletion_live(const row_state& row, const row_consts& r,
                                                         const call_consts& cc) {
    const uint32_t from_m = uint32_t(uint16_t(lanes::top(row.m_left))) + r.d_open_cost;
    const uint32_t from_d = uint16_t(lanes::top(row.d_left));
    return (from_d < from_m ? from_d : from_m) <= cc.max_cost;
}

// Only cells at most max_cost matter: each is built from such cells, and
// every cell above it only has to stay above it (it may hold anything
// larger). So a row computes the vectors from one left of the first live
// vector of the row above (one holding a cell at most max_cost) to its
// last live one, where M and I can be live, then goes on to the right only
// while a deletion can stay at most max_cost. The vector on either side of
// the computed ones is set impossible for the row below to read.
// Computes the row's vectors `from` to `to` from the live ones of the row above.
inline __attribute__((always_inline)) void compute_live_vectors(row_state& row, const row_consts& r,
                                                                const call_consts& cc, int first_live, int last_live,
                                                                int& from, int& to) {
    from = first_live > 0 ? first_live - 1 : 0;
    int v = from;
    for (; v <= last_live; ++v) {
        const int j = v * N;
        if (j + N > cc.jw || (r.border_j >= j && r.border_j < j + N)) step<true>(row, r, cc, j);
        else step<false>(row, r, cc, j);
    }
    // Right of the last live vector above, M and I are past max_cost: only a
    // deletion running on from the left can still be live.
    const vec no_dirs = lanes::set1(0);
    for (; v < cc.vectors && deletion_live(row, r, cc); ++v) finish(row, r, cc, v * N, cc.inf, cc.inf, no_dirs);
    to = v - 1;
    const vec none = cc.inf;
    if (from > 0) {
        lanes::store(row.cm + (from - 1) * N, none);
        lanes::store(row.ci + (from - 1) * N, none);
        lanes::store(row.cd + (from - 1) * N, none);
    }
    if (to + 1 < cc.vectors) {
        lanes::store(row.cm + (to + 1) * N, none);
        lanes::store(row.ci + (to + 1) * N, none);
        lanes::store(row.cd + (to + 1) * N, none);
    }
}

// Rows 1..L, each over the live vectors of the row above, then cell (L, W).
uint32_t band_rows(const band_lane_job& job, int& state) {
    const int L = job.L, W = job.W, O = job.O;
    const int S = band_lane_stride(L, W, O);
    const band_scratch sc = lay_out_scratch(job, S);
    call_consts cc;
    set_up_call(cc, job, S);
    row_consts r;
    r.ins_open = lanes::set1(clamp16(uint64_t(job.c.open) + job.c.mat));
    int first_live = 0, last_live = cc.vectors - 1;  // of the row above; row 0 is written whole
    int from = 0, to = cc.vectors - 1;               // vectors computed in the row
    for (int i = 1; i <= L; ++i) {
        set_up_row(r, job, i);
        row_state row;
        start_row(row, sc, cc, job, i);
        compute_live_vectors(row, r, cc, first_live, last_live, from, to);
        // Lanes past the band and past the window's end take no D of their own,
        // but every D there extends one inside, so the row's best is unchanged.
        uint32_t best = static_cast<uint16_t>(lanes::hmin(row.low));
        if (r.border < int(best)) best = static_cast<uint16_t>(r.border);
        if (job.max_cost < best) return NW_CEILING_EXCEEDED;
        first_live = row.row_first;
        last_live = row.row_last;
    }

    // Cell (L, W) is exact when at most max_cost; above it, the scalar kernel tells.
    const int jf = W - L + O;  // lane of cell (L, W)
    if (jf / N < from || jf / N > to) return BAND_LANES_UNDECIDED;
    const int16_t* fm = sc.m_row[L & 1];
    const int16_t* fi = sc.i_row[L & 1];
    const int16_t* fd = sc.d_row[L & 1];
    const uint32_t result = pick_final_state(uint16_t(fm[jf]), uint16_t(fi[jf]), uint16_t(fd[jf]), state);
    return result > job.max_cost ? BAND_LANES_UNDECIDED : result;
}

}  // namespace
