#pragma once
// A small genome and k-mer index held in memory as the loader leaves them, and
// a worker with one read prepared, for the tests of the alignment stages.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aligner/gapped_stage.h"
#include "aligner/read_kmers.h"
#include "aligner/read_preparation.h"
#include "aligner/read_road.h"
#include "aligner/seed_scan.h"
#include "aligner/single_indel_stage.h"
#include "aligner/ungapped_stage.h"
#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "common/string_utils.h"
#include "index/record_sort.h"
#include "index/window_scanners.h"
#include "kernels/kernel_types.h"

namespace stage_fixture {

struct run_t {
    ferro_params_t p;
    std::unique_ptr<uint8_t[]> table{gen_mm_table()};
    run_t() {
        p.mm_table = table.get();
        p.num_strings = make_num_strings(p.num_strings_count);
        p.min_read_len = 0;
    }
    ~run_t() { p.mm_table = nullptr; }
};

// The genome of these sequences, in this order (the concatenation the index holds).
inline void set_genome(ferro_params_t& p, const std::vector<std::pair<std::string, std::string>>& seqs) {
    std::string all;
    p.sequences.clear();
    p.seq_starts.clear();
    p.seq_names.clear();
    for (const auto& s : seqs) {
        seq_entry_t e;
        e.name = s.first;
        e.start = static_cast<int64_t>(all.size()) + 1;
        e.end = e.start + static_cast<int64_t>(s.second.size()) - 1;
        p.sequences.push_back(e);
        p.seq_starts[e.name] = e.start;
        p.seq_names[e.start] = e.name;
        all += s.second;
    }
    MT_random rng;
    p.genome = bit_DNA_t(all, rng, p.mm_table);
    p.genome_len = static_cast<int64_t>(all.size());
}

// Bucket shift and key mask as the loader derives them.
inline void set_index_params(ferro_params_t& p, int mode, int span, int bucket_bits) {
    p.index_mode = mode;
    p.kmer_span = span;
    p.seed_gap = mode >= INDEX_SPACED_SAMPLED ? SPACED_SEED_GAP : 0;
    p.bucket_bits = bucket_bits;
    p.num_buckets = 1 << bucket_bits;
    int shift = mode <= INDEX_SAMPLED ? 2 * span - bucket_bits : 2 * (span - p.seed_gap) + 2 - bucket_bits;
    p.bucket_shift = shift < 0 ? 0 : shift;
    p.key_mask = p.bucket_shift == 0 ? 0 : (uint64_t(1) << p.bucket_shift) - 1;
}

// Records and bucket table of records sorted by code and position.
inline void set_records(ferro_params_t& p, const std::vector<twoint3_hash>& sorted) {
    bucket_table_t& t = p.bucket_table;
    const size_t words = (static_cast<size_t>(p.num_buckets) + 63) / 64;
    t.occupied.assign(words, 0);
    t.rank.assign(words, 0);
    t.first.clear();
    p.index_records.clear();
    int64_t current = -1;
    for (const twoint3_hash& r : sorted) {
        const uint32_t b = static_cast<uint32_t>(r.code >> p.bucket_shift);
        if (b != current) {
            t.occupied[b >> 6] |= uint64_t(1) << (b & 63);
            t.first.push_back(static_cast<uint32_t>(p.index_records.size()));
            current = b;
        }
        p.index_records.push_back({static_cast<uint32_t>(r.code & p.key_mask), r.pos});
    }
    t.first.push_back(static_cast<uint32_t>(p.index_records.size()));
    uint32_t before = 0;
    for (size_t i = 0; i < words; ++i) {
        t.rank[i] = before;
        before += static_cast<uint32_t>(__builtin_popcountll(t.occupied[i]));
    }
}

// The index of the genome's sequences, as `index` would build it.
inline void build_index(ferro_params_t& p, int mode, int span, int bucket_bits = 20) {
    set_index_params(p, mode, span, bucket_bits);
    std::vector<twoint3_hash> records;
    std::string all;
    for (uint64_t i = 0; i < p.genome.length(); ++i) all += BASE_LETTERS[p.genome.base(i)];
    const int k = span - p.seed_gap;
    for (const seq_entry_t& e : p.sequences) {
        const std::string seq = all.substr(static_cast<size_t>(e.start - 1), static_cast<size_t>(e.end - e.start + 1));
        const uint32_t offset = static_cast<uint32_t>(e.start - 1);
        if (mode <= INDEX_SAMPLED || mode == INDEX_BOTH_SAMPLED) normal_index(seq, offset, &records, k, mode, true);
        if (mode >= INDEX_SPACED_SAMPLED) spaced_index(seq, offset, &records, k, p.seed_gap, mode, true);
    }
    sort_records(records);
    set_records(p, records);
}

// Mismatch and gap limits of mate m as the worker's limits would hold them.
inline void set_limits(pen_tester& pen, int m, int len, int max_mm, int gap_open) {
    pen.read_len[m] = len;
    pen.max_mm[m] = max_mm;
    pen.max_gap_open[m] = gap_open;
    pen.max_ungapped_pen[m] = (pen.nw_mat + pen.nw_sub) * max_mm;
    pen.max_gapped_pen[m] = pen.max_ungapped_pen[m] + (pen.nw_ext + pen.nw_mat) * pen.max_ext + pen.nw_gap * gap_open;
    pen.best_pen[m] = pen.max_gapped_pen[m];
}

// Mate m of the worker holds `read` (strand 0) and its reverse complement, packed.
inline void set_read(worker_t& w, const ferro_params_t& p, int m, const std::string& read) {
    fast_t& r0 = w.mate_reads[m][0];
    fast_t& r1 = w.mate_reads[m][1];
    r0.name = r1.name = "r";
    r0.seq = read;
    r1.seq = read;
    compleseq(r1.seq);
    r0.qual = r1.qual = "*";
    r0.is_fastq = r1.is_fastq = false;
    w.mate_len[m] = static_cast<int>(read.size());
    for (int s = 0; s < 2; ++s) {
        w.mate_bits[m][s] = bit_DNA_t(w.mate_reads[m][s].seq, w.rng, p.mm_table);
        w.kmer_lists[s].clear();
        w.seen[s].clear();
        w.diag_list[s].clear();
    }
    w.mate_skipped[m] = w.mate_found[m] = w.mate_tried[m] = false;
    w.mate_store[m].clear();
}

// A worker on the heap (its tables are large) whose kernel workspaces are freed with it.
struct worker_box {
    std::unique_ptr<worker_t> w = std::make_unique<worker_t>();
    ~worker_box() {
        for (vector_sw& v : w->vsw) v.clear();
    }
    worker_t& operator*() { return *w; }
    worker_t* operator->() { return w.get(); }
};

// Random text of ACGT.
inline std::string random_dna(MT_random& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += BASE_LETTERS[rng.random_base()];
    return s;
}

inline std::string reverse_complement(std::string s) {
    compleseq(s);
    return s;
}

}  // namespace stage_fixture
