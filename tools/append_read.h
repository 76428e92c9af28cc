#pragma once
#include "common/output_file.h"
#include "common/read_file.h"

// Appends "@name[/end]\nseq\n+\nqual\n" for a FASTQ record, ">name[/end]\nseq\n"
// for a FASTA one; end_suffix is "", "/1" or "/2". False once a write failed.
inline bool append_read(output_file_t& out, const fast_t& rec, const char* end_suffix) {
    std::string& b = out.buffer;
    b += rec.is_fastq ? '@' : '>';
    b += rec.name;
    b += end_suffix;
    b += '\n';
    b += rec.seq;
    if (rec.is_fastq) {
        b += "\n+\n";
        b += rec.qual;
    }
    b += '\n';
    return flush_output_chunk(out);
}
