#include "tools/raw2fasta.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "tools/stdout_buffer.h"
#include "tools/text_lines.h"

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
    text_lines in;
    if (!open_text_lines(in, args[0])) {
        std::cerr << "ERROR: Cannot open RAW file, " << args[0] << "\n";
        return 1;
    }
    stdout_buffer out;
    int64_t number = 1;  // 64 bits: files of more than 2^31 reads keep counting
    const char* line = nullptr;
    size_t length = 0;
    while (next_line(in, line, length)) {
        trim_line(line, length);
        if (length == 0) continue;
        out.text += '>';
        append_decimal(out.text, number++);
        out.text += '\n';
        out.text.append(line, length);
        out.text += '\n';
        if (!flush_stdout_when_full(out)) return 1;
    }
    if (!finish_stdout(out)) return 1;
    if (in.read_error) {
        std::cerr << "ERROR: Cannot read RAW file, " << args[0] << "\n";
        return 1;
    }
    return 0;
}
