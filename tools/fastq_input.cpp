/*
 * Opens FASTQ inputs and turns reader states into messages for the tools. A tool calls
 * open_fastq_input first, reads until no record is left, and then asks report_read_error why
 * reading stopped.
 */
#include "tools/fastq_input.h"

#include <cstdio>
#include <iostream>

bool can_open_for_reading(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

bool open_fastq_input(fast& reader, const std::string& path) {
    if (can_open_for_reading(path)) {
        reader.trim_name = false;
        reader.open(path);
        if (reader.is_open) return true;
    }
    std::cerr << "Error: cannot open input file: " << path << "\n";
    return false;
}

bool report_read_error(const fast& reader) {
    if (reader.status == KSEQ_MALFORMED) {
        std::cerr << "Error: malformed FASTQ record in input file: " << reader.filename << "\n";
        return true;
    }
    // Codes below KSEQ_MALFORMED are read failures; those above it, including the normal end of
    // input, fall through to false.
    if (reader.status < KSEQ_MALFORMED) {
        std::cerr << "Error: cannot read input file: " << reader.filename << "\n";
        return true;
    }
    return false;
}
