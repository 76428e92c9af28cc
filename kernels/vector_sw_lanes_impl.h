// The score kernels in eight 16-bit lanes, written with SSE2 intrinsics and
// compiled once per instruction set by the file that includes this one (the
// code, and so every number, is the same; wider sets only encode it better).
// Stripe s holds read rows 8s..8s+7 (lane l = row 8s+l, 0-based); at step t lane l works on lane column
// t+7-l, so one step advances an anti-diagonal of eight cells. The rows passed
// between stripes (H and E) are whole vectors whose top lane (7) is the stripe's
// last row.
// Lane sums saturate, so a value at or above LANE_INF stays there.
#pragma once
#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>

#ifndef VSW_LANES_ALIGNR
#define VSW_LANES_ALIGNR 0
#endif

#include "kernels/vector_sw_lanes.h"

// Internal linkage: each including file gets its own copy for its instruction set.
namespace {

constexpr int LANES = 8;
constexpr int PAD = LANE_PAD;
static_assert(PAD == LANES - 1, "one padding column per lane above lane 0");

// Lanes of v moved up by one, lane 0 taking the top lane of a stored vector.
inline __m128i shift_in(__m128i v, const __m128i* stored) {
#if VSW_LANES_ALIGNR  // SSSE3 and later: one instruction
    return _mm_alignr_epi8(v, _mm_load_si128(stored), 14);
#else
    int16_t top;
    std::memcpy(&top, reinterpret_cast<const char*>(stored) + 14, sizeof top);
    return _mm_insert_epi16(_mm_slli_si128(v, 2), top, 0);
#endif
}

inline __m128i read_lanes(const int8_t* read, int count, int s) {
    int16_t c[LANES];
    for (int l = 0; l < LANES; ++l) {
        const int row = s * LANES + l;
        c[l] = row < count ? read[row] : LANE_READ_PAD;
    }
    return _mm_set_epi16(c[7], c[6], c[5], c[4], c[3], c[2], c[1], c[0]);
}

// LEAD_MASK[t]: lane t takes the leading-insertion cost, the others keep their diagonal.
alignas(16) constexpr int16_t LEAD_MASK[LANES][LANES] = {
    {-32768, 32767, 32767, 32767, 32767, 32767, 32767, 32767},
    {32767, -32768, 32767, 32767, 32767, 32767, 32767, 32767},
    {32767, 32767, -32768, 32767, 32767, 32767, 32767, 32767},
    {32767, 32767, 32767, -32768, 32767, 32767, 32767, 32767},
    {32767, 32767, 32767, 32767, -32768, 32767, 32767, 32767},
    {32767, 32767, 32767, 32767, 32767, -32768, 32767, 32767},
    {32767, 32767, 32767, 32767, 32767, 32767, -32768, 32767},
    {32767, 32767, 32767, 32767, 32767, 32767, 32767, -32768}};

struct nw_consts {
    __m128i ext_f, open_ext_f, ext_e, open_ext_e, mism;
};

// The vectors carried from one step to the next.
struct nw_lanes_state {
    __m128i f;       // F of each lane at its previous column
    __m128i h_left;  // H of each lane at its previous column
    __m128i e;       // E of each lane at its previous column
    __m128i diag;    // H up-left of each lane's cell
    __m128i low;     // running minimum of H per lane
};

// One step. Stripe 0 (FIRST) lets no insertion open from the free row above
// lane 0; LEAD puts the leading-insertion cost on lane t's diagonal; TRACK
// takes the running minimum. H(t-1) reaches H(t) through four instructions
// on either gap path.
template <bool FORCE, bool FIRST, bool LEAD, bool TRACK>
inline __attribute__((always_inline)) void nw_step(nw_lanes_state& v, const nw_consts& k, __m128i read,
                                                   __m128i lead, __m128i first_row, const int16_t* ref_rev,
                                                   const int16_t* force_rev, __m128i* hs, __m128i* es, int q, int t) {
    const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref_rev + q));  // column code per lane
    __m128i d = v.diag;                                                                 // H up-left per lane
    if (LEAD) d = _mm_min_epi16(d, _mm_max_epi16(lead, _mm_load_si128(reinterpret_cast<const __m128i*>(LEAD_MASK[t]))));
    const __m128i x = _mm_andnot_si128(_mm_cmpeq_epi16(ref, read), k.mism);  // mismatch cost per lane
    const __m128i h_up = shift_in(v.h_left, hs + t + PAD);                    // H above per lane
    const __m128i e_up = shift_in(v.e, es + t + PAD);                         // E above per lane
    __m128i h_open = h_up;
    if (FIRST) h_open = _mm_max_epi16(h_up, first_row);
    v.e = _mm_min_epi16(_mm_adds_epi16(e_up, k.ext_e), _mm_adds_epi16(h_open, k.open_ext_e));  // E per lane
    v.f = _mm_min_epi16(_mm_adds_epi16(v.f, k.ext_f), _mm_adds_epi16(v.h_left, k.open_ext_f));  // F per lane
    __m128i h = _mm_min_epi16(_mm_min_epi16(_mm_adds_epi16(d, x), v.f), v.e);               // H per lane
    if (FORCE) h = _mm_max_epi16(h, _mm_loadu_si128(reinterpret_cast<const __m128i*>(force_rev + q)));
    _mm_store_si128(hs + t, h);
    _mm_store_si128(es + t, v.e);
    v.diag = h_up;
    v.h_left = h;
    if (TRACK) v.low = _mm_min_epi16(v.low, h);
}

template <bool FORCE, bool FIRST>
void nw_stripe(nw_lanes_state& v, const nw_consts& k, __m128i read, __m128i lead, const lane_window& w, __m128i* hs,
               __m128i* es, int tracked, int steps) {
    const int len = w.len;
    const int16_t* ref_rev = w.ref_rev;  // locals: the stores below cannot change them
    const int16_t* force_rev = w.force_rev;
    // Lane 0 of stripe 0 sits under the free row, which opens no insertion.
    const __m128i first_row = _mm_setr_epi16(LANE_INF, -32768, -32768, -32768, -32768, -32768, -32768, -32768);
    const int lead_steps = steps < LANES ? steps : LANES;
    int t = 0;
    for (; t < lead_steps; ++t) {
        if (t < tracked)
            nw_step<FORCE, FIRST, true, true>(v, k, read, lead, first_row, ref_rev, force_rev, hs, es, len + PAD - 1 - t, t);
        else
            nw_step<FORCE, FIRST, true, false>(v, k, read, lead, first_row, ref_rev, force_rev, hs, es, len + PAD - 1 - t, t);
    }
    for (; t < tracked; ++t)
        nw_step<FORCE, FIRST, false, true>(v, k, read, lead, first_row, ref_rev, force_rev, hs, es, len + PAD - 1 - t, t);
    for (; t < steps; ++t)
        nw_step<FORCE, FIRST, false, false>(v, k, read, lead, first_row, ref_rev, force_rev, hs, es, len + PAD - 1 - t, t);
}

template <bool FORCE>
int nw_8lanes(const lane_window& w, const nw_lane_costs& c) {
    const int len = w.len, count = w.count;
    const int cols = len + 2 * PAD;
    const int stripes = (count + LANES - 1) / LANES;
    const int tested = (count - 1) % LANES;  // lane of the read's last row within its stripe
    __m128i* hs = static_cast<__m128i*>(w.h_store);
    __m128i* es = static_cast<__m128i*>(w.g_store);
    const __m128i inf = _mm_set1_epi16(LANE_INF);
    // Above stripe 0: H 0 (the free row), E impossible.
    for (int j = 0; j < cols; ++j) {
        _mm_store_si128(hs + j, _mm_setzero_si128());
        _mm_store_si128(es + j, inf);
    }
    const nw_consts k{_mm_set1_epi16(c.ext_f), _mm_set1_epi16(c.open_ext_f), _mm_set1_epi16(c.ext_e),
                      _mm_set1_epi16(c.open_ext_e), _mm_set1_epi16(c.mism)};
    for (int s = 0; s < stripes; ++s) {
        const bool last = s == stripes - 1;
        const __m128i read = read_lanes(w.read, count, s);  // read code of each lane's row
        // Lane l: the cost of 8s+l leading read bases inserted before the window,
        // the diagonal of window column 0 (stripe 0 lane 0 keeps the free row's 0).
        int16_t lead_cost[LANES];
        for (int l = 0; l < LANES; ++l) {
            const int64_t v = c.lead_open + int64_t(s * LANES + l) * c.lead_step;
            lead_cost[l] = static_cast<int16_t>(v < LANE_INF ? v : LANE_INF);
        }
        const __m128i lead = _mm_set_epi16(lead_cost[7], lead_cost[6], lead_cost[5], lead_cost[4], lead_cost[3],
                                           lead_cost[2], lead_cost[1], lead_cost[0]);
        nw_lanes_state v{inf, inf, inf, shift_in(inf, hs + PAD - 1), inf};
        const int tracked = len + tested;  // the tested lane's real columns end at this step
        const int steps = last ? tracked : len + PAD;
        if (s == 0) nw_stripe<FORCE, true>(v, k, read, lead, w, hs, es, tracked, steps);
        else nw_stripe<FORCE, false>(v, k, read, lead, w, hs, es, tracked, steps);
        alignas(16) int16_t low[LANES];
        _mm_store_si128(reinterpret_cast<__m128i*>(low), v.low);
        const int best = low[tested];
        if (best > c.max_cost) return -1;
        if (last) return best;
    }
    return -1;
}

int nw_lanes(const lane_window& w, const nw_lane_costs& c) {
    return w.force_rev ? nw_8lanes<true>(w, c) : nw_8lanes<false>(w, c);
}

int sw_lanes(const lane_window& w, const sw_lane_scores& sc) {
    const int len = w.len, count = w.count;
    const int cols = len + 2 * PAD;
    const int stripes = (count + LANES - 1) / LANES;
    const int tested = (count - 1) % LANES;
    __m128i* hs = static_cast<__m128i*>(w.h_store);
    __m128i* es = static_cast<__m128i*>(w.g_store);
    const __m128i zero = _mm_setzero_si128();
    const __m128i open_ext_e = _mm_set1_epi16(sc.open_ext_e);
    const __m128i no_gap = _mm_sub_epi16(zero, open_ext_e);  // a gap value that never beats H = 0
    for (int j = 0; j < cols; ++j) {
        _mm_store_si128(hs + j, zero);
        _mm_store_si128(es + j, no_gap);
    }
    const __m128i ext_f = _mm_set1_epi16(sc.ext_f);
    const __m128i open_ext_f = _mm_set1_epi16(sc.open_ext_f);
    const __m128i ext_e = _mm_set1_epi16(sc.ext_e);
    const __m128i mism = _mm_set1_epi16(sc.mism);
    const __m128i gain = _mm_set1_epi16(sc.match_gain);
    __m128i best = zero;  // largest H per lane
    for (int s = 0; s < stripes; ++s) {
        const __m128i read = read_lanes(w.read, count, s);  // read code of each lane's row
        __m128i f = no_gap;                           // F per lane at its previous column
        __m128i e = no_gap;                           // E per lane at its previous column
        __m128i h_left = zero;                        // H per lane at its previous column
        __m128i diag = shift_in(zero, hs + PAD - 1);  // H up-left
        // Padding rows of the last stripe never match, so they cannot beat the
        // real rows; the last stripe stops once its last real row is done.
        const int steps = s == stripes - 1 ? len + tested : len + PAD;
        const int16_t* ref_rev = w.ref_rev;
        for (int t = 0; t < steps; ++t) {
            const int q = len + PAD - 1 - t;
            const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ref_rev + q));  // column code per lane
            const __m128i y = _mm_adds_epi16(mism, _mm_and_si128(_mm_cmpeq_epi16(ref, read), gain));  // score per lane
            const __m128i h_up = shift_in(h_left, hs + t + PAD);  // H above per lane
            const __m128i e_up = shift_in(e, es + t + PAD);       // E above per lane
            e = _mm_max_epi16(_mm_subs_epi16(e_up, ext_e), _mm_subs_epi16(h_up, open_ext_e));  // E per lane
            f = _mm_max_epi16(_mm_subs_epi16(f, ext_f), _mm_subs_epi16(h_left, open_ext_f));   // F per lane
            const __m128i h = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(_mm_adds_epi16(diag, y), zero), f), e);
            _mm_store_si128(hs + t, h);
            _mm_store_si128(es + t, e);
            diag = h_up;
            h_left = h;
            best = _mm_max_epi16(best, h);
        }
    }
    alignas(16) int16_t lanes[LANES];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), best);
    int top = 0;
    for (int l = 0; l < LANES; ++l) top = lanes[l] > top ? lanes[l] : top;
    return top;
}

}  // namespace
