#include "tools/merge_sam.h"

#include <iostream>
#include <string>

#include "common/constants.h"
#include "tools/stdout_buffer.h"
#include "tools/text_lines.h"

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
int copy_lines(text_lines& in, const std::string& path, bool keep_headers, stdout_buffer& out) {
    const char* line = nullptr;
    size_t length = 0;
    while (next_line(in, line, length)) {
        trim_line(line, length);
        if (length == 0 || (!keep_headers && line[0] == '@')) continue;
        out.text.append(line, length);
        out.text += '\n';
        if (!flush_stdout_when_full(out)) return 1;
    }
    if (in.read_error) {
        if (!finish_stdout(out)) return 1;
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
    text_lines first, second;
    if (!open_text_lines(first, args[0])) {
        std::cerr << "Error cannot open: " << args[0] << "\n";
        return 1;
    }
    if (!open_text_lines(second, args[1])) {
        std::cerr << "Error cannot open: " << args[1] << "\n";
        return 1;
    }
    stdout_buffer out;
    if (int status = copy_lines(first, args[0], true, out)) return status;
    if (int status = copy_lines(second, args[1], false, out)) return status;
    return finish_stdout(out) ? 0 : 1;
}
