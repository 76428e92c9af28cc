// The banded global lanes as plain SSE2, the baseline of every x86-64 processor.
#include <emmintrin.h>

#include <cstdint>

#include "kernels/banded_global_lanes.h"

namespace {

struct lanes {
    using vec = __m128i;
    static constexpr int N = 8;
    static vec load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(int16_t* p, vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static vec set1(int16_t x) { return _mm_set1_epi16(x); }
    static vec adds(vec a, vec b) { return _mm_adds_epi16(a, b); }
    static vec min(vec a, vec b) { return _mm_min_epi16(a, b); }
    static vec gt(vec a, vec b) { return _mm_cmpgt_epi16(a, b); }
    static vec eq(vec a, vec b) { return _mm_cmpeq_epi16(a, b); }
    static vec and_(vec a, vec b) { return _mm_and_si128(a, b); }
    static vec or_(vec a, vec b) { return _mm_or_si128(a, b); }
    static vec andnot(vec a, vec b) { return _mm_andnot_si128(a, b); }  // ~a & b
    // Lane l takes lane l - S; the lowest S lanes take 0.
    template <int S>
    static vec shl(vec v) { return _mm_slli_si128(v, 2 * S); }
    // Lane l takes lane l - 1, lane 0 the top lane of `before`.
    static vec shift_in(vec v, vec before) { return _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(before, 14)); }
    static vec broadcast_top(vec v) {
        const vec t = _mm_shufflehi_epi16(v, 0xFF);  // lanes 4..7: lane 7
        return _mm_unpackhi_epi64(t, t);
    }
    static int16_t top(vec v) { return static_cast<int16_t>(_mm_extract_epi16(v, 7)); }
    // Whether any lane of a comparison result is set.
    static bool any(vec mask) { return _mm_movemask_epi8(mask) != 0; }
    static int16_t hmin(vec v) {
        v = _mm_min_epi16(v, _mm_srli_si128(v, 8));
        v = _mm_min_epi16(v, _mm_srli_si128(v, 4));
        v = _mm_min_epi16(v, _mm_srli_si128(v, 2));
        return static_cast<int16_t>(_mm_cvtsi128_si32(v));
    }
    // Lanes hold 0..15: one byte each.
    static void store_dirs(uint8_t* p, vec v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    }
};

}  // namespace

#include "kernels/banded_global_lanes_impl.h"

band_lanes_fn sse2_band_lanes() { return band_rows; }
