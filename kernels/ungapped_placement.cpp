/*
 * Tries the allowed starts from left to right, tightening the mismatch limit to the best count so
 * far.
 */
#include "kernels/ungapped_placement.h"

int mm_align_bit(const bit_DNA_t& read, const bit_DNA_t& genome, unsigned& pos, unsigned end, int max_mm) {
    if (genome.mm_table == nullptr) return -1;
    const int64_t R = static_cast<int64_t>(read.length());
    const int64_t G = static_cast<int64_t>(genome.length());
    // A placement ending on the genome's last base is never tried.
    int64_t last = G - R;
    if (static_cast<int64_t>(end) < last) last = end;
    const int64_t first = pos > 0 ? pos : 1;
    if (last < first) return -1;
    int limit = max_mm;
    int result = -1;
    for (int64_t i = first; i <= last; ++i) {
        const int count = count_mismatches(read, genome, static_cast<uint64_t>(i - 1), limit);
        // An equal count passes too, so the later start wins: counts 2, 1, 1 with max_mm 2 select
        // the third start.
        if (count <= limit) {
            pos = static_cast<unsigned>(i);
            result = count;
            limit = count;
        }
    }
    return result;
}
