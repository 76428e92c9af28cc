#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "common/read_file.h"

// An output file of reads: records are appended to a reused buffer that goes
// to the file in large writes. Every write and the close are checked.
struct read_output_t {
    std::string name;
    FILE* file = nullptr;
    std::string buffer;
    bool failed = false;  // a write to the file failed; nothing more is written
};

// Creates or truncates the file; false when it cannot be opened.
bool open_read_output(read_output_t& out, const std::string& name);
// Writes the buffer out; false once any write has failed.
bool flush_read_output(read_output_t& out);
// Flushes and closes; false when a write or the close failed.
bool close_read_output(read_output_t& out);

// Appends "@name[/end]\nseq\n+\nqual\n" for a FASTQ record, ">name[/end]\nseq\n"
// for a FASTA one; end_suffix is "", "/1" or "/2". False once a write failed.
inline bool append_read(read_output_t& out, const fast_t& rec, const char* end_suffix) {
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
    if (b.size() >= (1u << 20)) return flush_read_output(out);
    return !out.failed;
}

// The identity of an existing file, to refuse an output that would truncate an input.
struct file_identity_t {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};
file_identity_t identify_file(const std::string& name);
inline bool same_file(const file_identity_t& a, const file_identity_t& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Opens and closes the file for reading, as a check before a reader is built.
bool can_open_for_reading(const std::string& name);
