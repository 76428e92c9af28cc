#pragma once
#include <cstdint>

#include "common/gzip_inflate.h"

// FASTA/FASTQ record parser over the decoded bytes of a file (gzip or plain input alike).
// Names are whole header lines after the marker; sequences and qualities may
// span several lines. Bytes are read as unsigned values.

// Results of kseq_read besides a sequence length (0 and above).
constexpr int KSEQ_END = -1;        // end of input
// FASTQ '+' line at the end, or a quality that is shorter than its sequence or
// is not followed by its line's end (a line feed or the end of input, after trailing blanks or a carriage return).
constexpr int KSEQ_MALFORMED = -2;
// The file could not be read or decompressed (a truncated gzip stream, say).
// Records complete before the damage are returned first; the record that the
// damage cuts short is not.
constexpr int KSEQ_READ_ERROR = -3;

struct __kstring_t {
    int64_t length = 0;
    int64_t capacity = 0;
    char* text = nullptr;  // owned, kept 0-terminated after length
};

struct __kstream_t {
    // Large enough that plain files are read into it directly.
    static constexpr int BLOCK_SIZE = 1 << 16;
    unsigned char* block = nullptr;  // owned, BLOCK_SIZE bytes
    int32_t next = 0;
    int32_t count = 0;
    int32_t at_end = 0;
    gzip_stream_t* input = nullptr;  // not owned
    bool read_error = false;  // the input stopped at damage, not at its end
    bool past_end = false;    // a byte beyond the last one was asked for
};

struct kseq_t {
    __kstring_t name;
    __kstring_t comment;
    __kstring_t seq;
    __kstring_t qual;
    int32_t next_marker = 0;
    __kstream_t* stream = nullptr;  // owned
};

kseq_t* kseq_init(gzip_stream_t* input);
// Sequence length, or KSEQ_END, KSEQ_MALFORMED or KSEQ_READ_ERROR.
int kseq_read(kseq_t* seq);
// Frees the parser state; the input stays open.
void kseq_destroy(kseq_t* seq);
