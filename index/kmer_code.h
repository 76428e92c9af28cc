#pragma once
#include <cstdint>

// k-mer codes shared by the index builder and the aligner: two bits per base,
// the first base of the window in the lowest bits.

// Gap between the two halves of a spaced seed; fixed for the whole system.
constexpr int SPACED_SEED_GAP = 4;

// Index modes (the -I value of `index`, stored in the index file).
constexpr int INDEX_ALL_KMERS = 0;
constexpr int INDEX_SAMPLED = 1;
constexpr int INDEX_SPACED_SAMPLED = 2;
constexpr int INDEX_BOTH_SAMPLED = 3;
constexpr int INDEX_ALL_SPACED = 4;

// Code of each character from 'A' to 't' (index c - 'A'), -1 for non-bases.
constexpr int8_t BASE_CODE_TABLE[52] = {
    0,  -1, 1,  -1, -1, -1, 2,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3,  -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, 0,  -1, 1,  -1, -1, -1, 2,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3,
};

// 0..3 for A, C, G, T in either case; -1 for every other character.
inline int base_code(char c) {
    unsigned idx = static_cast<unsigned>(static_cast<unsigned char>(c)) - 'A';
    return idx < 52 ? BASE_CODE_TABLE[idx] : -1;
}

// Moves a window of `len` letters one letter right (len from 1 to 32).
inline uint64_t roll_code(uint64_t code, uint64_t entering, int len) {
    return (code >> 2) + (entering << (2 * len - 2));
}

// Code of the first k letters (k from 1 to 32), which must all be bases.
inline uint64_t kmer_code(const char* letters, int k) {
    uint64_t code = 0;
    for (int j = 0; j < k; ++j) code |= static_cast<uint64_t>(base_code(letters[j])) << (2 * j);
    return code;
}

// The sampling rule: which codes the sampled modes keep.
inline bool is_sampled(uint64_t v) {
    return v % 7 == 5 || v % 17 == 7 || v % 19 == 13 || v % 53 == 31 || v % 71 == 47;
}

// The spaced-seed transform of windows of k + gap letters (2 (k + gap) <= 64):
// the first k/2 and the last k - k/2 letters around the dropped middle, plus
// the marker bit 2k. Built once; the index builder and the aligner share it.
struct spaced_masks_t {
    uint64_t first_half = 0;
    uint64_t second_half = 0;
    uint64_t marker = 0;
    int gap = 0;
};

inline spaced_masks_t spaced_masks(int k, int gap) {
    const int h = k / 2;
    spaced_masks_t m;
    m.first_half = (uint64_t(1) << (2 * h)) - 1;
    m.second_half = ((uint64_t(1) << (2 * (k - h))) - 1) << (2 * (h + gap));
    m.marker = uint64_t(1) << (2 * k);
    m.gap = gap;
    return m;
}

// Spaced code of a window with code `c`.
inline uint64_t spaced_code(const spaced_masks_t& m, uint64_t c) {
    return (c & m.first_half) + m.marker + ((c & m.second_half) >> (2 * m.gap));
}
inline uint64_t spaced_code(uint64_t c, int k, int gap) { return spaced_code(spaced_masks(k, gap), c); }
