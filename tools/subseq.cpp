/*
 * Prints a stretch of a one-sequence FASTA file, then its reverse complement, under a short
 * heading. The first line gives the name; later lines are trimmed, counted, and copied only where
 * they overlap the requested range. The total length is known only after the whole file has been
 * read, so start is checked against it at the end.
 */
#include "tools/subseq.h"

#include <cctype>
#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME << " subseq <chr_file> <start> <end>\n"
              << "    chr_file -- FASTA file containing only one sequence\n"
              << "    start    -- one based start position (inclusive)\n"
              << "    end      -- one based end position (inclusive)\n"
              << "Extract a sub-sequence from a FASTA file, must be only 1 sequence in the FASTA file\n"
              << "\n";
}

}  // namespace

int subseq(command_args args) {
    if (args.size() != 3) {
        print_usage();
        return 3;
    }
    const std::string& path = args[0];
    const int64_t start = strTo<int64_t>(args[1]);
    const int64_t end = strTo<int64_t>(args[2]);
    // Checked before the file is opened. Equal values are fine and ask for a single base.
    if (end < start) {
        std::cerr << "ERROR: End before Start!";
        return 2;
    }

    line_reader_t in;
    if (!open_line_reader(in, path)) {
        std::cout << "ERROR: I'm sorry, the genome file cannot be opened. \n";
        return 1;
    }
    if (standard_output_is_an_input({path})) return 1;
    std::string name;
    std::string_view line;
    // The first line is always taken as the header and loses its first character, so ">chr1" gives
    // "chr1". An empty first line leaves the name empty.
    if (next_line(in, line) && !line.empty()) name.assign(line.substr(1));

    // Only the requested stretch is kept, so a whole chromosome never sits in memory.
    uint64_t seq_length = 0;
    std::string region;
    while (next_line(in, line)) {
        line = trimmed(line);
        if (line.empty()) continue;
        const size_t length = line.size();
        // Positions seq_length + 1 .. seq_length + length, against [start, end].
        if (start >= 1) {
            const uint64_t first = static_cast<uint64_t>(start);
            const uint64_t last = static_cast<uint64_t>(end);
            const uint64_t from = seq_length + 1;
            const uint64_t to = seq_length + length;
            // The line and the request overlap when neither ends before the other begins. With 60
            // bases already counted, a line of 60 covers 61 to 120; a request for 100 to 130 gives
            // lo 100 and hi 120, so 21 bases are copied from offset 39.
            if (to >= first && from <= last) {
                const uint64_t lo = from > first ? from : first;
                const uint64_t hi = to < last ? to : last;
                region.append(line.data() + (lo - from), static_cast<size_t>(hi - lo + 1));
            }
        }
        // Lines outside the range count too, since the heading and the check on start need the
        // full length.
        seq_length += length;
    }
    // Checked before anything is buffered for output, so a partly read file yields no heading or
    // sequence.
    if (in.failed) {
        std::cerr << "ERROR: cannot read the genome file: " << path << "\n";
        return 1;
    }

    output_file_t out;
    use_standard_output(out);
    out.buffer += "Chromosone Name: ";
    out.buffer += name;
    out.buffer += "\nChromosone Length: ";
    out.buffer += std::to_string(seq_length);
    out.buffer += "\nParameters: [";
    append_decimal(out.buffer, start);
    out.buffer += ",";
    append_decimal(out.buffer, end);
    out.buffer += "]\n";
    // A start one past the last base is accepted and prints two empty sequence lines. An end past
    // the last base needs no check, because the copying above stops at the data.
    if (start < 1 || static_cast<uint64_t>(start) > seq_length + 1) {
        // The heading goes out before the error message, even when start is out of range.
        if (!close_output_file(out)) return 1;
        std::cerr << "ERROR: Start must be between 1 and " << seq_length + 1 << "!\n";
        return 2;
    }
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.buffer += region;
    out.buffer += "\n";
    // compleseq changes region in place, so the forward strand has to be in the buffer before this
    // call.
    compleseq(region);
    out.buffer += region;
    out.buffer += "\n";
    return close_output_file(out) ? 0 : 1;
}
