#include "index/record_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Bits of the bucket digit: buckets of a whole genome's records then fit the
// core's cache, and so do the write heads of the placement.
constexpr int BUCKET_BITS = 12;
constexpr int DIGIT_BITS = 8;
// Below this many records a range is finished by insertion sort.
constexpr size_t SMALL_RANGE = 64;
// Buckets up to this size are sorted through a scratch buffer; larger ones
// (long runs of one code, say) in place, so the buffer stays small.
constexpr size_t SCRATCH_LIMIT = size_t(1) << 20;

// One digit of the key (code, then position), most significant first.
struct digit_t {
    bool on_code;
    int shift;
    unsigned mask;
};

inline unsigned digit_of(const twoint3_hash& r, const digit_t& d) {
    uint64_t part = d.on_code ? r.code : r.pos;
    return static_cast<unsigned>(part >> d.shift) & d.mask;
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

// Moves every record to its bucket in place (American flag sort), given the
// bucket sizes; `next` and `end` are scratch of the same size.
template <typename Count>
void permute(twoint3_hash* first, const digit_t& d, const Count* count, size_t* next, size_t* end, size_t buckets) {
    size_t at = 0;
    for (size_t b = 0; b < buckets; ++b) {
        next[b] = at;
        at += static_cast<size_t>(count[b]);
        end[b] = at;
    }
    for (size_t b = 0; b < buckets; ++b) {
        while (next[b] < end[b]) {
            twoint3_hash v = first[next[b]];
            unsigned t = digit_of(v, d);
            while (t != b) {
                std::swap(v, first[next[t]++]);
                t = digit_of(v, d);
            }
            first[next[b]++] = v;
        }
    }
}

void radix_sort(twoint3_hash* first, twoint3_hash* last, const std::vector<digit_t>& digits, size_t level) {
    while (true) {
        size_t n = static_cast<size_t>(last - first);
        if (n < SMALL_RANGE) {
            insertion_sort(first, last);
            return;
        }
        if (level >= digits.size()) return;  // all keys equal
        const digit_t& d = digits[level];
        size_t count[1u << DIGIT_BITS] = {};
        for (twoint3_hash* p = first; p < last; ++p) ++count[digit_of(*p, d)];
        if (count[digit_of(*first, d)] == n) {  // nothing to move at this digit
            ++level;
            continue;
        }
        size_t next[1u << DIGIT_BITS], end[1u << DIGIT_BITS];
        permute(first, d, count, next, end, d.mask + 1);
        size_t begin = 0;
        for (unsigned b = 0; b <= d.mask; ++b) {
            if (count[b] > 1) radix_sort(first + begin, first + begin + count[b], digits, level + 1);
            begin += count[b];
        }
        return;
    }
}

// Stable least-significant-digit radix sort by the low `bits` bits of the code
// (bytes; a byte that all records share is skipped).
void sort_by_low_code_bits(twoint3_hash* first, size_t n, int bits, twoint3_hash* scratch) {
    const int passes = (bits + DIGIT_BITS - 1) / DIGIT_BITS;
    size_t hist[64 / DIGIT_BITS][1u << DIGIT_BITS];
    for (int p = 0; p < passes; ++p) std::fill(hist[p], hist[p] + (1u << DIGIT_BITS), size_t(0));
    for (size_t i = 0; i < n; ++i) {
        uint64_t c = first[i].code;
        for (int p = 0; p < passes; ++p) ++hist[p][(c >> (DIGIT_BITS * p)) & ((1u << DIGIT_BITS) - 1)];
    }
    twoint3_hash* src = first;
    twoint3_hash* dst = scratch;
    for (int p = 0; p < passes; ++p) {
        const int shift = DIGIT_BITS * p;
        const unsigned mask = (1u << DIGIT_BITS) - 1;
        size_t* h = hist[p];
        if (h[(src[0].code >> shift) & mask] == n) continue;
        size_t sum = 0;
        for (unsigned b = 0; b <= mask; ++b) {
            size_t t = h[b];
            h[b] = sum;
            sum += t;
        }
        for (size_t i = 0; i < n; ++i) dst[h[(src[i].code >> shift) & mask]++] = src[i];
        std::swap(src, dst);
    }
    if (src != first) std::memcpy(static_cast<void*>(first), src, n * sizeof(twoint3_hash));
}

// Orders the positions of every run of equal codes. Records stored while
// scanning come mostly in ascending position already, so this is mostly a check.
void order_positions(twoint3_hash* first, size_t n) {
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        bool ascending = true;
        while (j < n && first[j].code == first[i].code) {
            if (first[j].pos < first[j - 1].pos) ascending = false;
            ++j;
        }
        if (!ascending) {
            if (j - i < SMALL_RANGE) insertion_sort(first + i, first + j);
            else std::sort(first + i, first + j);
        }
        i = j;
    }
}

int bits_needed(uint64_t max_value) {
    int bits = 0;
    while (max_value != 0) {
        ++bits;
        max_value >>= 1;
    }
    return bits;
}

// Byte digits of the low `bits` bits of one key part, most significant first.
void add_digits(std::vector<digit_t>& digits, bool on_code, int bits) {
    while (bits > 0) {
        int w = bits < DIGIT_BITS ? bits : DIGIT_BITS;
        bits -= w;
        digits.push_back({on_code, bits, (1u << w) - 1});
    }
}

}  // namespace

record_buckets make_record_buckets(int code_bits) {
    record_buckets buckets;
    int top = code_bits < BUCKET_BITS ? code_bits : BUCKET_BITS;
    buckets.shift = code_bits - top;
    buckets.counts.assign(size_t(1) << top, 0);
    return buckets;
}

void sort_bucketed_records(std::vector<twoint3_hash>& records, const record_buckets& buckets) {
    uint64_t largest = 0;
    for (uint64_t count : buckets.counts) largest = std::max(largest, count);
    std::vector<twoint3_hash> scratch(static_cast<size_t>(std::min<uint64_t>(largest, SCRATCH_LIMIT)));
    // In place, for the buckets too large for the scratch buffer: the code bits
    // below the bucket digit, then the position.
    std::vector<digit_t> digits;
    add_digits(digits, true, buckets.shift);
    add_digits(digits, false, 32);
    twoint3_hash* at = records.data();
    for (uint64_t count : buckets.counts) {
        size_t n = static_cast<size_t>(count);
        if (n > SCRATCH_LIMIT) {
            radix_sort(at, at + n, digits, 0);
        } else if (n > 1) {
            sort_by_low_code_bits(at, n, buckets.shift, scratch.data());
            order_positions(at, n);
        }
        at += n;
    }
}

void sort_records(std::vector<twoint3_hash>& records) {
    if (records.size() < 2) return;
    uint64_t max_code = 0;
    for (const twoint3_hash& r : records)
        if (r.code > max_code) max_code = r.code;
    record_buckets buckets = make_record_buckets(bits_needed(max_code));
    for (const twoint3_hash& r : records) ++buckets.counts[bucket_of(buckets, r.code)];
    // Into the buckets in two in-place passes, the high byte of the bucket
    // digit first: few write heads at a time move records faster than many.
    const int bucket_bits = bits_needed(buckets.counts.size() - 1);
    const int low_bits = bucket_bits > DIGIT_BITS ? bucket_bits - DIGIT_BITS : 0;
    const size_t high_n = buckets.counts.size() >> low_bits, low_n = size_t(1) << low_bits;
    std::vector<size_t> count(high_n, 0), next(std::max(high_n, low_n)), end(std::max(high_n, low_n));
    for (size_t b = 0; b < buckets.counts.size(); ++b) count[b >> low_bits] += buckets.counts[b];
    digit_t high = {true, buckets.shift + low_bits, static_cast<unsigned>(high_n - 1)};
    permute(records.data(), high, count.data(), next.data(), end.data(), high_n);
    if (low_bits > 0) {
        digit_t low = {true, buckets.shift, static_cast<unsigned>(low_n - 1)};
        twoint3_hash* at = records.data();
        for (size_t h = 0; h < high_n; ++h) {
            const uint64_t* sub = buckets.counts.data() + h * low_n;
            if (count[h] > 1) permute(at, low, sub, next.data(), end.data(), low_n);
            at += count[h];
        }
    }
    sort_bucketed_records(records, buckets);
}
