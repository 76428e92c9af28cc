// The banded global lanes in AVX2: sixteen lanes a vector, identical numbers.
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

// Every header before the AVX2 region, so that none of its inline functions is compiled for AVX2 here.
#include "kernels/banded_global_lanes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

struct lanes {
    using vec = __m256i;
    static constexpr int N = 16;
    static vec load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(int16_t* p, vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static vec set1(int16_t x) { return _mm256_set1_epi16(x); }
    static vec adds(vec a, vec b) { return _mm256_adds_epi16(a, b); }
    static vec min(vec a, vec b) { return _mm256_min_epi16(a, b); }
    static vec gt(vec a, vec b) { return _mm256_cmpgt_epi16(a, b); }
    static vec eq(vec a, vec b) { return _mm256_cmpeq_epi16(a, b); }
    static vec and_(vec a, vec b) { return _mm256_and_si256(a, b); }
    static vec or_(vec a, vec b) { return _mm256_or_si256(a, b); }
    static vec andnot(vec a, vec b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    // Lane l takes lane l - S; the lowest S lanes take 0.
    template <int S>
    static vec shl(vec v) {
        const vec low_up = _mm256_permute2x128_si256(v, v, 0x08);  // halves: 0, low half of v
        if constexpr (S >= 8) return _mm256_slli_si256(low_up, 2 * (S - 8));
        else return _mm256_alignr_epi8(v, low_up, 16 - 2 * S);
    }
    // Lane l takes lane l - 1, lane 0 the top lane of `before`.
    static vec shift_in(vec v, vec before) {
        const vec t = _mm256_permute2x128_si256(before, v, 0x21);  // halves: high half of before, low half of v
        return _mm256_alignr_epi8(v, t, 14);
    }
    static vec broadcast_top(vec v) {
        return _mm256_broadcastw_epi16(_mm_srli_si128(_mm256_extracti128_si256(v, 1), 14));
    }
    static int16_t top(vec v) { return static_cast<int16_t>(_mm_extract_epi16(_mm256_extracti128_si256(v, 1), 7)); }
    // Whether any lane of a comparison result is set.
    static bool any(vec mask) { return _mm256_movemask_epi8(mask) != 0; }
    static int16_t hmin(vec v) {
        __m128i m = _mm_min_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        m = _mm_min_epi16(m, _mm_srli_si128(m, 8));
        m = _mm_min_epi16(m, _mm_srli_si128(m, 4));
        m = _mm_min_epi16(m, _mm_srli_si128(m, 2));
        return static_cast<int16_t>(_mm_cvtsi128_si32(m));
    }
    // Lanes hold 0..15: one byte each.
    static void store_dirs(uint8_t* p, vec v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
    }
};

}  // namespace

#include "kernels/banded_global_lanes_impl.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Outside the AVX2 region: this runs on every processor.
band_lanes_fn avx2_band_lanes() { return __builtin_cpu_supports("avx2") ? band_rows : nullptr; }
