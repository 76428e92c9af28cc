#include "index/index_command.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/genome_reader.h"
#include "common/mt_random.h"
#include "common/output_over_input.h"
#include "common/packed_dna.h"
#include "common/string_utils.h"
#include "index/index_file.h"
#include "index/kmer_code.h"
#include "index/record_sort.h"
#include "index/window_scanners.h"
#include "kernels/kernel_types.h"

namespace {

int usage() {
    std::cerr << "Usage: " << PROG_NAME << " index [options] <genome_file> <k-mer_size> <output_file>\n"
              << "    genome_file    -- Genome in FASTA format\n"
              << "    k-mer_size     -- k-mer size for the index, usually around 22\n"
              << "    output_file    -- Output filename of the index, usually genome_name.tarv\n"
              << "Options:\n"
              << "    -I <num>       -- Type of index [Default: 1]\n"
              << "                         0 = Index all k-mers (about 23G needed for alignment to human genome)\n"
              << "                         1 = Default mode (about 7G needed for alignment to human genome)\n"
              << "                         2 = Spaced-seed mode (about 7G needed for alignment to human genome)\n"
              << "                         3 = Spaced-seed and continuous seed mode (about 7G needed for alignment "
                 "to human genome)\n"
              << "                         4 = all k-mers Spaced-seed mode (about 23G needed for alignment to human "
                 "genome)\n"
              << "Index the genome with a fixed k-mer size. You need to re-index the genome to change k-mer size.\n"
              << "Memory required is approximately size_of_genome*4 bytes (default mode),\n"
              << "size_of_genome*12 bytes (all k-mers mode)" << std::endl;
    return 3;
}

struct index_options {
    int mode = INDEX_SAMPLED;
    int k = 0;
    std::string genome_file;
    std::string output_file;
};

// Argument checks in the order the user meets them; 0 when the run may start.
int parse_arguments(const command_args& args, index_options& opt) {
    if (args.size() < 3 || args.size() > 5) return usage();
    size_t next = 0;
    while (next + 3 < args.size()) {
        if (args[next] != "-I") {
            std::cerr << "Invalid argument: " << args[next] << std::endl;
            return 3;
        }
        opt.mode = strTo<int>(args[next + 1]);
        if (opt.mode < 0 || opt.mode > 4) {
            std::cerr << "Invalid index mode: " << opt.mode << "\n";
            return 4;
        }
        next += 2;
    }
    if (args.size() - next != 3) return usage();
    opt.genome_file = args[next];
    // The range check is made on the whole converted value: narrowing first
    // would let a huge number wrap round into the accepted range.
    long k = std::strtol(args[next + 1].c_str(), nullptr, 10);
    const int max_k = (INDEX_BUCKET_BITS + 30) / 2;
    if (k < 10 || k > max_k) {
        std::cerr << "k-mer size toooo big... or small! -- " << k << std::endl;
        return 16;
    }
    opt.k = static_cast<int>(k);
    opt.output_file = args[next + 2];
    if (opt.mode >= INDEX_SPACED_SAMPLED && opt.k % 2 != 0) {
        std::cerr << "ERROR: spaced seed much have a k-mer that is even number\n";
        return 2;
    }
    return 0;
}

// Every sequence in name order, with its progress line; `sink(code, position)`
// takes each window that the mode keeps (in mode 3 a sequence's contiguous
// windows, then its spaced ones).
template <typename Sink>
int64_t scan_genome(const std::map<std::string, std::string>& genome, const std::map<std::string, int64_t>& starts,
                    const index_options& opt, Sink sink) {
    const bool contiguous = opt.mode <= INDEX_SAMPLED || opt.mode == INDEX_BOTH_SAMPLED;
    const bool spaced = opt.mode >= INDEX_SPACED_SAMPLED;
    int64_t kept = 0;
    for (const auto& entry : genome) {
        uint32_t offset = static_cast<uint32_t>(starts.at(entry.first) - 1);
        std::cerr << "Processing ... " << entry.first << " -- " << offset << std::endl;
        if (contiguous) kept += for_each_kept_window(entry.second, offset, opt.k, 0, opt.mode, false, sink);
        if (spaced) kept += for_each_kept_window(entry.second, offset, opt.k, SPACED_SEED_GAP, opt.mode, true, sink);
    }
    return kept;
}

int size_class(size_t n) { return static_cast<int>(std::log(static_cast<double>(n)) / LOG_2); }

// Occurrence histogram: groups per class floor(log2 of the group size), the
// class computed as ln n / ln 2 truncated.
void write_histogram(const std::vector<twoint3_hash>& sorted) {
    // Most groups are small: their classes come from a table made by the same formula.
    int small_class[1024] = {};
    for (size_t n = 1; n < 1024; ++n) small_class[n] = size_class(n);
    // Group sizes are below 2^33, so classes are below 64.
    uint64_t groups_in_class[64] = {};
    size_t i = 0;
    while (i < sorted.size()) {
        size_t j = i + 1;
        while (j < sorted.size() && sorted[j].code == sorted[i].code) ++j;
        ++groups_in_class[j - i < 1024 ? small_class[j - i] : size_class(j - i)];
        i = j;
    }
    int distinct = 0;
    for (uint64_t g : groups_in_class) distinct += g != 0;
    std::cerr << "Length: " << distinct << std::endl;
    for (int c = 0; c < 64; ++c)
        if (groups_in_class[c] != 0) std::cerr << c << ":" << std::pow(2.0, c) << "," << groups_in_class[c] << "\n";
}

int write_failed(const std::string& name) {
    std::cerr << "Error writing hash file: " << name << "\n";
    return 1;
}

// The genome reader's status; a file that could not be read is named here.
int genome_status(int status, const std::string& path) {
    if (status == GENOME_READ_ERROR) std::cerr << "Could not read genome file: " << path << std::endl;
    return status;
}

int build_index(const index_options& opt, std::ifstream& genome_in, index_writer& out) {
    MT_random rng;
    std::cerr << "Reading genome..." << std::endl;
    std::map<std::string, std::string> genome;
    std::map<std::string, int64_t> starts;
    int64_t genome_len = 0;
    int status = genome_status(read_genome(genome_in, genome, starts, genome_len), opt.genome_file);
    if (status != 0) return status;
    if (genome_len > MAX_GENOME_LENGTH) {
        std::cerr << "ERROR: Genome longer than 32-bits\n";
        return 2;
    }

    // The counting pass also counts the records of each bucket, so that the
    // storing pass can put every record straight into its bucket.
    const int code_bits = opt.mode >= INDEX_SPACED_SAMPLED ? 2 * opt.k + 1 : 2 * opt.k;
    record_buckets buckets = make_record_buckets(code_bits);
    int64_t count = 1 + scan_genome(genome, starts, opt, [&buckets](uint64_t code, uint32_t) {
                        ++buckets.counts[bucket_of(buckets, code)];
                    });
    std::cerr << "Allocating " << count * 12 << " Bytes\n";
    std::vector<twoint3_hash> records;
    records.reserve(static_cast<size_t>(count));
    records.resize(static_cast<size_t>(count - 1));
    std::cerr << "Record size: " << sizeof(twoint3_hash) << " bytes" << std::endl;
    std::cerr << "Scanning genome for " << opt.k << "-mers..." << std::endl;
    std::vector<uint64_t> heads(buckets.counts.size());
    for (size_t b = 1; b < heads.size(); ++b) heads[b] = heads[b - 1] + buckets.counts[b - 1];
    twoint3_hash* list = records.data();
    scan_genome(genome, starts, opt, [&](uint64_t code, uint32_t pos) {
        list[heads[bucket_of(buckets, code)]++] = {code, pos};
    });

    std::cerr << "Sorting list... " << records.size() << " entries" << std::endl;
    sort_bucketed_records(records, buckets);
    std::cerr << "Analysing hash..." << std::endl;
    write_histogram(records);

    // Only one genome form is held beside the records: the text goes before
    // the packed genome is read.
    std::map<std::string, std::string>().swap(genome);
    std::unique_ptr<uint8_t[]> mm_table(gen_mm_table());
    bit_DNA_t packed;
    packed.mm_table = mm_table.get();
    packed.clear();
    packed.bytes.reserve(static_cast<size_t>((genome_len + 3) / 4));
    genome_in.close();
    genome_in.clear();
    genome_in.open(opt.genome_file);
    if (!genome_in.is_open()) {
        std::cerr << "Could not open genome file: " << opt.genome_file << std::endl;
        return 1;
    }
    std::map<std::string, int64_t> packed_starts;
    int64_t packed_len = 0;
    status = genome_status(read_genome_str_bit(genome_in, packed, packed_starts, packed_len, rng), opt.genome_file);
    if (status != 0) {
        std::cerr << "Error reading genome\n";
        return status;
    }
    // The records were made from the first reading; a file that changed since
    // would pair them with another genome.
    if (packed_len != genome_len || packed_starts != starts) {
        std::cerr << "ERROR: genome file changed while it was being indexed: " << opt.genome_file << "\n";
        return 1;
    }

    write_index_genome(out, opt.mode, packed_len, packed, packed_starts);
    uint64_t groups = count_groups(records);
    std::cerr << "Number of records: " << groups << "\n";
    std::cerr << "Writing hash to disk... " << opt.output_file << "\n";
    int32_t span = opt.mode >= INDEX_SPACED_SAMPLED ? opt.k + SPACED_SEED_GAP : opt.k;
    write_index_records(out, records, groups, span, SPACED_SEED_GAP, INDEX_BUCKET_BITS);
    return 0;
}

}  // namespace

int index(command_args args) {
    index_options opt;
    int status = parse_arguments(args, opt);
    if (status != 0) return status;

    std::ifstream genome_in(opt.genome_file);
    if (!genome_in.is_open()) {
        std::cerr << "Could not open genome file: " << opt.genome_file << std::endl;
        return 1;
    }
    // Truncating the output must never destroy the genome about to be read.
    const std::vector<std::string> inputs = {opt.genome_file};
    if (input_at(opt.output_file, inputs) != nullptr) {
        std::cerr << "ERROR: output file is the genome file: " << opt.output_file << "\n";
        return 1;
    }
    index_writer out;
    if (!open_index_writer(out, opt.output_file)) {
        std::cerr << "Could not write hash file: " << opt.output_file << std::endl;
        return 1;
    }
    try {
        status = build_index(opt, genome_in, out);
    } catch (const std::bad_alloc&) {
        std::cerr << "ERROR: not enough memory to index " << opt.genome_file << "\n";
        status = 1;
    }
    genome_in.close();
    bool written = close_index_writer(out);
    if (status == 0 && !written) return write_failed(opt.output_file);
    return status;
}
