/*
 * Writes simulated single-end reads as FASTQ to standard output. Each round of the main loop draws
 * whether the read is random letters or comes from the genome. A genome read takes a usable
 * window, copies its front, optionally through the homopolymer model, and then gets its
 * substitutions and strand. A rejected window produces no read and starts a new round. One
 * generator serves all draws, so their order determines the reads.
 */
#include "bench/single_reads.h"

#include <iostream>

#include "bench/simulation_steps.h"
#include "bench/truth_formats.h"
#include "common/bases.h"
#include "common/constants.h"
#include "common/mt_random.h"
#include "common/output_file.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"

namespace {

void print_usage() {
    std::cerr << "Usage: " << PROG_NAME
              << " single_reads [-i] <genome_file> <read_len> <num_reads> <%_mismatch> <%_unmappable>\n"
              << "    -i           -- use ion torrent error profile\n"
              << "    genome_file  -- FASTA file of reference sequences\n"
              << "    read_len     -- Read length to generate\n"
              << "    num_reads    -- Number of reads to generate\n"
              << "    %_mismatch   -- Probability that a base is substituted\n"
              << "    %_unmappable -- Probability that a read will be random bases\n"
              << "Generate random single-end reads from genome, each with a specified error profile.\n"
              << "Outputted in FASTQ format to stdout\n\n";
}

// Indel probability after a homopolymer run of the given length (5 and more share the last).
double homopolymer_indel_rate(int64_t run_length) {
    static constexpr double RATES[] = {0.0, 0.0, 0.001, 0.007, 0.018, 0.025};
    // A run of 3 gives 0.007 and a run of 9 gives 0.025.
    return RATES[run_length < 5 ? run_length : 5];
}

// The read body from the window with homopolymer indels.
void build_body(const std::string& window, MT_random& rng, std::string& body) {
    body.clear();
    if (window.empty()) return;
    char run_base = window[0];
    int64_t run_length = 1;
    body += run_base;
    for (size_t j = 1; j < window.size(); ++j) {
        const char w = window[j];
        if (w == run_base) {
            body += w;
            ++run_length;
            continue;
        }
        // One draw is made where a run ends. In AAAC the run of 3 has an indel chance of 0.007; a
        // second draw then either gives AAAAC or drops the C, leaving AAA. The window's last run
        // has no base after it and so gets no indel.
        if (rng.uniform_real() > homopolymer_indel_rate(run_length)) {
            body += w;
        } else if (rng.uniform_real() > 0.5) {
            body += run_base;  // the ended run gains a base
            body += w;
        }  // else: the first base of the next run is dropped
        // Runs are measured in the window, so the next run counts its full length even if its
        // first base was dropped.
        run_base = w;
        run_length = 1;
    }
}

}  // namespace

int single_reads(command_args args) {
    bool ion = false;
    if (args.size() == 6 && args[0] == "-i") {
        ion = true;
        // With the flag removed, the positional arguments have the same indexes in both modes.
        args.erase(args.begin());
    }
    if (args.size() != 5) {
        print_usage();
        return 3;
    }
    const int read_len = strTo<int>(args[1]);
    const int64_t num_reads = strTo<int64_t>(args[2]);
    const double p_mm = strTo<double>(args[3]) / 100.0;
    const double p_un = strTo<double>(args[4]) / 100.0;
    if (read_len < 0) {
        std::cerr << "ERROR: read_len must not be negative\n";
        return 3;
    }

    // Ion reads can lose bases, so they are cut from twice the read length: 100 takes a window of
    // 200. The plain mode requires the same window but copies only its first half. Widening before
    // doubling avoids int overflow.
    const int64_t window_len = 2 * static_cast<int64_t>(read_len);
    if (standard_output_is_an_input({args[0]})) return 3;
    sim_genome_t genome;
    std::vector<seq_start_t> table;
    // Every read is random when p_un >= 1; otherwise some window must exist or no attempt could succeed.
    if (int status = load_read_genome(args[0], window_len, num_reads > 0 && p_un < 1.0, genome, table))
        return status;
    MT_random rng;
    const std::string quality = quality_text(read_len);
    // Outside 0 to 1 no substitution is made and the read name receives -1 as the count.
    const bool count_substitutions = p_mm >= 0.0 && p_mm <= 1.0;

    output_file_t out;
    use_standard_output(out);
    window_t window;
    std::string letters, body, read;
    int64_t written = 0;
    int64_t failed = 0;
    while (written < num_reads) {
        const double u0 = rng.uniform_real();
        if (u0 <= p_un) {
            read.clear();
            for (int j = 0; j < read_len; ++j) read += BASE_LETTERS[rng.random_base()];
            begin_fastq_record(out.buffer);
            append_random_single_read_name(out.buffer, ++written);
        } else {
            // The order matters: letters can be tested only once place_window has filled the
            // window.
            if (!place_window(window_len, genome.total, table, rng, window) || !window_is_acgt(window, window_len)) {
                if (!note_failed_attempt(failed)) return 3;
                continue;
            }
            failed = 0;
            if (ion) {
                copy_window(window, 0, window_len, letters);
                build_body(letters, rng, body);
                read.assign(body, 0, std::min(body.size(), static_cast<size_t>(read_len)));
            } else {
                copy_window(window, 0, read_len, read);  // the body is the window itself
            }
            int64_t substitutions = -1;
            if (count_substitutions) {
                substitutions = 0;
                for (int j = 0; j < read_len; ++j)
                    if (rng.uniform_real_closed() < p_mm) ++substitutions;
            }
            // Positions are drawn with replacement, so one letter can be hit twice and even return
            // to its input value; the count is of substitutions made, not of differences. With
            // read_len 0 the count is 0, so no position is drawn from an empty read.
            for (int64_t k = 0; k < substitutions; ++k) {
                const int64_t q = rng.uniform_int(1, static_cast<int64_t>(read.size()));
                read[q - 1] = substitute_base(read[q - 1], rng);
            }
            // Turning the strand comes after the substitutions and does not alter the window, so
            // the name still gets the position on the input strand.
            const int strand = draw_strand(read, rng);
            begin_fastq_record(out.buffer);
            append_single_read_name(out.buffer, ++written, *window.name, window.position, substitutions, strand);
        }
        end_fastq_record(out.buffer, read, quality);
        // A failed write to standard output is reported by main, which sees the stream's error.
        if (!flush_output_chunk(out)) return 3;
    }
    return close_output_file(out) ? 0 : 3;
}
