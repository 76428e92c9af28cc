#pragma once
#include <cstddef>
#include <cstdint>

#include "common/packed_dna.h"

// The four genome bases from 0-based index g, packed as one read byte is.
inline uint8_t packed_byte_at(const uint8_t* bytes, size_t size, uint64_t g) {
    const size_t idx = static_cast<size_t>(g >> 2);
    const unsigned off = static_cast<unsigned>(g & 3) << 1;
    if (off == 0) return bytes[idx];
    unsigned v = bytes[idx] >> off;
    if (idx + 1 < size) v |= static_cast<unsigned>(bytes[idx + 1]) << (8 - off);
    return static_cast<uint8_t>(v);
}

// Mismatches of the whole read against genome bases g0.. (0-based), one table
// look-up per packed read byte. Counting stops after a whole byte once the count
// exceeds `limit`; the R mod 4 last bases are added through a masked byte.
// The genome must hold the R bases from g0, and one base after them when g0 mod 4 != 0.
inline int count_mismatches(const bit_DNA_t& read, const bit_DNA_t& genome, uint64_t g0, int limit) {
    const uint8_t* table = genome.mm_table;
    const uint8_t* rb = read.bytes.data();
    const uint8_t* gb = genome.bytes.data();
    const size_t gsize = genome.bytes.size();
    const uint64_t R = read.length();
    const size_t whole = static_cast<size_t>(R >> 2);
    int count = 0;
    for (size_t b = 0; b < whole; ++b) {
        count += table[rb[b] ^ packed_byte_at(gb, gsize, g0 + 4 * b)];
        if (count > limit) return count;
    }
    const unsigned rem = static_cast<unsigned>(R & 3);
    if (rem != 0) {
        const uint8_t mask = static_cast<uint8_t>((1u << (2 * rem)) - 1);
        count += table[(rb[whole] ^ packed_byte_at(gb, gsize, g0 + 4 * whole)) & mask];
    }
    return count;
}

// Slides the read without gaps over the 1-based starts pos..min(end, G - R) and
// keeps the one with the fewest mismatches, the rightmost on ties. Returns that
// count and moves `pos` there, or returns -1 (pos unchanged) when no start has at
// most `max_mm` mismatches. The genome carries the mismatch-count table.
int mm_align_bit(const bit_DNA_t& read, const bit_DNA_t& genome, unsigned& pos, unsigned end, int max_mm);
