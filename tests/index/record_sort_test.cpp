/*
 * Checks two in-place record sorts against std::sort on the same data. One takes records in any
 * order; the other takes records already grouped by bucket, together with the count of each
 * bucket. The inputs vary the width of the codes, the number of equal codes and the spread of the
 * positions that break ties.
 */
#include "index/record_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/mt_random.h"

namespace {

// Takes the records by value, so the caller's vector stays as it was and both sorts start from the
// same order.
void expect_sorted_like_std(std::vector<twoint3_hash> records) {
    std::vector<twoint3_hash> expect = records;
    std::sort(expect.begin(), expect.end());
    sort_records(records);
    ASSERT_EQ(records, expect);
}

}  // namespace

TEST(RecordSort, MatchesAFullSortOnMixedInputs) {
    MT_random rng;
    expect_sorted_like_std({});
    expect_sorted_like_std({{5, 1}});
    expect_sorted_like_std({{7, 9}, {7, 3}});
    for (size_t n : {47, 48, 49, 1000, 200000}) {
        std::vector<twoint3_hash> wide, narrow, repeats;
        // The shift by 20 leaves codes below 2^44, and odd i sets bit 44 itself, so narrow codes
        // reach 45 bits.
        for (size_t i = 0; i < n; ++i) {
            uint32_t pos = static_cast<uint32_t>(rng.genrand64_int64());
            wide.push_back({rng.genrand64_int64(), pos});
            // Codes of 44 bits with the marker of spaced codes on half of them.
            narrow.push_back({(rng.genrand64_int64() >> 20) | (i % 2 ? uint64_t(1) << 44 : 0), pos});
            // Few distinct codes: long groups that the positions must order.
            repeats.push_back({rng.uniform_index(5), static_cast<uint32_t>(rng.uniform_index(1u << 20)) + 1});
        }
        expect_sorted_like_std(wide);
        expect_sorted_like_std(narrow);
        expect_sorted_like_std(repeats);
    }
}

TEST(RecordSort, PositionsAboveTheLowBytesAndEqualCodes) {
    std::vector<twoint3_hash> records;
    // A step of 65537 changes both the low and the high 16 bits of the position. The last one is
    // 4294967294 - 4999 * 65537 = 3967347831, so nothing wraps and the group arrives in descending
    // order.
    for (uint32_t i = 0; i < 5000; ++i) records.push_back({42, 4294967294u - i * 65537u});
    for (uint32_t i = 0; i < 5000; ++i) records.push_back({0, i * 7919u + 1});
    expect_sorted_like_std(records);
}

TEST(RecordSort, BucketedRecordsInAnyOrderWithinTheirBuckets) {
    MT_random rng;
    // Codes of 30 bits; records laid out bucket by bucket, positions falling
    // within runs of one code, and one bucket beyond the scratch buffer's size.
    record_buckets buckets = make_record_buckets(30);
    std::vector<std::vector<twoint3_hash>> by_bucket(buckets.counts.size());
    for (uint32_t i = 0; i < 200000; ++i) {
        uint64_t code = rng.uniform_index(1u << 30);
        by_bucket[bucket_of(buckets, code)].push_back({code, 3000000 - i});
        // The second record of a code has the smaller position but comes later, so the sort must
        // swap the pair.
        if (i % 3 == 0) by_bucket[bucket_of(buckets, code)].push_back({code, 2000000 - i});
    }
    // Three codes at the bottom of bucket 7 share over a million records with falling positions.
    for (uint32_t i = 0; i < (1u << 20) + 100; ++i)
        by_bucket[7].push_back({(uint64_t(7) << buckets.shift) + rng.uniform_index(3), 4000000000u - i});
    std::vector<twoint3_hash> records;
    for (size_t b = 0; b < by_bucket.size(); ++b) {
        // The counts must match the layout built here, as they tell the sort where each bucket
        // ends.
        buckets.counts[b] = by_bucket[b].size();
        records.insert(records.end(), by_bucket[b].begin(), by_bucket[b].end());
    }
    std::vector<twoint3_hash> expect = records;
    std::sort(expect.begin(), expect.end());
    sort_bucketed_records(records, buckets);
    EXPECT_TRUE(records == expect);
}
