#pragma once
#include <zlib.h>

#include <cstdint>

// FASTA/FASTQ record parser over a zlib reader (gzip or plain input alike).
// Names are whole header lines after the marker; sequences and qualities may
// span several lines. Bytes are read as unsigned values.

// Results of kseq_read besides a sequence length (0 and above).
constexpr int KSEQ_END = -1;        // end of input
// FASTQ '+' line at the end, or a quality that is shorter than its sequence or
// is not followed by its line's end (a line feed or the end of input, after trailing blanks or a carriage return).
constexpr int KSEQ_MALFORMED = -2;
constexpr int KSEQ_READ_ERROR = -3; // the file could not be read or decompressed (a truncated gzip stream, say)

struct __kstring_t {
    int64_t length = 0;
    int64_t capacity = 0;
    char* text = nullptr;  // owned, kept 0-terminated after length
};

struct __kstream_t {
    // Large enough that zlib fills it directly, without copying through its own buffer.
    static constexpr int BLOCK_SIZE = 1 << 16;
    unsigned char* block = nullptr;  // owned, BLOCK_SIZE bytes
    int32_t next = 0;
    int32_t count = 0;
    int32_t at_end = 0;
    gzFile file = nullptr;  // not owned
    bool read_error = false;  // zlib reported an error; the input stops there
};

struct kseq_t {
    __kstring_t name;
    __kstring_t comment;
    __kstring_t seq;
    __kstring_t qual;
    int32_t next_marker = 0;
    __kstream_t* stream = nullptr;  // owned
};

kseq_t* kseq_init(gzFile file);
// Sequence length, or KSEQ_END, KSEQ_MALFORMED or KSEQ_READ_ERROR.
int kseq_read(kseq_t* seq);
// Frees the parser state; the zlib reader stays open.
void kseq_destroy(kseq_t* seq);
