#include "tools/fastq_input.h"

#include <cstdio>
#include <iostream>

bool open_fastq_input(fast& reader, const std::string& path) {
    // The reader reports nothing when a file will not open, so probe it first.
    FILE* probe = std::fopen(path.c_str(), "r");
    if (probe != nullptr) {
        std::fclose(probe);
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
    if (reader.status < KSEQ_MALFORMED) {
        std::cerr << "Error: cannot read input file: " << reader.filename << "\n";
        return true;
    }
    return false;
}
