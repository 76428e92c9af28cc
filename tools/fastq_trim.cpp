/*
 * Cuts low-quality 3' ends from FASTQ reads and writes the records to standard output. fastq_trim
 * reads record by record, asks trimmed_length how many bases to keep, and cuts sequence and
 * qualities to that same length. Output goes through a buffer that must be closed before an error
 * message or a normal return.
 */
#include "tools/fastq_trim.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/output_file.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"
#include "tools/fastq_input.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME << " fastq_trim <min_len> <Phred_score> <FASTQ_file>\n"
              << "    min_len        -- Minimum length of read after trimming\n"
              << "    Phred_score    -- Phred score threshold (reads must be Sanger quals)\n"
              << "    FASTQ_file     -- FASTQ file to trim, Sanger qualities, plain or gzip\n"
              << "Trim a FASTQ file BWA style, reads trimmed to zero are replaced by a single N\n"
              << "\n";
}

}  // namespace

// With qualities "II#", min_len 1 and threshold 20, '#' is Phred 2 and gives sum 18, so kept
// becomes 2; 'I' is Phred 40 and takes the sum to -2, which ends the scan. Two bases remain.
size_t trimmed_length(const std::string& qual, int32_t min_len, int32_t threshold) {
    const int64_t length = static_cast<int64_t>(qual.size());
    if (length < min_len) return qual.size();
    // In 64 bits: a min_len word below the int range reads as INT32_MIN, and one less must not overflow.
    const int64_t lower = std::max<int64_t>(int64_t(min_len) - 1, 0);
    // 64-bit sums: a large threshold over a long read must not overflow.
    int64_t sum = 0, best = 0, kept = length;
    for (int64_t i = length - 1; i >= lower; --i) {
        sum += int64_t(threshold) - (static_cast<unsigned char>(qual[static_cast<size_t>(i)]) - 33);
        if (sum < 0) break;
        // Strictly greater, so on a tie the cut nearer the 3' end wins and the longer read is
        // kept.
        if (sum > best) {
            best = sum;
            kept = i + 1;
        }
    }
    return static_cast<size_t>(kept);
}

int fastq_trim(command_args args) {
    if (args.size() != 3) {
        print_usage();
        return 3;
    }
    const int32_t min_len = strTo<int>(args[0]);
    const int32_t threshold = strTo<int>(args[1]);
    fast reader;
    if (!open_fastq_input(reader, args[2]) || standard_output_is_an_input({args[2]})) return 3;
    output_file_t out;
    use_standard_output(out);
    fast_t rec;
    while (reader.get_next_record(rec)) {
        if (!rec.is_fastq) {
            // Closing first sends out the records already converted, and a failed write then takes
            // precedence over the format error.
            if (!close_output_file(out)) return 3;
            std::cerr << "Error: not FASTQ file: " << rec.name << "\n";
            return 2;
        }
        out.buffer += '@';
        out.buffer += rec.name;
        // A threshold of zero or less skips the scan and writes a single N with quality '#' for
        // each read.
        if (threshold <= 0) {
            out.buffer += "\nN\n+\n#\n";
        } else {
            const size_t kept = trimmed_length(rec.qual, min_len, threshold);
            out.buffer += '\n';
            out.buffer.append(rec.seq, 0, kept);
            out.buffer += "\n+\n";
            out.buffer.append(rec.qual, 0, kept);
            out.buffer += '\n';
        }
        if (!flush_output_chunk(out)) return 3;
    }
    if (!close_output_file(out)) return 3;
    if (report_read_error(reader)) return reader.status == KSEQ_MALFORMED ? 2 : 3;
    return 0;
}
