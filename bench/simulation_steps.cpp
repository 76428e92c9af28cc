/*
 * Provides the steps for simulating reads from a genome: loading it, drawing windows, changing
 * letters and formatting FASTQ. load_read_genome reads the sequences and builds a table of their
 * starts, which place_window searches to turn a random genome position into a window. That window
 * is what window_is_acgt, prefetch_window and copy_window work on. Table rows and windows hold
 * pointers into the loaded genome, so it must outlive them and stay unchanged. Random draws come
 * from the caller's generator, so their order determines the output.
 */
#include "bench/simulation_steps.h"

#include <emmintrin.h>

#include <algorithm>
#include <iostream>

#include "common/bases.h"
#include "common/genome_reader.h"

namespace {

// Byte tables of the hot loops: upper case as the C locale has it and the
// A/C/G/T tests, after upper-casing and in either case.
struct byte_tables_t {
    char upper[256];
    bool acgt[256];
    bool acgt_any_case[256];
};

constexpr byte_tables_t make_byte_tables() {
    byte_tables_t t{};
    // An int counter can reach 256 and end the loop, which an unsigned char could not.
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        t.acgt[c] = c == 'A' || c == 'C' || c == 'G' || c == 'T';
        t.acgt_any_case[c] = t.acgt[c] || c == 'a' || c == 'c' || c == 'g' || c == 't';
    }
    return t;
}

constexpr byte_tables_t BYTES = make_byte_tables();

}  // namespace

int open_genome_file(const std::string& path, std::ifstream& in) {
    in.open(path);
    if (!in.is_open()) {
        std::cerr << "ERROR: Cannot open genome file, " << path << "\n";
        return 3;
    }
    return 0;
}

int load_genome(std::ifstream& in, const std::string& path, sim_genome_t& genome) {
    int status = read_genome(in, genome.seqs, genome.starts, genome.total);
    if (status == GENOME_READ_ERROR) {
        std::cerr << "ERROR: Cannot read genome file, " << path << "\n";
        return 3;
    }
    // Other non-zero statuses of read_genome are passed on without a message from here.
    if (status != 0) return status;
    std::cerr << "Genome Length: " << genome.total << "\n";
    return 0;
}

int load_read_genome(const std::string& path, int64_t window_len, bool need_window, sim_genome_t& genome,
                     std::vector<seq_start_t>& table) {
    std::ifstream in;
    if (int status = open_genome_file(path, in)) return status;
    if (int status = load_genome(in, path, genome)) return status;
    table = build_start_table(genome);
    if (need_window && !has_acgt_window(table, window_len)) {
        std::cerr << "ERROR: The genome holds no window of " << window_len
                  << " bases of A, C, G and T only, so no read can be drawn\n";
        return 3;
    }
    return 0;
}

std::vector<seq_start_t> build_start_table(const sim_genome_t& genome) {
    std::vector<seq_start_t> table;
    for (const auto& entry : genome.starts) {
        const std::string& seq = genome.seqs.at(entry.first);
        // An empty sequence has no base for a window to start on, so it gets no row.
        if (seq.empty()) continue;
        table.push_back({entry.second, &entry.first, &seq});
    }
    // place_window finds its row by binary search, which needs ascending starts.
    std::sort(table.begin(), table.end(),
              [](const seq_start_t& a, const seq_start_t& b) { return a.start < b.start; });
    return table;
}

// Draws one start over the whole genome and rejects a window that runs past the end of its
// sequence. With sequences of 100 and 50 bases starting at 1 and 101 and length 20, draws run from
// 1 to 131: 95 fails because 95 + 19 exceeds 100, while 110 gives position 10 in the second. On
// false the window is left untouched, though a number may have been drawn.
bool place_window(int64_t length, int64_t total, const std::vector<seq_start_t>& table, MT_random& rng,
                  window_t& window) {
    if (total - length + 1 < 1 || table.empty()) return false;
    int64_t e = rng.uniform_int(1, total - length + 1);
    auto after = std::upper_bound(table.begin(), table.end(), e,
                                  [](int64_t value, const seq_start_t& row) { return value < row.start; });
    if (after == table.begin()) return false;
    const seq_start_t& row = *(after - 1);
    int64_t p = e - row.start + 1;
    if (p + length - 1 > static_cast<int64_t>(row.seq->size())) return false;
    window.name = row.name;
    window.seq = row.seq;
    window.position = p;
    return true;
}

// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
char upper_case(char c) { return BYTES.upper[static_cast<unsigned char>(c)]; }

bool all_acgt(const std::string& text) {
    bool ok = true;
    for (char c : text) ok &= BYTES.acgt[static_cast<unsigned char>(c)];
    return ok;
}

bool window_is_acgt(const window_t& window, int64_t length) {
    const char* letters = window.seq->data() + (window.position - 1);
    int64_t j = 0;
    // Sixteen letters at a time: with 0x20 set, only A and a give 'a', and so on.
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i a = _mm_set1_epi8('a'), c = _mm_set1_epi8('c'), g = _mm_set1_epi8('g'), t = _mm_set1_epi8('t');
    // Only whole blocks inside the window are loaded; for length 150 nine blocks cover 144 letters
    // and the loop below tests the last 6.
    for (; j + 16 <= length; j += 16) {
        // x: the 16 letters, lower-cased where they are letters
        const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + j)), case_bit);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, c)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, g), _mm_cmpeq_epi8(x, t)));
        if (_mm_movemask_epi8(hit) != 0xFFFF) return false;
    }
    bool ok = true;
    for (; j < length; ++j) ok &= BYTES.acgt_any_case[static_cast<unsigned char>(letters[j])];
    return ok;
}

void prefetch_window(const window_t& window, int64_t offset, int64_t count) {
    const char* from = window.seq->data() + (window.position - 1 + offset);
    for (int64_t j = 0; j < count; j += 64) __builtin_prefetch(from + j);
    // A range that starts late in a cache line can reach one line more than the steps touch: 100
    // bytes from line offset 60 are stepped at 60 and 124, but end at 159 in a third line.
    if (count > 0) __builtin_prefetch(from + count - 1);
}

// The offset counts from 0 within the window, whose position counts from 1. The range is not
// checked, so it must lie inside the sequence.
void copy_window(const window_t& window, int64_t offset, int64_t count, std::string& out) {
    const unsigned char* from =
        reinterpret_cast<const unsigned char*>(window.seq->data()) + (window.position - 1 + offset);
    out.resize(static_cast<size_t>(count));
    for (int64_t j = 0; j < count; ++j) out[static_cast<size_t>(j)] = BYTES.upper[from[j]];
}

void reverse_complement(std::string& text) {
    if (text.empty()) return;
    // One pass from both ends; the middle letter of an odd length meets itself.
    for (size_t i = 0, j = text.size() - 1; i <= j; ++i, --j) {
        const char left = COMPLEMENT.of[static_cast<unsigned char>(text[i])];
        text[i] = COMPLEMENT.of[static_cast<unsigned char>(text[j])];
        text[j] = left;
        // For a single letter j is 0 here, and decrementing it would wrap to a huge index and keep
        // the loop running.
        if (j == 0) break;
    }
}

bool has_acgt_window(const std::vector<seq_start_t>& table, int64_t length) {
    if (table.empty()) return false;
    if (length <= 0) return true;
    for (const seq_start_t& row : table) {
        // The run restarts with each sequence because a window cannot span two of them.
        int64_t run = 0;
        for (char c : *row.seq) {
            run = base_code_of(static_cast<unsigned char>(c)) >= 0 ? run + 1 : 0;
            if (run >= length) return true;
        }
    }
    return false;
}

int64_t longest_sequence(const std::vector<seq_start_t>& table) {
    int64_t longest = 0;
    for (const seq_start_t& row : table) longest = std::max(longest, static_cast<int64_t>(row.seq->size()));
    return longest;
}

// The caller owns the counter and must zero it after a success, or the failures counted are not in
// a row.
bool note_failed_attempt(int64_t& failed_in_a_row) {
    if (++failed_in_a_row < MAX_FAILED_ATTEMPTS) return true;
    std::cerr << "ERROR: " << MAX_FAILED_ATTEMPTS
              << " attempts in a row found no usable window in the genome; giving up\n";
    return false;
}

char substitute_base(char letter, MT_random& rng) {
    int code = base_code_of(static_cast<unsigned char>(letter));
    // An offset of 1 to 3 can never lead back to the same base: code 2 with offset 3 gives 5 % 4 =
    // 1.
    int64_t offset = rng.uniform_int(1, 3);
    return BASE_LETTERS[(code + offset) % 4];
}

int draw_strand(std::string& text, MT_random& rng) {
    int strand = static_cast<int>(rng.uniform_int(0, 1));
    if (strand == 1) reverse_complement(text);
    return strand;
}

std::string quality_text(int read_length) {
    // A negative length gives an empty text; cast directly, it would become an enormous size.
    return std::string(read_length > 0 ? static_cast<size_t>(read_length) : 0, 'I');
}

// Expects the header line already in out, without its line end. A longer quality text is cut to
// the read, so one text can serve reads of differing lengths.
void end_fastq_record(std::string& out, const std::string& read, const std::string& quality) {
    out += '\n';
    out += read;
    out += "\n+\n";
    out.append(quality, 0, std::min(read.size(), quality.size()));
    out += '\n';
}
