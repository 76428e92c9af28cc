#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "index/kmer_code.h"

// One indexed window: its code and the 1-based genome position of its first
// letter. Packed to 12 bytes because the whole genome's records are held at once.
#pragma pack(push, 4)
struct twoint3_hash {
    uint64_t code;
    uint32_t pos;
};
#pragma pack(pop)
static_assert(sizeof(twoint3_hash) == 12, "index records are 12 bytes");

inline bool operator<(const twoint3_hash& a, const twoint3_hash& b) {
    return a.code < b.code || (a.code == b.code && a.pos < b.pos);
}
inline bool operator==(const twoint3_hash& a, const twoint3_hash& b) { return a.code == b.code && a.pos == b.pos; }

// Scan one sequence whose first letter is at 0-based genome offset `offset`,
// keeping windows by `mode`; with `store` the kept windows are appended to
// `list`. Results are the number of windows kept.
// normal_index: contiguous k-mers, all in mode 0, sampled ones otherwise.
int64_t normal_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int mode,
                     bool store);
// spaced_index: windows of k + gap letters by their spaced code, all in mode 4,
// sampled ones otherwise.
int64_t spaced_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int gap,
                     int mode, bool store);

// The one pass under both scanners: every complete window of `window` valid
// letters (1 to 32), left to right; `code_of` turns its rolling code into the kept code,
// `keep` decides on that code, and `sink(code, position)` takes a kept window.
template <typename CodeOf, typename Keep, typename Sink>
int64_t for_each_window(const std::string& seq, uint32_t offset, int window, CodeOf code_of, Keep keep, Sink sink) {
    const char* letters = seq.data();
    const size_t n = seq.size();
    const int shift = 2 * window - 2;
    // Start position of the window ending at letter i is first_pos + i (mod 2^64).
    const uint64_t first_pos = static_cast<uint64_t>(offset) + 2 - static_cast<uint64_t>(window);
    int run = 0;
    uint64_t code = 0;
    int64_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        int c = base_code(letters[i]);
        if (c < 0) {
            run = 0;
            code = 0;
            continue;
        }
        code = (code >> 2) + (static_cast<uint64_t>(c) << shift);
        if (run < window) ++run;
        if (run < window) continue;
        uint64_t value = code_of(code);
        if (!keep(value)) continue;
        ++kept;
        sink(value, static_cast<uint32_t>(first_pos + i));
    }
    return kept;
}

// The windows that `mode` keeps from one scanner (contiguous or spaced).
template <typename Sink>
int64_t for_each_kept_window(const std::string& seq, uint32_t offset, int k, int gap, int mode, bool spaced,
                             Sink sink) {
    auto all = [](uint64_t) { return true; };
    auto sampled = [](uint64_t c) { return is_sampled(c); };
    if (!spaced) {
        auto same = [](uint64_t c) { return c; };
        if (mode == INDEX_ALL_KMERS) return for_each_window(seq, offset, k, same, all, sink);
        return for_each_window(seq, offset, k, same, sampled, sink);
    }
    const spaced_masks_t masks = spaced_masks(k, gap);
    auto spaced_of = [&masks](uint64_t c) { return spaced_code(masks, c); };
    if (mode == INDEX_ALL_SPACED) return for_each_window(seq, offset, k + gap, spaced_of, all, sink);
    return for_each_window(seq, offset, k + gap, spaced_of, sampled, sink);
}
