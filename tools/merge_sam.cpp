/*
 * Writes the lines of two SAM files one after the other to standard output, trimmed and without
 * empty lines, dropping header lines of the second. merge_sam opens both inputs before it writes,
 * so a missing second file leaves no partial output. copy_lines then runs once per file on one
 * shared output buffer.
 */
#include "tools/merge_sam.h"

#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/line_reader.h"
#include "common/output_file.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME << " merge_sam <sam_file> <other_sam_file>\n"
              << "    sam_file       -- First SAM file, the headers will be preserved\n"
              << "    other_sam_file -- Second SAM file\n"
              << "Merge two SAM files, probably generated from hybrid mode alignment\n"
              << "\n";
}

// Copies the trimmed non-empty lines of one file, header lines only when asked.
// 0, or the status of a failed read or write.
int copy_lines(line_reader_t& in, const std::string& path, bool keep_headers, output_file_t& out) {
    std::string_view line;
    while (next_line(in, line)) {
        // Trimming comes before the '@' test, so an indented header line is also recognised.
        line = trimmed(line);
        if (line.empty() || (!keep_headers && line[0] == '@')) continue;
        out.buffer += line;
        out.buffer += '\n';
        if (!flush_output_chunk(out)) return 1;
    }
    // next_line returns false at the end of the file and on a failed read alike; this flag tells
    // them apart.
    if (in.failed) {
        if (!close_output_file(out)) return 1;
        std::cerr << "Error cannot read: " << path << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int merge_sam(command_args args) {
    if (args.size() != 2) {
        print_usage();
        return 3;
    }
    line_reader_t first, second;
    if (!open_line_reader(first, args[0])) {
        std::cerr << "Error cannot open: " << args[0] << "\n";
        return 1;
    }
    if (!open_line_reader(second, args[1])) {
        std::cerr << "Error cannot open: " << args[1] << "\n";
        return 1;
    }
    if (standard_output_is_an_input({args[0], args[1]})) return 1;
    output_file_t out;
    use_standard_output(out);
    if (int status = copy_lines(first, args[0], true, out)) return status;
    if (int status = copy_lines(second, args[1], false, out)) return status;
    // On success copy_lines leaves the output open for the next file, so the last buffered lines
    // are written, and their failure noticed, here.
    return close_output_file(out) ? 0 : 1;
}
