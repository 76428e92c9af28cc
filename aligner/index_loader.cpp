/*
 * Reads the index file as one forward stream and fills the run record with the genome, the
 * sequence list, the k-mer records and the bucket table that locates them. open_index prepares the
 * reader, then load_index runs load_steps and turns an allocation failure into a status. The parts
 * must be read in the order they are stored, and later steps use fields set by earlier ones, such
 * as the genome length and the bucket split. The SAM header goes out as soon as the sequences are
 * known, before the k-mer part is read. Failures travel upwards as nonzero status codes.
 */
#include "aligner/index_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <utility>

#include "aligner/align_status.h"
#include "aligner/run_params.h"
#include "common/constants.h"
#include "common/string_utils.h"
#include "common/timer.h"
#include "index/index_file.h"

namespace {

// A span of 11 ends the load with ALIGN_USAGE, 12 passes.
constexpr int MIN_KMER_SPAN = 12;
// Bucket numbers are int-sized in the run record.
constexpr int MAX_BUCKET_BITS = 30;

// Hands its argument back unchanged, so that a caller can print the advice and return the status
// in one expression.
int rebuild_advice(int status) {
    std::cerr << "Please check that index file is correct or re-build it\n";
    return status;
}

int damaged(const char* what) {
    std::cerr << "ERROR: Index file is damaged: " << what << "\n";
    return rebuild_advice(ALIGN_FAILED);
}

// The message of a failed read of one part of the file; ALIGN_OK when it was read.
int report(index_check check, const char* part) {
    switch (check) {
    case index_check::ok:
        return ALIGN_OK;
    case index_check::truncated:
        std::cerr << "ERROR: Index file ends early or cannot be decompressed (" << part << ")\n";
        return rebuild_advice(ALIGN_FAILED);
    case index_check::damaged:
        return damaged(part);
    default:
        return damaged("header");
    }
}

// Only the preamble's own outcomes get a message here; the rest, success included, go through
// report. A wrong format or version returns without the advice to re-build.
int read_header(index_reader& in, index_header_t& h) {
    const index_check check = read_index_preamble(in, h);
    switch (check) {
    case index_check::wrong_format:
        std::cerr << "Hash file is of the wrong format\n";
        return ALIGN_FAILED;
    case index_check::wrong_version:
        std::cerr << "Hash file is of the wrong version\n";
        return ALIGN_FAILED;
    case index_check::wrong_param_count:
        std::cerr << "Incorrect number of parameters in index: " << h.param_count << "\n";
        return rebuild_advice(ALIGN_FAILED);
    default:
        return report(check, "header");
    }
}

// Both maps and the sequence list from the entries in file (name) order.
int build_dictionary(ferro_params_t& p, const std::vector<std::pair<std::string, int64_t>>& entries) {
    // The first map goes from name to start, the second from start to name; walking the second
    // gives the sequences in genome order, whatever order their names have.
    for (const auto& e : entries) p.seq_starts.emplace(e.first, e.second);
    for (const auto& s : p.seq_starts) p.seq_names.emplace(s.second, s.first);
    // Every genome position must belong to a sequence.
    if (p.genome_len > 0 && p.seq_names.count(1) == 0) return damaged("no sequence starts at position 1");
    p.sequences.reserve(p.seq_names.size());
    for (auto it = p.seq_names.begin(); it != p.seq_names.end(); ++it) {
        auto next = std::next(it);
        seq_entry_t s;
        s.start = it->first;
        // Ends are inclusive. With starts 1 and 101 and a genome length of 250, the sequences span
        // 1 to 100 and 101 to 250.
        s.end = next == p.seq_names.end() ? p.genome_len : next->first - 1;
        s.name = it->second;
        p.sequences.push_back(std::move(s));
    }
    return ALIGN_OK;
}

// Splits a k-mer code into a bucket number (high bits) and a key (low bits). In mode 0 with span
// 16 and 24 bucket bits, a code has 32 bits, the shift is 8 and the mask 255, so code 0x12345678
// goes to bucket 0x123456 with key 0x78. The caller must have limited bucket_bits first, or the
// int shift could overflow.
void set_bucket_split(ferro_params_t& p) {
    p.num_buckets = 1 << p.bucket_bits;
    const int code_bits = p.index_mode <= 1 ? 2 * p.kmer_span : 2 * (p.kmer_span - p.seed_gap) + 2;
    p.bucket_shift = code_bits - p.bucket_bits;
    // With no more code bits than bucket bits, the whole code is the bucket number and each key is
    // 0.
    if (p.bucket_shift < 0) p.bucket_shift = 0;
    p.key_mask = p.bucket_shift == 0 ? 0 : (uint64_t(1) << p.bucket_shift) - 1;
}

// The groups into records and the bucket table; the records of a bucket are
// contiguous because codes come in ascending order.
int read_groups(ferro_params_t& p, index_reader& in, const index_header_t& h, const index_params_t& prm) {
    bucket_table_t& table = p.bucket_table;
    // One bit per bucket, rounded up to whole 64-bit words.
    const size_t words = (static_cast<size_t>(p.num_buckets) + 63) / 64;
    table.occupied.assign(words, 0);
    table.rank.assign(words, 0);
    table.first.clear();
    // A bucket adds at most one entry and so does a group, hence the smaller count; the extra one
    // is the closing entry.
    table.first.reserve(static_cast<size_t>(std::min<uint64_t>(prm.group_count, p.num_buckets)) + 1);
    p.index_records.clear();
    p.index_records.reserve(prm.record_count);

    index_group_cursor cursor = start_index_groups(h, prm);
    bool have_bucket = false;
    bool beyond_table = false;
    uint32_t current = 0;
    std::vector<twoint3_search>& records = p.index_records;
    const uint64_t key_mask = p.key_mask;
    const int shift = p.bucket_shift;
    const uint64_t buckets = static_cast<uint64_t>(p.num_buckets);
    auto add_group = [&](uint64_t code, uint32_t count, const uint8_t* positions) {
        const uint64_t bucket = code >> shift;
        // The assignment sets the flag and the negation makes the callback return false. The flag
        // keeps the reason, which is tested after the iteration's own status.
        if (bucket >= buckets) return !(beyond_table = true);
        const uint32_t b = static_cast<uint32_t>(bucket);
        // Bucket 0 is a real bucket and also the initial value of current, so have_bucket is
        // needed to open it for the first group.
        if (!have_bucket || b != current) {
            // Bucket 70, for example, is bit 6 of word 1.
            table.occupied[b >> 6] |= uint64_t(1) << (b & 63);
            table.first.push_back(static_cast<uint32_t>(records.size()));
            current = b;
            have_bucket = true;
        }
        const uint32_t key = static_cast<uint32_t>(code & key_mask);
        for (uint32_t i = 0; i < count; ++i) records.push_back(twoint3_search{key, load_u32(positions + 4 * i)});
        return true;
    };
    if (int status = report(for_each_index_group(in, cursor, add_group), "k-mer groups")) return status;
    if (beyond_table) return damaged("k-mer code beyond the bucket table");
    // Closing entry: a bucket's records end where the next entry begins, and the last bucket needs
    // such an end too.
    table.first.push_back(static_cast<uint32_t>(p.index_records.size()));
    uint32_t before = 0;
    // rank[w] counts the occupied buckets in the words before w. Adding the set bits below a
    // bucket's own bit gives its index in table.first: with 5 buckets in word 0, and bucket 70 the
    // lowest set in word 1, that index is 5.
    for (size_t w = 0; w < words; ++w) {
        table.rank[w] = before;
        before += static_cast<uint32_t>(__builtin_popcountll(table.occupied[w]));
    }
    if (!index_at_end(in)) return damaged("data after the last k-mer group");
    // A stream cut short or failing its check sum is only noticed at its end.
    if (index_read_failed(in)) return report(index_check::truncated, "end of the stream");
    return ALIGN_OK;
}

// Each step returns at once on a nonzero status, which relies on ALIGN_OK being 0.
int load_steps(ferro_params_t& p, index_reader& in, const std::vector<std::string>& option_words) {
    zo_timer timer;
    timer.start();
    index_header_t h;
    if (int status = read_header(in, h)) return status;

    std::cerr << "Loading genome...\n";
    if (int status = report(read_index_genome(in, h, p.genome), "genome")) return status;
    p.index_mode = h.index_mode;
    // Must be set before build_dictionary, which takes the last sequence's end from it.
    p.genome_len = h.genome_len;
    p.genome.mm_table = p.mm_table;
    // Word-wise mismatch counting may read a few bytes past the last base.
    p.genome.bytes.resize(p.genome.bytes.size() + GENOME_PAD_BYTES, 0);

    std::vector<std::pair<std::string, int64_t>> entries;
    if (int status = report(read_index_dictionary(in, h, entries), "sequence dictionary")) return status;
    if (int status = build_dictionary(p, entries)) return status;

    // Written at once, through the stream the records take; output that cannot
    // take the header takes no records either.
    const std::string header = sam_header(p, option_words);
    if (std::fwrite(header.data(), 1, header.size(), p.sam_out) != header.size() || std::fflush(p.sam_out) != 0)
        return ALIGN_FAILED;

    std::cerr << "Record size: " << sizeof(twoint3_search) << " bytes\n";
    index_params_t prm;
    if (int status = report(read_index_params(in, h, prm), "index parameters")) return status;
    p.kmer_span = prm.kmer_span;
    p.seed_gap = prm.seed_gap;
    p.bucket_bits = prm.bucket_bits;
    std::cerr << "k-mer size: " << p.kmer_span << "\n";
    if (p.kmer_span < MIN_KMER_SPAN) {
        std::cerr << "ERROR: k-mer size too small, should be at least: " << MIN_KMER_SPAN << "\n";
        return ALIGN_USAGE;
    }
    if (p.bucket_bits > MAX_BUCKET_BITS) return damaged("bucket bits above 30");
    // Record numbers of the bucket table are 32-bit.
    if (prm.record_count > UINT32_MAX) {
        std::cerr << "ERROR: Index file holds more k-mer records than can be loaded: " << prm.record_count << "\n";
        return ALIGN_FAILED;
    }
    // A penalty object that exists already is kept.
    if (!p.pen) p.pen = std::make_unique<pen_tester>();
    p.pen->print_mm_pens(std::cerr, p.kmer_span, 500);

    std::cerr << "Loading index...\n";
    // Needs the index mode, span, seed gap and bucket bits stored above, and must precede
    // read_groups, which sizes the table and splits codes by its results.
    set_bucket_split(p);
    if (int status = read_groups(p, in, h, prm)) return status;
    // load_index closes the reader again on its way out, so closing has to be repeatable.
    close_index_reader(in);
    std::cerr << "Total index loading time: " << timer.elapsed_time() << "s.\n";
    return ALIGN_OK;
}

}  // namespace

int open_index(ferro_params_t& p, index_reader& in, const std::string& path) {
    // A folder opens for reading, and its first read fails as if the file were cut short.
    struct stat st;
    // A path that stat cannot examine is passed on, and the open below reports it.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::cerr << "Could not open hash file: " << path << "\n";
        return ALIGN_FAILED;
    }
    // The members are inflated on the workers' cores before the workers start.
    const unsigned threads = std::min({static_cast<unsigned>(std::max(1, p.num_threads)), available_cores(), GZIP_MOST_THREADS});
    switch (open_index_reader(in, path, 131072, threads)) {
    case index_open_status::ok:
        return ALIGN_OK;
    case index_open_status::cannot_open:
        std::cerr << "Could not open hash file: " << path << "\n";
        return ALIGN_FAILED;
    case index_open_status::buffer_failure:
        close_index_reader(in);
        std::cerr << "Buffer allocation failure\n";
        return ALIGN_FAILED;
    }
    return ALIGN_FAILED;
}

// After a failure the run record may be partly filled, so the caller has to go by the status.
int load_index(ferro_params_t& p, index_reader& in, const std::vector<std::string>& option_words) {
    int status = ALIGN_OK;
    try {
        status = load_steps(p, in, option_words);
    } catch (const std::bad_alloc&) {
        std::cerr << "ERROR: Not enough memory to load the index\n";
        status = ALIGN_FAILED;
    }
    close_index_reader(in);
    return status;
}

// The @SQ lines follow genome order. The optional read group fields are written only when a read
// group ID is given.
std::string sam_header(const ferro_params_t& p, const std::vector<std::string>& option_words) {
    std::string h = "@HD\tVN:1.4\n";
    for (const seq_entry_t& s : p.sequences) {
        h += "@SQ\tSN:" + s.name + "\tLN:";
        // Both ends are inclusive, hence the 1: a sequence from 101 to 250 has length 150.
        append_decimal_u(h, static_cast<uint32_t>(s.end - s.start + 1));
        h += "\n";
    }
    if (p.has_rg) {
        h += "@RG\tID:" + p.rg;
        if (p.has_pu) h += "\tPU:" + p.pu;
        if (p.has_pl) h += "\tPL:" + p.pl;
        if (p.has_sm) h += "\tSM:" + p.sm;
        if (p.has_cn) h += "\tCN:" + p.cn;
        if (p.has_lb) h += "\tLB:" + p.lb;
        if (p.has_ds) h += "\tDS:" + p.ds;
        h += "\n";
    }
    h += "@PG\tID:" + PROG_NAME + "\tPN:" + PROG_NAME + "\tCL:" + PROG_NAME + " align ";
    for (const std::string& w : option_words) h += w + " ";
    h += "\tVN:" + BUILD + "\n";
    return h;
}
