// The lane kernels as plain SSE2, the baseline of every x86-64 processor.
#include "kernels/vector_sw_lanes_impl.h"

const lane_kernels& sse2_lane_kernels() {
    static const lane_kernels k{nw_lanes, sw_lanes};
    return k;
}
