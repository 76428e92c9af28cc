#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "aligner/mismatch_limits.h"
#include "common/output_file.h"
#include "common/packed_dna.h"
#include "common/read_file.h"

// A loaded k-mer record: the code's low bits below its bucket, and the 1-based
// genome position (0 marks a k-mer the index holds as a repeat).
struct twoint3_search {
    uint32_t key = 0;
    uint32_t pos = 0;
};

// Bucket number -> the records of the codes in that bucket. Records of a bucket
// are contiguous and in ascending key order, so only the first record of each
// non-empty bucket is kept, behind a bitmap of non-empty buckets with a rank per
// 64-bucket word (a few MiB instead of a 2^26-entry table of pairs).
struct bucket_table_t {
    std::vector<uint64_t> occupied;  // bit b: bucket b has records
    std::vector<uint32_t> rank;      // occupied buckets before word i
    std::vector<uint32_t> first;     // 0-based first record of each occupied bucket, then the record count

    // 0-based records [lo, hi) of bucket b; false (lo = hi = 0) for an empty bucket.
    bool range(uint32_t b, uint64_t& lo, uint64_t& hi) const {
        const uint64_t word = occupied[b >> 6];
        const uint64_t bit = uint64_t(1) << (b & 63);
        if (!(word & bit)) {
            lo = hi = 0;
            return false;
        }
        const uint32_t r = rank[b >> 6] + static_cast<uint32_t>(__builtin_popcountll(word & (bit - 1)));
        lo = first[r];
        hi = first[r + 1];
        return true;
    }
};

// One sequence of the genome: 1-based first and last positions in the concatenation.
struct seq_entry_t {
    int64_t start = 0;
    int64_t end = 0;
    std::string name;
};

struct batch_reader_t;

// The run-parameter record of `align`, set up by the main thread before the
// workers start. While they run, a worker (or the reader thread that reads
// batches ahead for them) changes only what a mutex guards: the readers and
// read_error under input_mutex, sam_out, the hybrid output files and
// write_error under output_mutex, nw_sw_count under count_mutex.
struct ferro_params_t {
    int max_occ = 10000;
    int kmer_budget = 250;
    int kmer_budget_nw = 250;
    int max_occ_nw = 1000;
    int sw_mat = 5;
    int sw_sub = 15;
    int sw_gap = 40;
    int sw_ext = 2;
    std::unique_ptr<pen_tester> pen;
    int end_pen_len = 5;
    int barcode_len = 0;
    int look_ahead = 2;
    int kmer_pen = 1;
    int kmer_pen_div = 1;
    int look_ahead_nw = 2;  // accepted and stored; no stage reads it
    int kmer_pen_nw = 1;    // accepted and stored; no stage reads it
    int index_mode = 0;
    int num_threads = 1;
    int max_hits = 10;
    bool hybrid = false;
    FILE* sam_out = stdout;  // the SAM header and every batch of records
    std::unique_ptr<output_file_t> hybrid_out1;
    std::unique_ptr<output_file_t> hybrid_out2;
    int hybrid_mapq = 30;
    int hybrid_gap = 2;
    int min_read_len = 50;
    int max_template = 550;
    int avg_template = 250;
    int pair_prior = 80;
    int min_unclipped_pct = 50;
    bool ungapped = false;
    bool no_sw_pairing = false;
    bool phase_seq_trim = false;
    std::unique_ptr<fast> readers[2];
    std::string read_files[2];
    bool paired = false;
    int num_read_files = 0;
    bit_DNA_t genome;
    std::map<std::string, int64_t> seq_starts;
    int64_t genome_len = 0;
    std::map<int64_t, std::string> seq_names;
    std::vector<seq_entry_t> sequences;  // seq_names in start order, with each sequence's last position
    std::vector<twoint3_search> index_records;
    int kmer_span = 0;
    int seed_gap = 0;
    bool has_rg = false, has_pu = false, has_pl = false, has_lb = false, has_sm = false, has_cn = false,
         has_ds = false;
    std::string rg, pu, pl, lb, sm, cn, ds;
    bool pg_tag = false;
    bool cigar14 = false;
    int bucket_bits = 0;
    int num_buckets = 0;
    int bucket_shift = 0;
    uint64_t key_mask = 0;
    int batch_size = 5000;
    bucket_table_t bucket_table;
    uint8_t* mm_table = nullptr;  // owned; freed by the driver
    std::vector<std::string> num_strings;
    int num_strings_count = 9500;
    bool trim = false;
    int trim_qual = 0;
    int qual_format = 0;  // 0 sanger, 1 ill_13, 2 ill_15, 3 solexa
    int64_t nw_sw_count = 0;
    std::mutex input_mutex;
    std::mutex output_mutex;
    std::mutex count_mutex;
    // Where the workers take their batches when reading runs on a thread of
    // its own (the driver's); null: each worker reads under input_mutex.
    batch_reader_t* batches = nullptr;

    // Set by the workers under the mutex that guards what they report: a read
    // file ended in an error (damaged gzip, malformed record), or an output write failed.
    bool read_error = false;
    bool write_error = false;
};

// The sequence that holds 1-based genome position pos (the last one starting at or before it).
inline const seq_entry_t& sequence_at(const ferro_params_t& p, uint64_t pos) {
    size_t lo = 0, hi = p.sequences.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (static_cast<uint64_t>(p.sequences[mid].start) <= pos) lo = mid;
        else hi = mid;
    }
    return p.sequences[lo];
}

// Whether the len genome bases from 1-based start lie inside the genome and in
// one of its sequences (the genome is one concatenation; a placement across a
// sequence boundary is none).
inline bool inside_one_sequence(const ferro_params_t& p, int64_t start, int64_t len) {
    if (start < 1 || len < 1 || start + len - 1 > static_cast<int64_t>(p.genome.length())) return false;
    if (p.sequences.empty()) return true;
    const seq_entry_t& s = sequence_at(p, static_cast<uint64_t>(start));
    return start >= s.start && start + len - 1 <= s.end;
}
