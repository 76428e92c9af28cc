#pragma once
#include <cstdint>
#include <vector>

#include "common/command.h"
#include "common/mt_random.h"

// A reproducible uniform sample of reads (or pairs) from FASTA/FASTQ files.
int sample_reads(command_args args);

// Reservoir sampling over record numbers, one record at a time.
struct read_sample_t {
    int64_t k = 0;                  // sample size
    int64_t seen = 0;               // records offered so far
    std::vector<int64_t> selection; // at most k record numbers, from 1
};

// Offers the next record (number seen + 1) to the sample, drawing from rng.
inline void offer_record(read_sample_t& s, MT_random& rng) {
    const int64_t c = ++s.seen;
    if (c <= s.k) {
        s.selection.push_back(c);
        return;
    }
    const double u1 = rng.uniform_real();
    if (u1 > static_cast<double>(s.k) / static_cast<double>(c)) return;
    // u1 can be exactly 0, which a sample of 0 would otherwise accept into a slot it lacks.
    if (s.k == 0) return;
    const uint64_t slot = s.k == 1 ? 0 : rng.uniform_index(static_cast<uint64_t>(s.k));
    s.selection[slot] = c;
}
