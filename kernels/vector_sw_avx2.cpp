// The same lane kernels compiled for AVX2 processors: three-operand encoding
// and one-instruction lane shifts, identical numbers.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define VSW_LANES_ALIGNR 1
#include "kernels/vector_sw_lanes_impl.h"

namespace {
const lane_kernels& avx2_table() {
    static const lane_kernels k{nw_lanes, sw_lanes};
    return k;
}
}  // namespace
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Outside the AVX2 region: this runs on every processor.
const lane_kernels* avx2_lane_kernels() { return __builtin_cpu_supports("avx2") ? &avx2_table() : nullptr; }
