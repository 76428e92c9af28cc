/*
 * Counts the reads of a FASTQ file by sequence length and prints one line per length found, with
 * the count and a cumulative percentage. Counting finishes before printing starts, because the
 * percentages need the total.
 */
#include "tools/fastq_stats.h"

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"
#include "tools/fastq_input.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME << " fastq_stats <FASTQ file>\n"
              << "Get stats for a FASTQ file\n"
              << "\n";
}

// Short lengths are counted in a table, rare long ones (genome records) in a map.
constexpr size_t DIRECT_LENGTHS = 1 << 16;

}  // namespace

int fastq_stats(command_args args) {
    if (args.size() != 1) {
        print_usage();
        return 3;
    }
    fast reader;
    if (!open_fastq_input(reader, args[0]) || standard_output_is_an_input({args[0]})) return 3;
    // 64-bit counts: files of more than 2^31 reads stay exact.
    std::vector<uint64_t> short_counts(DIRECT_LENGTHS, 0);
    std::map<size_t, uint64_t> long_counts;
    uint64_t total = 0;
    fast_t rec;
    while (reader.get_next_record(rec)) {
        const size_t length = rec.seq.size();
        if (length < DIRECT_LENGTHS) ++short_counts[length];
        else ++long_counts[length];
        ++total;
    }
    // Checked before the first line is printed, so a damaged file gives an error and no partial
    // statistics.
    if (report_read_error(reader)) return reader.status == KSEQ_MALFORMED ? 2 : 3;

    // With lengths 4, 4 and 6, total is 3 and running goes to 2 and then 3, so the last line
    // stands for all reads.
    uint64_t running = 0;
    auto write_line = [&](size_t length, uint64_t count) {
        running += count;
        std::cout << length << "," << count << ",";
        output_percentage(std::cout, total, running);
        std::cout << "\n";
    };
    // The table first, then the sorted map, whose lengths start at 65536, gives rising lengths
    // throughout.
    for (size_t length = 0; length < DIRECT_LENGTHS; ++length) {
        if (short_counts[length] != 0) write_line(length, short_counts[length]);
    }
    for (const auto& entry : long_counts) write_line(entry.first, entry.second);
    // Flushing first lets a failed write show in the stream state tested next.
    std::cout.flush();
    return std::cout ? 0 : 3;
}
