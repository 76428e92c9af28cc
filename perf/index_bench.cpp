// Record sort against std::sort, and the window scanners, on the records of a
// generated 40 Mbp genome (mode 1 or 3, k = 22).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/bases.h"
#include "common/mt_random.h"
#include "index/kmer_code.h"
#include "index/record_sort.h"
#include "index/window_scanners.h"

namespace {

// Built on the first call and kept in a static local, so the benchmarks of one run share one text
// and its cost falls in their set-up, outside the timed loops.
const std::string& genome_text() {
    static const std::string text = [] {
        MT_random rng;
        std::string s;
        const size_t n = 40u << 20;
        s.reserve(n);
        while (s.size() < n) {
            // The size test comes first, so the start index drawn below has at least 995,000
            // positions to choose from. A turn adds one base, or 5000 with chance 0.0001, about
            // 0.5 on average, so roughly a third of the text ends up as copies.
            if (s.size() > 1000000 && rng.uniform_real() < 0.0001) {
                // An earlier stretch again: repeated codes.
                size_t from = rng.uniform_index(s.size() - 5000);
                s.append(s, from, 5000);
            } else {
                // One base per turn; a copy on the last turn can carry the text up to 4999 bases
                // past n.
                s += BASE_LETTERS[rng.uniform_index(4)];
            }
        }
        return s;
    }();
    return text;
}

// Scans twice: the first pass, with a null vector, only counts, so the second can append its
// records without the vector growing. Mode 3 puts the records of both scanners into the same
// vector, normal ones first.
std::vector<twoint3_hash> scanned_records(int mode) {
    std::vector<twoint3_hash> records;
    const std::string& g = genome_text();
    records.reserve(static_cast<size_t>(normal_index(g, 0, nullptr, 22, mode, false) +
                                        (mode == 3 ? spaced_index(g, 0, nullptr, 22, 4, mode, false) : 0)));
    normal_index(g, 0, &records, 22, mode, true);
    if (mode == 3) spaced_index(g, 0, &records, 22, 4, mode, true);
    return records;
}

template <bool Radix>
void BM_sort(benchmark::State& state) {
    const std::vector<twoint3_hash> input = scanned_records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The sort works in place, so each iteration needs a fresh unsorted copy, made while the
        // clock is stopped.
        state.PauseTiming();
        std::vector<twoint3_hash> records = input;
        state.ResumeTiming();
        if (Radix) sort_records(records);
        else std::sort(records.begin(), records.end());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// The index command's way: records placed in their buckets while scanning
// (not timed here), then sorted bucket by bucket.
void BM_bucketed_sort(benchmark::State& state) {
    int mode = static_cast<int>(state.range(0));
    const std::vector<twoint3_hash> input = scanned_records(mode);
    record_buckets buckets = make_record_buckets(mode >= 2 ? 45 : 44);
    // Bucket sizes are counted once; they hold for each iteration because the input does not
    // change.
    for (const twoint3_hash& r : input) ++buckets.counts[bucket_of(buckets, r.code)];
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<twoint3_hash> records(input.size());
        std::vector<uint64_t> heads(buckets.counts.size());
        // Running sums turn sizes into start positions: counts 3, 0, 5 give heads 0, 3, 3.
        for (size_t b = 1; b < heads.size(); ++b) heads[b] = heads[b - 1] + buckets.counts[b - 1];
        // Each write moves its bucket's head on by one, so records of a bucket keep their scan
        // order and fill exactly the range that its count reserved.
        for (const twoint3_hash& r : input) records[heads[bucket_of(buckets, r.code)]++] = r;
        state.ResumeTiming();
        sort_bucketed_records(records, buckets);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// What the storing pass adds for that: each record written to its bucket's head.
void BM_place_in_buckets(benchmark::State& state) {
    int mode = static_cast<int>(state.range(0));
    const std::vector<twoint3_hash> input = scanned_records(mode);
    record_buckets buckets = make_record_buckets(mode >= 2 ? 45 : 44);
    for (const twoint3_hash& r : input) ++buckets.counts[bucket_of(buckets, r.code)];
    std::vector<twoint3_hash> records(input.size());
    for (auto _ : state) {
        // The placing loop uses up the heads, so they are rebuilt each time; this small cost is
        // part of the measured time, while the record vector is allocated once outside it.
        std::vector<uint64_t> heads(buckets.counts.size());
        for (size_t b = 1; b < heads.size(); ++b) heads[b] = heads[b - 1] + buckets.counts[b - 1];
        for (const twoint3_hash& r : input) records[heads[bucket_of(buckets, r.code)]++] = r;
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_scan(benchmark::State& state) {
    const std::string& g = genome_text();
    int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A null vector makes this a count without storing. Mode 2 times the spaced scanner alone,
        // the other modes the normal one.
        int64_t kept = mode == 2 ? spaced_index(g, 0, nullptr, 22, 4, mode, false)
                                 : normal_index(g, 0, nullptr, 22, mode, false);
        benchmark::DoNotOptimize(kept);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.size()));
}

}  // namespace

// The fixed iteration count also keeps the library from calling the function again with larger
// counts, which would repeat the costly scan in its set-up.
BENCHMARK(BM_sort<true>)->Name("radix_sort_records")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sort<false>)->Name("std_sort_records")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_bucketed_sort)->Name("bucketed_sort_records")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_place_in_buckets)->Name("place_in_buckets")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_scan)->Name("count_windows")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
