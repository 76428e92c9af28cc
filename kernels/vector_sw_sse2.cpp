// The score kernels in eight 16-bit SSE2 lanes. Stripe s holds read rows
// 8s..8s+7 (lane l = row 8s+l, 0-based); at step t lane l works on lane column
// t+7-l, so one step advances an anti-diagonal of eight cells. The rows passed
// between stripes are whole vectors whose top lane (7) is the stripe's last row.
// Lane sums saturate, so a value at or above LANE_INF stays there.
#include <emmintrin.h>

#include "kernels/vector_sw_lanes.h"

namespace {

constexpr int LANES = 8;
constexpr int PAD = LANES - 1;

// Top lane of a stored vector moved to lane 0, the other lanes zero.
inline __m128i top_to_bottom(const __m128i* v) { return _mm_srli_si128(_mm_load_si128(v), 14); }

inline __m128i read_lanes(const int8_t* read, int count, int s, int16_t pad) {
    alignas(16) int16_t codes[LANES];
    for (int l = 0; l < LANES; ++l) {
        const int row = s * LANES + l;
        codes[l] = row < count ? read[row] : pad;
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(codes));
}

template <bool FORCE>
int nw_sse2(const lane_window& w, const nw_lane_costs& c) {
    const int len = w.len, count = w.count;
    const int cols = len + 2 * PAD;
    const int stripes = (count + LANES - 1) / LANES;
    const int tested = (count - 1) % LANES;  // lane of the read's last row within its stripe
    __m128i* hs = static_cast<__m128i*>(w.h_store);
    __m128i* gs = static_cast<__m128i*>(w.g_store);
    const __m128i inf = _mm_set1_epi16(LANE_INF);
    // Above stripe 0: H 0 (the free row), E of the first row impossible.
    for (int k = 0; k < cols; ++k) {
        _mm_store_si128(hs + k, _mm_setzero_si128());
        _mm_store_si128(gs + k, inf);
    }
    const __m128i ext_f = _mm_set1_epi16(c.ext_f);            // F from F
    const __m128i open_ext_f = _mm_set1_epi16(c.open_ext_f);  // F from H
    const __m128i ext_e = _mm_set1_epi16(c.ext_e);            // E from E
    const __m128i open_ext_e = _mm_set1_epi16(c.open_ext_e);  // E from H
    const __m128i mism = _mm_set1_epi16(c.mism);
    alignas(16) int16_t lanes[LANES];
    for (int s = 0; s < stripes; ++s) {
        const bool last = s == stripes - 1;
        const __m128i read = read_lanes(w.read, count, s, LANE_READ_PAD);  // read code of each lane's row
        // lead[t]: lane t holds the cost of 8s+t leading read bases inserted
        // before the window (the diagonal of window column 0), the others no limit.
        __m128i lead[LANES];
        for (int l = 0; l < LANES; ++l) {
            int64_t v = c.lead_open + int64_t(s * LANES + l) * c.lead_step;
            if (v > LANE_INF) v = LANE_INF;
            for (int m = 0; m < LANES; ++m) lanes[m] = m == l ? int16_t(v) : int16_t(32767);
            lead[l] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
        }
        __m128i f = inf;       // F of each lane at its previous column
        __m128i h_left = inf;  // H of each lane at its previous column
        __m128i g = inf;       // E candidates for the row below each lane
        __m128i diag = _mm_or_si128(_mm_slli_si128(inf, 2), top_to_bottom(hs + PAD - 1));  // H up-left
        __m128i low = inf;     // running minimum of H per lane
        const int min_steps = len + tested;  // the tested lane's real columns end at this step
        const int steps = last ? min_steps : len + PAD;
        for (int t = 0; t < steps; ++t) {
            const int q = len + PAD - 1 - t;
            const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.ref_rev + q));  // column code per lane
            __m128i d = diag;
            if (t < LANES) d = _mm_min_epi16(d, lead[t]);
            const __m128i x = _mm_andnot_si128(_mm_cmpeq_epi16(ref, read), mism);  // mismatch cost per lane
            f = _mm_min_epi16(_mm_adds_epi16(f, ext_f), _mm_adds_epi16(h_left, open_ext_f));
            const __m128i e = _mm_or_si128(_mm_slli_si128(g, 2), top_to_bottom(gs + t + PAD));  // E per lane
            __m128i h = _mm_min_epi16(_mm_min_epi16(_mm_adds_epi16(d, x), f), e);  // H per lane
            if (FORCE) h = _mm_max_epi16(h, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.force_rev + q)));
            g = _mm_min_epi16(_mm_adds_epi16(e, ext_e), _mm_adds_epi16(h, open_ext_e));
            diag = _mm_or_si128(_mm_slli_si128(h_left, 2), top_to_bottom(hs + t + PAD));  // H up-left for step t+1
            _mm_store_si128(hs + t, h);
            _mm_store_si128(gs + t, g);
            h_left = h;
            if (t < min_steps) low = _mm_min_epi16(low, h);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), low);
        const int best = lanes[tested];
        if (best > c.max_cost) return -1;
        if (last) return best;
    }
    return -1;
}

}  // namespace

int nw_lanes_sse2(const lane_window& w, const nw_lane_costs& c) {
    return w.force_rev ? nw_sse2<true>(w, c) : nw_sse2<false>(w, c);
}

int sw_lanes_sse2(const lane_window& w, const sw_lane_scores& sc) {
    const int len = w.len, count = w.count;
    const int cols = len + 2 * PAD;
    const int stripes = (count + LANES - 1) / LANES;
    const int tested = (count - 1) % LANES;
    __m128i* hs = static_cast<__m128i*>(w.h_store);
    __m128i* gs = static_cast<__m128i*>(w.g_store);
    const __m128i zero = _mm_setzero_si128();
    const __m128i open_ext_e = _mm_set1_epi16(sc.open_ext_e);
    const __m128i first_g = _mm_sub_epi16(zero, open_ext_e);  // E of the first row: -(open + ext)
    for (int k = 0; k < cols; ++k) {
        _mm_store_si128(hs + k, zero);
        _mm_store_si128(gs + k, first_g);
    }
    const __m128i ext_f = _mm_set1_epi16(sc.ext_f);
    const __m128i open_ext_f = _mm_set1_epi16(sc.open_ext_f);
    const __m128i ext_e = _mm_set1_epi16(sc.ext_e);
    const __m128i mism = _mm_set1_epi16(sc.mism);
    const __m128i gain = _mm_set1_epi16(sc.match_gain);
    __m128i best = zero;  // largest H per lane
    for (int s = 0; s < stripes; ++s) {
        const __m128i read = read_lanes(w.read, count, s, LANE_READ_PAD);  // read code of each lane's row
        __m128i f = _mm_sub_epi16(zero, open_ext_f);  // F per lane at its previous column
        __m128i h_left = zero;                       // H per lane at its previous column
        __m128i g = first_g;                         // E candidates for the row below each lane
        __m128i diag = top_to_bottom(hs + PAD - 1);  // H up-left
        // Padding rows of the last stripe never match, so they cannot beat the
        // real rows; the last stripe stops once its last real row is done.
        const int steps = s == stripes - 1 ? len + tested : len + PAD;
        for (int t = 0; t < steps; ++t) {
            const int q = len + PAD - 1 - t;
            const __m128i ref = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.ref_rev + q));  // column code per lane
            const __m128i y = _mm_adds_epi16(mism, _mm_and_si128(_mm_cmpeq_epi16(ref, read), gain));  // score per lane
            f = _mm_max_epi16(_mm_subs_epi16(f, ext_f), _mm_subs_epi16(h_left, open_ext_f));
            const __m128i e = _mm_or_si128(_mm_slli_si128(g, 2), top_to_bottom(gs + t + PAD));  // E per lane
            const __m128i h = _mm_max_epi16(_mm_max_epi16(_mm_adds_epi16(diag, y), f), _mm_max_epi16(e, zero));
            g = _mm_max_epi16(_mm_subs_epi16(e, ext_e), _mm_subs_epi16(h, open_ext_e));
            diag = _mm_or_si128(_mm_slli_si128(h_left, 2), top_to_bottom(hs + t + PAD));  // H up-left for step t+1
            _mm_store_si128(hs + t, h);
            _mm_store_si128(gs + t, g);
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
