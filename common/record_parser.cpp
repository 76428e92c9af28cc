#include "common/record_parser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Byte classes of the sequence scan.
enum : uint8_t { DROP = 0, KEEP = 1, STOP = 2 };

struct byte_classes {
    uint8_t cls[256];
    constexpr byte_classes() : cls() {
        for (int c = 0; c < 256; ++c) cls[c] = (c > 32 && c < 127) ? KEEP : DROP;  // isgraph in the C locale
        cls[static_cast<int>('>')] = STOP;
        cls[static_cast<int>('+')] = STOP;
        cls[static_cast<int>('@')] = STOP;
    }
};
constexpr byte_classes SEQ_CLASSES;

void* checked_realloc(void* p, size_t n) {
    void* q = std::realloc(p, n);
    if (q == nullptr) throw std::bad_alloc();
    return q;
}

// Length of the leading run of sequence letters (KEEP bytes) in [p, end).
inline size_t letter_run(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
#ifdef __SSE2__
    const __m128i min_graphic = _mm_set1_epi8(33), del = _mm_set1_epi8(127);
    const __m128i gt = _mm_set1_epi8('>'), plus = _mm_set1_epi8('+'), at = _mm_set1_epi8('@');
    while (end - q >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // bad: below 33 as a signed byte (so also every byte above 127), 127, or a marker
        __m128i bad = _mm_or_si128(_mm_cmplt_epi8(v, min_graphic), _mm_cmpeq_epi8(v, del));
        __m128i marker = _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_or_si128(_mm_cmpeq_epi8(v, plus), _mm_cmpeq_epi8(v, at)));
        bad = _mm_or_si128(bad, marker);
        int mask = _mm_movemask_epi8(bad);
        if (mask != 0) return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctz(mask));
        q += 16;
    }
#endif
    while (q < end && SEQ_CLASSES.cls[*q] == KEEP) ++q;
    return static_cast<size_t>(q - p);
}

// Length of the leading run of quality bytes (33 to 127) in [p, end).
inline size_t quality_run(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
#ifdef __SSE2__
    const __m128i min_quality = _mm_set1_epi8(33);
    while (end - q >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // bad: below 33 as a signed byte, which takes in every byte above 127
        int mask = _mm_movemask_epi8(_mm_cmplt_epi8(v, min_quality));
        if (mask != 0) return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctz(mask));
        q += 16;
    }
#endif
    while (q < end && *q >= 33 && *q <= 127) ++q;
    return static_cast<size_t>(q - p);
}

int64_t round_up_pow2(int64_t x) {
    int64_t c = 1;
    while (c < x) c <<= 1;
    return c;
}

void reserve(__kstring_t& s, int64_t need) {
    if (s.capacity >= need) return;
    s.capacity = round_up_pow2(need);
    s.text = static_cast<char*>(checked_realloc(s.text, static_cast<size_t>(s.capacity)));
}

void clear(__kstring_t& s) {
    s.length = 0;
    if (s.text != nullptr) s.text[0] = 0;
}

void terminate(__kstring_t& s) {
    reserve(s, s.length + 1);
    s.text[s.length] = 0;
}

// Refills the block; false at the end of input (or after a read error).
bool fill(__kstream_t* ks) {
    if (ks->at_end) return false;
    int n = gzread(ks->file, ks->block, __kstream_t::BLOCK_SIZE);
    ks->next = 0;
    ks->count = n > 0 ? n : 0;
    if (n < __kstream_t::BLOCK_SIZE) {
        ks->at_end = 1;
        int errnum = Z_OK;
        gzerror(ks->file, &errnum);
        if (n < 0 || (errnum != Z_OK && errnum != Z_STREAM_END)) ks->read_error = true;
    }
    return ks->count > 0;
}

inline bool has_bytes(__kstream_t* ks) { return ks->next < ks->count || fill(ks); }

inline int get_byte(__kstream_t* ks) {
    if (!has_bytes(ks)) return -1;
    return ks->block[ks->next++];
}

// Reads up to the next line feed (consumed, not stored). -1 when the input is
// at its end already; otherwise the length, with *newline telling whether a
// line feed ended the line.
int64_t ks_getuntil(__kstream_t* ks, __kstring_t& out, bool* newline) {
    clear(out);
    *newline = false;
    if (!has_bytes(ks)) return -1;
    for (;;) {
        if (!has_bytes(ks)) break;
        const unsigned char* start = ks->block + ks->next;
        size_t avail = static_cast<size_t>(ks->count - ks->next);
        const void* nl = std::memchr(start, '\n', avail);
        size_t take = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - start) : avail;
        reserve(out, out.length + static_cast<int64_t>(take) + 1);
        std::memcpy(out.text + out.length, start, take);
        out.length += static_cast<int64_t>(take);
        ks->next += static_cast<int32_t>(take);
        if (nl) {
            ++ks->next;
            *newline = true;
            break;
        }
    }
    out.text[out.length] = 0;
    return out.length;
}

int finish(kseq_t* seq, int result) { return seq->stream->read_error ? KSEQ_READ_ERROR : result; }

}  // namespace

kseq_t* kseq_init(gzFile file) {
    kseq_t* seq = new kseq_t();
    seq->stream = new __kstream_t();
    seq->stream->block = new unsigned char[__kstream_t::BLOCK_SIZE];
    seq->stream->file = file;
    return seq;
}

void kseq_destroy(kseq_t* seq) {
    if (seq == nullptr) return;
    std::free(seq->name.text);
    std::free(seq->comment.text);
    std::free(seq->seq.text);
    std::free(seq->qual.text);
    delete[] seq->stream->block;
    delete seq->stream;
    delete seq;
}

int kseq_read(kseq_t* seq) {
    __kstream_t* ks = seq->stream;
    if (seq->next_marker == 0) {
        int c;
        while ((c = get_byte(ks)) != -1 && c != '>' && c != '@') {
        }
        if (c == -1) return finish(seq, KSEQ_END);
        seq->next_marker = c;
    }
    clear(seq->comment);
    clear(seq->seq);
    clear(seq->qual);
    bool newline = false;
    if (ks_getuntil(ks, seq->name, &newline) < 0) return finish(seq, KSEQ_END);
    // A header ended by CR LF keeps no carriage return in its name.
    if (seq->name.length > 0 && seq->name.text[seq->name.length - 1] == '\r') seq->name.text[--seq->name.length] = 0;

    // Sequence: graphic bytes up to '>', '+' or '@' wherever they stand.
    __kstring_t& s = seq->seq;
    int stop = -1;
    while (has_bytes(ks)) {
        const unsigned char* p = ks->block + ks->next;
        const unsigned char* end = ks->block + ks->count;
        reserve(s, s.length + (end - p) + 2);
        char* out = s.text + s.length;
        while (p < end) {
            size_t run = letter_run(p, end);
            std::memcpy(out, p, run);
            out += run;
            p += run;
            if (p == end) break;
            unsigned char c = *p++;
            if (SEQ_CLASSES.cls[c] == STOP) {
                stop = c;
                break;
            }
        }
        ks->next = static_cast<int32_t>(p - ks->block);
        s.length = out - s.text;
        if (stop != -1) break;
    }
    terminate(s);
    if (stop == '>' || stop == '@') seq->next_marker = stop;
    if (stop != '+') return finish(seq, static_cast<int>(s.length));

    // FASTQ: skip the rest of the '+' line.
    int c;
    while ((c = get_byte(ks)) != -1 && c != '\n') {
    }
    if (c == -1) return finish(seq, KSEQ_MALFORMED);

    // Quality: bytes 33..127 until it is as long as the sequence; the byte
    // after a complete quality is consumed as well.
    __kstring_t& q = seq->qual;
    reserve(q, s.capacity);
    while (q.length < s.length && has_bytes(ks)) {
        const unsigned char* p = ks->block + ks->next;
        const unsigned char* end = ks->block + ks->count;
        char* out = q.text + q.length;
        char* out_end = q.text + s.length;
        while (p < end && out < out_end) {
            size_t want = static_cast<size_t>(end - p) < static_cast<size_t>(out_end - out)
                              ? static_cast<size_t>(end - p)
                              : static_cast<size_t>(out_end - out);
            size_t run = quality_run(p, p + want);
            std::memcpy(out, p, run);
            out += run;
            p += run;
            if (run < want) ++p;  // a line feed, blank or other byte outside 33..127
        }
        ks->next = static_cast<int32_t>(p - ks->block);
        q.length = out - q.text;
    }
    if (q.length == s.length) get_byte(ks);
    terminate(q);
    seq->next_marker = 0;
    return finish(seq, q.length < s.length ? KSEQ_MALFORMED : static_cast<int>(s.length));
}
