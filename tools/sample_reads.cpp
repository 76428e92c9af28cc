/*
 * Draws a fixed number of records at random from one file, or the same record numbers from two
 * paired files. The first pass runs through the first file and keeps only record numbers in a
 * reservoir, so memory grows with the sample and not with the input. The numbers are then sorted,
 * the first file is reopened, and a second pass copies the matching records of each file to its
 * own output.
 */
#include "tools/sample_reads.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/output_file.h"
#include "common/read_file.h"
#include "common/string_utils.h"
#include "tools/append_read.h"
#include "tools/read_subset_files.h"

namespace {

const char* const USAGE_TAIL =
    " sample_reads <num_reads> <output_prefix> <first_pair> [<second_pair>]\n"
    "    num_reads      -- Number of reads to extract\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ/A file\n"
    "    second_pair    -- Second pair of FASTQ/A file [optional]\n"
    "Uniformly randomly extract reads from a FASTQ file\n";

const char* const MSG_INVALID_COUNT = "Error: Invalid number of reads: ";
const char* const MSG_CANNOT_OPEN = "Error: cannot open: ";
const char* const MSG_TOO_FEW = "Error: the number of reads in the file is not greater than num_reads";
const char* const MSG_TOO_SHORT = "Error: fewer reads than the first file holds in: ";

}  // namespace

int sample_reads(command_args args) {
    if (args.size() != 3 && args.size() != 4) {
        std::cerr << "Usage: " << PROG_NAME << USAGE_TAIL << "\n";
        return 3;
    }
    const int k = strTo<int>(args[0]);
    if (k < 0) {
        std::cerr << MSG_INVALID_COUNT << k << "\n";
        return 3;
    }
    const std::string& prefix = args[1];
    const int ends = static_cast<int>(args.size()) - 2;
    const std::string* inputs = &args[2];

    std::string out_names[2];
    if (ends == 1) {
        out_names[0] = prefix + ".fq";
    } else {
        out_names[0] = prefix + "_1.fq";
        out_names[1] = prefix + "_2.fq";
    }
    fast readers[2];
    output_file_t outs[2];
    // There is one output per end here, so ends also serves as the output count.
    if (int status = open_read_subset_files(inputs, ends, readers, out_names, outs, ends)) return status;

    // First pass: choose record numbers from the first file.
    MT_random rng;
    // offer_record takes the first k numbers outright; a later record c gets in with a chance of
    // about k / c and replaces a random slot. With k = 10, record 40 is accepted about one time in
    // four.
    read_sample_t sample;
    sample.k = k;
    fast_t rec;
    while (readers[0].get_next_record(rec)) offer_record(sample, rng);
    if (int status = reader_error(readers[0], 3)) return close_read_subset_outputs(outs, ends, status);
    // Replacements leave the numbers out of order, while the second pass compares each record with
    // just the next chosen number and so needs them ascending.
    std::sort(sample.selection.begin(), sample.selection.end());
    // The first pass has used up this reader, so it is reopened to start again at record 1. The
    // second file's reader has not been read yet.
    readers[0].close();
    readers[0].open(inputs[0]);
    if (!readers[0].is_open) {
        std::cerr << MSG_CANNOT_OPEN << inputs[0] << "\n";
        return close_read_subset_outputs(outs, ends, 1);
    }
    // The file must hold more than k records: with k = 100, a file of 100 is refused and one of
    // 101 is accepted. An empty file is refused even for k = 0.
    if (sample.seen <= k) {
        std::cerr << MSG_TOO_FEW << "\n";
        return close_read_subset_outputs(outs, ends, 3);
    }

    // Second pass: write the chosen records of each file in file order.
    const char* suffixes[2] = {ends == 2 ? "/1" : "", "/2"};
    for (int e = 0; e < ends; ++e) {
        size_t next = 0;
        int64_t number = 0;
        // Reading stops right after the last chosen record, so the rest of the file is not parsed.
        // With a selection of 2 and 5, records 1, 3 and 4 are read and skipped, and the loop ends
        // at 5.
        while (next < sample.selection.size() && readers[e].get_next_record(rec)) {
            if (++number != sample.selection[next]) continue;
            ++next;
            // The failed file is reported when it is closed.
            if (!append_read(outs[e], rec, suffixes[e])) return close_read_subset_outputs(outs, ends, 1);
        }
        // Numbers left over mean the reader stopped early, through an error or because the file is
        // shorter.
        if (next < sample.selection.size()) {
            int status = reader_error(readers[e], 3);
            if (status == 0) {
                // Only the second file can run short: the first was counted in full.
                std::cerr << MSG_TOO_SHORT << inputs[e] << "\n";
                status = 1;
            }
            return close_read_subset_outputs(outs, ends, status);
        }
        readers[e].close();
        // Each output is closed as soon as its file is done, so a failed write ends the command
        // before the second file is copied.
        if (int status = close_read_subset_outputs(&outs[e], 1, 0))
            return close_read_subset_outputs(outs, ends, status);
    }
    return 0;
}
