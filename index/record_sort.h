#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/window_scanners.h"

// Records are sorted by code, then position, in place: a most-significant-digit
// radix sort, so that the list needs no second buffer. The first digit is the
// top bits of the code (the bucket); the index command places each record in
// its bucket while scanning, which leaves only sorts within small buckets.
struct record_buckets {
    int shift = 0;                 // a code's bucket is code >> shift
    std::vector<uint64_t> counts;  // records per bucket
};

// Buckets for codes below 2^code_bits.
record_buckets make_record_buckets(int code_bits);
inline size_t bucket_of(const record_buckets& buckets, uint64_t code) {
    return static_cast<size_t>(code >> buckets.shift);
}
// Sorts records already laid out bucket after bucket with these counts.
void sort_bucketed_records(std::vector<twoint3_hash>& records, const record_buckets& buckets);
// Sorts any records.
void sort_records(std::vector<twoint3_hash>& records);
