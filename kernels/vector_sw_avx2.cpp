// The same lane kernels compiled for AVX2 processors: three-operand encoding
// and one-instruction lane shifts, identical numbers.
#pragma GCC target("avx2")
#define VSW_LANES_ALIGNR 1
#include "kernels/vector_sw_lanes_impl.h"

const lane_kernels* avx2_lane_kernels() {
    static const lane_kernels k{nw_lanes, sw_lanes};
    return __builtin_cpu_supports("avx2") ? &k : nullptr;
}
