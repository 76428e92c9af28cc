#include "common/record_parser.h"

#include <emmintrin.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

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

// Bit i set where byte i of the 16 is not a plain sequence letter (not graphic,
// or one of the record markers '>', '+', '@'); bytes above 127 are negative here.
inline unsigned seq_special_mask(__m128i v) {
    __m128i graphic = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(32)), _mm_cmplt_epi8(v, _mm_set1_epi8(127)));
    __m128i marker = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')), _mm_cmpeq_epi8(v, _mm_set1_epi8('+'))),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('@')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(graphic, _mm_set1_epi8(-1))) |
                                 _mm_movemask_epi8(marker));
}

// Copies sixteen bytes at a time while none of them is special, and stops at
// the first special byte (or when fewer than sixteen bytes or room are left);
// the caller looks at the bytes from there one at a time.
template <unsigned (*special_mask)(__m128i)>
inline void copy_plain_run(const unsigned char*& p, const unsigned char* end, char*& out, const char* out_end) {
    while (end - p >= 16 && out_end - out >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned special = special_mask(v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        int keep = special == 0 ? 16 : __builtin_ctz(special);
        p += keep;
        out += keep;
        if (special != 0) return;
    }
}

// First line feed in [p, end), or end. Header lines are short: a library call costs more than the scan.
inline const unsigned char* find_newline(const unsigned char* p, const unsigned char* end) {
    const __m128i nl = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), nl)));
        if (m != 0) return p + __builtin_ctz(m);
    }
    while (p < end && *p != '\n') ++p;
    return p;
}

// Bit i set where byte i is outside the quality range 33..127.
inline unsigned qual_special_mask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(32)))) ^ 0xFFFFu;
}

void* checked_realloc(void* p, size_t n) {
    void* q = std::realloc(p, n);
    if (q == nullptr) throw std::bad_alloc();
    return q;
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
    if (ks->at_end) {
        ks->past_end = true;
        return false;
    }
    size_t n = read_gzip_stream(*ks->input, ks->block, __kstream_t::BLOCK_SIZE);
    ks->next = 0;
    ks->count = static_cast<int32_t>(n);
    if (n < static_cast<size_t>(__kstream_t::BLOCK_SIZE)) {
        ks->at_end = 1;
        ks->read_error = ks->input->error != gzip_error::none;
    }
    if (n == 0) ks->past_end = true;
    return n > 0;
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
        const unsigned char* nl = find_newline(start, start + avail);
        size_t take = static_cast<size_t>(nl - start);
        if (take == avail) nl = nullptr;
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

// Damage in the input cuts short the record that needed a byte beyond the
// last decoded one; a record complete before it is returned as it is.
int finish(kseq_t* seq, int result) {
    return seq->stream->read_error && seq->stream->past_end ? KSEQ_READ_ERROR : result;
}

}  // namespace

kseq_t* kseq_init(gzip_stream_t* input) {
    kseq_t* seq = new kseq_t();
    seq->stream = new __kstream_t();
    seq->stream->block = new unsigned char[__kstream_t::BLOCK_SIZE];
    seq->stream->input = input;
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
        reserve(s, s.length + (end - p) + 16 + 2);
        char* out = s.text + s.length;
        while (p < end) {
            copy_plain_run<seq_special_mask>(p, end, out, out + (end - p));
            if (p == end) break;
            unsigned char c = *p++;
            uint8_t k = SEQ_CLASSES.cls[c];
            if (k == KEEP) {
                *out++ = static_cast<char>(c);
            } else if (k == STOP) {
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

    // Quality: bytes 33..127 until it is as long as the sequence, across lines.
    __kstring_t& q = seq->qual;
    reserve(q, s.capacity);
    while (q.length < s.length && has_bytes(ks)) {
        const unsigned char* p = ks->block + ks->next;
        const unsigned char* end = ks->block + ks->count;
        char* out = q.text + q.length;
        char* out_end = q.text + s.length;
        while (p < end && out < out_end) {
            copy_plain_run<qual_special_mask>(p, end, out, out_end);
            if (p == end || out == out_end) break;
            unsigned char b = *p++;
            if (b >= 33 && b <= 127) *out++ = static_cast<char>(b);
        }
        ks->next = static_cast<int32_t>(p - ks->block);
        q.length = out - q.text;
    }
    // Being read by length, a quality shows only by the byte after it that it
    // filled its line exactly: any byte but a line end means it took text from
    // the next line (too short) or stopped inside its own line (too long).
    bool line_ended = false;
    if (q.length == s.length) {
        // Blanks and a carriage return before the line end are trailing space, not text.
        int after = get_byte(ks);
        while (after == ' ' || after == '\t' || after == '\r') after = get_byte(ks);
        line_ended = after == '\n' || after == -1;
    }
    terminate(q);
    seq->next_marker = 0;
    return finish(seq, line_ended ? static_cast<int>(s.length) : KSEQ_MALFORMED);
}
