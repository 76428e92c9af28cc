/*
 * Copies the lines of a text file to standard output as FASTA records, each under a header with a
 * running number. Lines go one at a time from the reader through trimming into the output buffer,
 * which is offered for flushing after each record. A read error ends the loop just as the end of
 * the input does, so it is looked up after the output is closed and turns the status into 1.
 */
#include "tools/raw2fasta.h"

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
    std::cerr << "Usage: " << PROG_NAME << " raw2fasta <raw_file>\n"
              << "    raw_file  -- Input text file, one line per read\n"
              << "Converts raw reads into FASTA file, Outputs to stdout\n"
              << "\n";
}

}  // namespace

int raw2fasta(command_args args) {
    if (args.size() != 1) {
        print_usage();
        return 3;
    }
    line_reader_t in;
    if (!open_line_reader(in, args[0])) {
        std::cerr << "ERROR: Cannot open RAW file, " << args[0] << "\n";
        return 1;
    }
    if (standard_output_is_an_input({args[0]})) return 1;
    output_file_t out;
    use_standard_output(out);
    int64_t number = 1;  // 64 bits: files of more than 2^31 reads keep counting
    std::string_view line;
    while (next_line(in, line)) {
        line = trimmed(line);
        // Blank lines use up no number: "AC", "", "GT" come out as records 1 and 2.
        if (line.empty()) continue;
        out.buffer += '>';
        append_decimal(out.buffer, number++);
        out.buffer += '\n';
        out.buffer += line;
        out.buffer += '\n';
        if (!flush_output_chunk(out)) return 1;
    }
    if (!close_output_file(out)) return 1;
    if (in.failed) {
        std::cerr << "ERROR: Cannot read RAW file, " << args[0] << "\n";
        return 1;
    }
    return 0;
}
