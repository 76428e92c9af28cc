#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/gzip_inflate.h"
#include "common/record_parser.h"

// One FASTA or FASTQ record. FASTA records carry the quality "*".
struct fast_t {
    std::string name;
    std::string seq;
    std::string qual;
    bool is_fastq = true;
};

// Reader of FASTA/FASTQ files, plain or gzip alike. Records with an empty
// sequence are skipped. Not for concurrent use.
//
// status after a read: the record's sequence length; -1 at the clean end of
// input; -2 after a malformed FASTQ record; -3 when the file could not be read
// or decompressed (a truncated or corrupt gzip stream). Anything below -1 is an
// error that the caller must report.
class fast {
public:
    std::string filename;
    FILE* c_file = nullptr;
    gzip_stream_t input;  // the decompressing reader over c_file's descriptor
    kseq_t* parser = nullptr;
    int32_t status = 0;
    bool is_open = false;
    bool trim_name = true;  // cut names at the first blank, tab or '/'

    fast() = default;
    fast(const std::string& file, bool trim);
    fast(const fast&) = delete;
    fast& operator=(const fast&) = delete;
    ~fast();

    void open(const std::string& file);
    // The next record with letters; reuses the storage of `rec`. False at the
    // end of input or on an error (see status).
    bool get_next_record(fast_t& rec);
    fast_t get_next_record();
    void close();
};
