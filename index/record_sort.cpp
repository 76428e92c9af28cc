#include "index/record_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Below this many records a bucket is finished by insertion sort.
constexpr size_t SMALL_BUCKET = 48;

// The sort key is the code followed by the position, read one byte at a time
// from the most significant used byte of the code down to the lowest byte of
// the position. Levels below `code_levels` are code bytes.
struct key_bytes {
    int code_levels;
    int levels;
};

inline unsigned digit_at(const twoint3_hash& r, int level, const key_bytes& key) {
    if (level < key.code_levels) return static_cast<unsigned>(r.code >> (8 * (key.code_levels - 1 - level))) & 255u;
    return static_cast<unsigned>(r.pos >> (8 * (key.levels - 1 - level))) & 255u;
}

void insertion_sort(twoint3_hash* first, twoint3_hash* last) {
    for (twoint3_hash* i = first + 1; i < last; ++i) {
        twoint3_hash v = *i;
        twoint3_hash* j = i;
        while (j > first && v < *(j - 1)) {
            *j = *(j - 1);
            --j;
        }
        *j = v;
    }
}

void radix_sort(twoint3_hash* first, twoint3_hash* last, int level, const key_bytes& key) {
    while (true) {
        size_t n = static_cast<size_t>(last - first);
        if (n < SMALL_BUCKET) {
            insertion_sort(first, last);
            return;
        }
        if (level >= key.levels) return;  // all keys equal
        size_t count[256] = {};
        for (twoint3_hash* p = first; p < last; ++p) ++count[digit_at(*p, level, key)];
        // One bucket holding everything: nothing to move at this byte.
        unsigned only = digit_at(*first, level, key);
        if (count[only] == n) {
            ++level;
            continue;
        }
        size_t next[256], end[256];
        size_t at = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        // Cycle each record to its bucket in place.
        for (int b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                twoint3_hash v = first[next[b]];
                unsigned d = digit_at(v, level, key);
                while (d != static_cast<unsigned>(b)) {
                    std::swap(v, first[next[d]++]);
                    d = digit_at(v, level, key);
                }
                first[next[b]++] = v;
            }
        }
        size_t begin = 0;
        for (int b = 0; b < 256; ++b) {
            if (count[b] > 1) radix_sort(first + begin, first + begin + count[b], level + 1, key);
            begin += count[b];
        }
        return;
    }
}

int bytes_needed(uint64_t max_value) {
    int bytes = 0;
    while (max_value != 0) {
        ++bytes;
        max_value >>= 8;
    }
    return bytes;
}

}  // namespace

void sort_records(std::vector<twoint3_hash>& records) {
    if (records.size() < 2) return;
    uint64_t max_code = 0;
    uint32_t max_pos = 0;
    for (const twoint3_hash& r : records) {
        if (r.code > max_code) max_code = r.code;
        if (r.pos > max_pos) max_pos = r.pos;
    }
    key_bytes key;
    key.code_levels = bytes_needed(max_code);
    // Zero high bytes of both parts are skipped.
    key.levels = key.code_levels + bytes_needed(max_pos);
    radix_sort(records.data(), records.data() + records.size(), 0, key);
}
