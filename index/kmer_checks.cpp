/*
 * Prints k-mer sampling results for two commands: one lists every window of both strands of a
 * sequence given as an argument, the other writes depth lines for a file's first record. Both roll
 * a packed code along the letters and test it for sampling, but a non-base letter becomes a random
 * base in the first and breaks the window in the second. Results go to standard output and
 * messages to standard error; rejected input returns 3.
 */
#include "index/kmer_checks.h"

#include <cctype>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "common/constants.h"
#include "common/line_reader.h"
#include "common/mt_random.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"
#include "index/kmer_code.h"

namespace {

// Codes of more than 32 letters do not fit 64 bits.
constexpr int MAX_INSPECT_K = 32;

// Must pass before k serves as a size or shift: a negative k would become a huge size_t, and a
// 33rd letter would shift by 64.
bool valid_k(int k) {
    if (k >= 1 && k <= MAX_INSPECT_K) return true;
    std::cerr << "ERROR: k-mer size must be between 1 and " << MAX_INSPECT_K << ": " << k << "\n";
    return false;
}

// Called once per letter of a strand, so all windows covering a non-base letter share one drawn
// base.
inline uint64_t code_or_random(char letter, MT_random& rng) {
    int c = base_code(letter);
    return c >= 0 ? static_cast<uint64_t>(c) : rng.random_base();
}

void append_unsigned(std::string& out, uint64_t value) {
    // Digits are produced last first, then appended in reverse. The do-while prints 0 as one
    // digit, and a 64-bit value has at most 20.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out += digits[--n];
}

void list_strand_kmers(const std::string& strand, int number, int k, MT_random& rng, std::string& out) {
    if (strand.size() < static_cast<size_t>(k)) return;
    uint64_t code = 0;
    // The first letter takes the lowest bits: letter codes 1, 2, 3 give 1 + 8 + 48 = 57.
    for (int j = 0; j < k; ++j) code |= code_or_random(strand[j], rng) << (2 * j);
    const size_t last = strand.size() - static_cast<size_t>(k);
    for (size_t s = 0;; ++s) {
        out += '[';
        append_unsigned(out, static_cast<uint64_t>(number));
        out += ']';
        out.append(strand, s, static_cast<size_t>(k));
        out += '|';
        append_unsigned(out, code);
        if (is_sampled(code)) out += " *";
        out += '\n';
        // Leaving before the roll keeps strand[s + k] inside the strand: 5 letters with k 3 stop
        // at s = 2.
        if (s == last) break;
        code = roll_code(code, code_or_random(strand[s + k], rng), k);
    }
}

// The first record of a FASTA file: its name and its joined, trimmed lines.
// False when the file could not be read (a directory, say) before the record ended.
bool read_first_record(line_reader_t& in, std::string& name, std::string& seq) {
    std::string_view line;
    while (next_line(in, line)) {
        line = trimmed(line);
        if (line.empty()) continue;
        if (name.empty()) {
            if (line[0] != '>') continue;
            size_t end = 1;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
            name.assign(line.substr(1, end - 1));
            std::cerr << "Found " << name << std::endl;
        } else {
            if (line[0] == '>') return true;
            seq += line;
        }
    }
    // The loop also ends at the end of the file, so the flag tells that from a read error.
    return !in.failed;
}

void depth_line(std::string& out, const std::string& name, uint64_t pos) {
    out += name;
    out += '\t';
    append_unsigned(out, pos);
    out += "\t1\n";
    // Passed on at 1 MiB to limit the text held; the caller writes what remains.
    if (out.size() >= (1u << 20)) {
        std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
    }
}

}  // namespace

int check_idx(command_args args) {
    if (args.size() != 2) {
        std::cerr << "Usage: " << PROG_NAME << " check_idx <seq> <kmer_size>\n"
                  << "    seq       -- Read sequence\n"
                  << "    kmer_size -- k-mer size to analyze\n"
                  << "Output the k-mers within a read that will be used for index mode 1\n" << std::endl;
        return 3;
    }
    int k = strTo<int>(args[1]);
    if (!valid_k(k)) return 3;
    std::string forward = args[0];
    std::string reverse = forward;
    compleseq(reverse);
    MT_random rng;
    std::string out;
    list_strand_kmers(forward, 0, k, rng, out);
    list_strand_kmers(reverse, 1, k, rng, out);
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    return 0;
}

int index_depth(command_args args) {
    if (args.size() != 2) {
        std::cerr << "Usage: " << PROG_NAME << " index_depth <FASTQ file> <kmer_size>\n"
                  << "Get depth for a FASTQ file\n" << std::endl;
        return 3;
    }
    int k = strTo<int>(args[1]);
    if (!valid_k(k)) return 3;
    line_reader_t in;
    if (!open_line_reader(in, args[0])) {
        std::cerr << "Error: cannot open input file: " << args[0] << "\n";
        return 3;
    }
    if (standard_output_is_an_input({args[0]})) return 3;
    std::string name, seq;
    if (!read_first_record(in, name, seq)) {
        std::cerr << "Error: cannot read input file: " << args[0] << "\n";
        return 3;
    }

    // Window starts are 1-based. After a non-base letter that follows the first
    // complete window, every letter read until the next complete window writes
    // the start of the window it would end.
    std::string out;
    const uint64_t window = static_cast<uint64_t>(k);
    uint64_t run = 0, code = 0;
    bool started = false, recovering = false;
    for (uint64_t i = 1; i <= seq.size(); ++i) {
        int c = base_code(seq[i - 1]);
        // Tested before the letter is handled, so the letter that starts recovery writes one line,
        // not two. With k 3 and 8 letters, only the fifth a non-base, that letter writes 3 and the
        // next three write 4, 5 and 6. Recovery follows a complete window, so the subtraction
        // cannot wrap.
        if (recovering) depth_line(out, name, i + 1 - window);
        if (c < 0) {
            run = 0;
            code = 0;
            if (started && !recovering) {
                depth_line(out, name, i + 1 - window);
                recovering = true;
            }
            continue;
        }
        code = roll_code(code, static_cast<uint64_t>(c), k);
        // Capped at the window size, so it only tells whether the last k letters were all bases.
        if (run < window) ++run;
        if (run < window) continue;
        started = true;
        recovering = false;
        if (is_sampled(code)) depth_line(out, name, i + 1 - window);
    }
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
    return 0;
}
