#pragma once
// Steps shared by the simulators: genome loading, the sequence start table,
// window placement, base substitution, the strand draw and FASTQ records.
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/mt_random.h"

struct sim_genome_t {
    std::map<std::string, std::string> seqs;   // name -> letters as in the file
    std::map<std::string, int64_t> starts;     // name -> 1-based start in the concatenation
    int64_t total = 0;
};

// One row of the sequence start table.
struct seq_start_t {
    int64_t start;
    const std::string* name;
    const std::string* seq;
};

// A placed window: where it lies. Its letters are read from the sequence, upper-cased, when needed.
struct window_t {
    const std::string* name = nullptr;
    const std::string* seq = nullptr;
    int64_t position = 0;  // 1-based input position of its first base
};

// 0, or 3 after "ERROR: Cannot open genome file, <name>".
int open_genome_file(const std::string& path, std::ifstream& in);
// Reads the genome and reports its length; the reader's status on failure, or 3
// after "ERROR: Cannot read genome file, <name>".
int load_genome(std::ifstream& in, const std::string& path, sim_genome_t& genome);
// The genome of a single-end simulator, opened, loaded and tabled. When
// `need_window`, it must hold a window of `window_len` A, C, G and T bases, or
// no read could ever be drawn. 0, or the status of the reported failure.
int load_read_genome(const std::string& path, int64_t window_len, bool need_window, sim_genome_t& genome,
                     std::vector<seq_start_t>& table);
// Rows in ascending start. Empty sequences are left out: they share their start
// with the next sequence and would otherwise hide it from every placement.
std::vector<seq_start_t> build_start_table(const sim_genome_t& genome);

// Places a window of `length` bases; false when it does not fit (the draw stays consumed).
bool place_window(int64_t length, int64_t total, const std::vector<seq_start_t>& table, MT_random& rng,
                  window_t& window);

// Upper case of one byte, as std::toupper gives it in the C locale.
char upper_case(char c);
bool all_acgt(const std::string& text);
// Whether the first `length` letters of the window are A, C, G or T in either case.
bool window_is_acgt(const window_t& window, int64_t length);
// Asks the processor for the cache lines of `count` letters of the window from `offset` on.
void prefetch_window(const window_t& window, int64_t offset, int64_t count);
// `count` letters of the window from `offset` on, upper-cased, into `out`.
void copy_window(const window_t& window, int64_t offset, int64_t count, std::string& out);
// compleseq in one pass from both ends, on the same complement table.
void reverse_complement(std::string& text);
// Whether some window of `length` letters, A, C, G and T only in either case, can be placed.
bool has_acgt_window(const std::vector<seq_start_t>& table, int64_t length);
// Length of the longest sequence that a placement can reach.
int64_t longest_sequence(const std::vector<seq_start_t>& table);

// Failed attempts in a row after which a simulator gives up: the genome has
// usable windows, but so few that the run would practically never end.
constexpr int64_t MAX_FAILED_ATTEMPTS = 10000000;
// Counts one failed attempt; false, after a message, once there were too many in a row.
bool note_failed_attempt(int64_t& failed_in_a_row);

// A, C, G or T other than the letter; any other byte becomes A, C or G.
char substitute_base(char letter, MT_random& rng);
// 0 or 1; with 1 the text is reverse-complemented.
int draw_strand(std::string& text, MT_random& rng);

// "I" repeated `read_length` times (empty for 0 or less).
std::string quality_text(int read_length);
// Appends "@"; the caller appends the read name next.
inline void begin_fastq_record(std::string& out) { out += '@'; }
// Appends the rest of the record after its name. The quality line is as long as
// the read, never longer, so a read cut short still makes a valid record.
void end_fastq_record(std::string& out, const std::string& read, const std::string& quality);
