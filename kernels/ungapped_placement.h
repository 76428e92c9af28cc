#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/packed_dna.h"

// Bits 0, 2, 4, ... set where the 2-bit groups of x are non-zero.
inline uint64_t mismatch_bits(uint64_t x) { return (x | (x >> 1)) & 0x5555555555555555ULL; }

// Number of set bits of a word that has at most one bit in each 2-bit group.
inline int count_group_bits(uint64_t v) {
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

inline uint64_t load_word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Mismatches of the whole read against genome bases g0.. (0-based), four bases
// (one packed byte) at a time: counting stops after a whole byte once the count
// exceeds `limit`, and that count is returned; the R mod 4 last bases are added
// through a masked byte. Whole groups of eight bytes are compared as one machine
// word, and the byte where the count first exceeds the limit is found inside the
// word, so the result is the same as byte by byte through the table.
// The genome must hold the R bases from g0.
inline int count_mismatches(const bit_DNA_t& read, const bit_DNA_t& genome, uint64_t g0, int limit) {
    const uint8_t* table = genome.mm_table;
    const uint8_t* rb = read.bytes.data();
    const uint8_t* gp = genome.bytes.data() + (g0 >> 2);
    const uint64_t R = read.length();
    const size_t whole = static_cast<size_t>(R >> 2);
    const size_t words = whole >> 3;
    const unsigned off = static_cast<unsigned>(g0 & 3) << 1;
    int count = 0;
    size_t b = 0;
    for (size_t w = 0; w < words; ++w, b += 8) {
        uint64_t g = load_word(gp + b);
        // The word's last bases lie in the next genome byte unless the start is byte-aligned.
        if (off != 0) g = (g >> off) | (static_cast<uint64_t>(gp[b + 8]) << (64 - off));
        const uint64_t bits = mismatch_bits(load_word(rb + b) ^ g);
        const int c = count_group_bits(bits);
        if (count + c > limit) {
            for (int j = 0; j < 8; ++j) {
                count += table[(bits >> (8 * j)) & 0x55];
                if (count > limit) return count;
            }
        }
        count += c;
    }
    if (off == 0) {
        for (; b < whole; ++b) {
            count += table[rb[b] ^ gp[b]];
            if (count > limit) return count;
        }
    } else {
        // Read byte b faces the high bases of genome byte b and the low bases of byte b + 1.
        const unsigned back = 8 - off;
        for (; b < whole; ++b) {
            count += table[(rb[b] ^ ((gp[b] >> off) | (gp[b + 1] << back))) & 0xFF];
            if (count > limit) return count;
        }
    }
    const unsigned rem = static_cast<unsigned>(R & 3);
    if (rem != 0) {
        const uint8_t mask = static_cast<uint8_t>((1u << (2 * rem)) - 1);
        const size_t gsize = genome.bytes.size();
        count += table[(rb[whole] ^ packed_byte_at(genome.bytes.data(), gsize, g0 + 4 * whole)) & mask];
    }
    return count;
}

// Slides the read without gaps over the 1-based starts pos..min(end, G - R) and
// keeps the one with the fewest mismatches, the rightmost on ties. Returns that
// count and moves `pos` there, or returns -1 (pos unchanged) when no start has at
// most `max_mm` mismatches. The genome carries the mismatch-count table.
int mm_align_bit(const bit_DNA_t& read, const bit_DNA_t& genome, unsigned& pos, unsigned end, int max_mm);
