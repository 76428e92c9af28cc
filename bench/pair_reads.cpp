/*
 * Simulates read pairs from the two ends of random templates and writes them to two FASTQ files,
 * record for record in the same order. The parameters are checked first, so that settings which
 * could never yield a pair are refused before the main loop. Each pass then draws a template
 * length and a window, builds both mates, substitutes letters and either writes the pair or starts
 * again. Some pairs are made of random letters instead, as a given share of unmappable reads.
 * Errors give status 3.
 */
#include "bench/pair_reads.h"

#include <cmath>
#include <cstdlib>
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
    std::cerr << "Usage: " << PROG_NAME << " pair_reads <genome_file> <read_len1> <read_len2> <num_pairs> <%_mismatch> "
              << "<avg_template_len> <sd_template_len> <%unmappable> <output_prefix>\n"
              << "    genome_file       -- Reference genome in FASTA format\n"
              << "    read_len1         -- Read length of first pair (forward)\n"
              << "    read_len2         -- Read length of second pair (reverse)\n"
              << "    num_pairs         -- Number of pairs to generate\n"
              << "    %_mismatch        -- Probability that a base will be substituted\n"
              << "    avg_template_len  -- Average length of template\n"
              << "    sd_template_len   -- Standard deviation of template length\n"
              << "    %unmappable       -- % of pairs that are random bases\n"
              << "    output_prefix     -- Output will be <output_prefix>_1.fq and <output_prefix>_2.fq\n"
              << "Template length drawn from a normal distribution where \n"
              << "templates less than the maximum read length are discarded\n\n";
}

// Consecutive template lengths below the longer mate after which the parameters are given up.
constexpr int64_t MAX_SHORT_TEMPLATES = 10000000;

// A normal template length from 48 C library draws (mean 24, deviation 2, so about N(0, 1) after scaling).
int32_t draw_template_length(double mean, double sd) {
    double sum = 0.0;
    // Adding 1 keeps each term above 0 and at most 1 where RAND_MAX is 2147483647. With mean 300
    // and deviation 20, a sum of 26 gives (26 - 24) * 0.5 * 20 + 300 = 320.
    for (int j = 0; j < 48; ++j) sum += (static_cast<double>(std::rand()) + 1.0) * (1.0 / 2147483648.0);
    return static_cast<int32_t>(std::round((sum - 24.0) * 0.5 * sd + mean));
}

void substitute_letters(std::string& mate, double p_mm, MT_random& rng) {
    for (char& c : mate)
        if (rng.uniform_real() <= p_mm) c = substitute_base(c, rng);
}

// Returns false so that it can follow || after a flush or close: it runs only on failure and
// leaves the whole expression false.
bool report_write_failure(const output_file_t& file) {
    std::cerr << "ERROR: Cannot write to reads file, " << file.name << "\n";
    return false;
}

}  // namespace

int pair_reads(command_args args) {
    if (args.size() != 9) {
        print_usage();
        return 3;
    }
    const int read_len1 = strTo<int>(args[1]);
    const int read_len2 = strTo<int>(args[2]);
    const int64_t num_pairs = strTo<int64_t>(args[3]);
    const double p_mm = strTo<double>(args[4]) / 100.0;
    const double mean = strTo<double>(args[5]);
    const double sd = strTo<double>(args[6]);
    const double p_un = strTo<double>(args[7]) / 100.0;
    const std::string& prefix = args[8];
    if (read_len1 < 0 || read_len2 < 0) {
        std::cerr << "ERROR: read_len1 and read_len2 must not be negative\n";
        return 3;
    }
    const int longer = std::max(read_len1, read_len2);
    // Drawn lengths lie within 12 deviations of the mean.
    const double highest = mean + 12.0 * std::fabs(sd);
    const double lowest = mean - 12.0 * std::fabs(sd);
    // Converting a double outside the 32-bit range to int32_t is undefined, so such parameters
    // must be refused before the first draw.
    if (highest > INT32_MAX || lowest < INT32_MIN) {
        std::cerr << "ERROR: avg_template_len and sd_template_len give template lengths beyond " << INT32_MAX
                  << "\n";
        return 3;
    }
    // With mean 100 and deviation 5 a length can reach 160 at most, so mates of 200 letters would
    // be waited for in vain.
    if (std::round(highest) < longer) {
        std::cerr << "ERROR: No template length drawn from avg_template_len and sd_template_len reaches "
                  << "the longer read length, " << longer << "\n";
        return 3;
    }

    std::ifstream genome_in;
    if (int status = open_genome_file(args[0], genome_in)) return status;
    const std::string out_names[2] = {prefix + "_" + toStr(1) + ".fq", prefix + "_" + toStr(2) + ".fq"};
    // The genome is already open and the names are compared before any output is opened, since
    // opening truncates the file.
    if (output_is_an_input({out_names[0], out_names[1]}, {args[0]})) return 3;
    output_file_t out1, out2;
    for (output_file_t* file : {&out1, &out2}) {
        const std::string& name = out_names[file == &out1 ? 0 : 1];
        if (!open_output_file(*file, name)) {
            std::cerr << "ERROR: Cannot write to reads file, " << name << "\n";
            return 3;
        }
    }
    MT_random rng;
    sim_genome_t genome;
    if (int status = load_genome(genome_in, args[0], genome)) return status;
    const std::vector<seq_start_t> table = build_start_table(genome);
    if (num_pairs > 0) {
        // The smallest length the loop can use. With mean 500, deviation 10 and mates of 100, it
        // is 380; if no sequence has 380 bases, no draw could be placed.
        const int64_t shortest = std::max<int64_t>(longer, static_cast<int64_t>(std::round(lowest)));
        if (shortest > longest_sequence(table)) {
            std::cerr << "ERROR: No genome sequence is long enough for a template of " << shortest << " bases\n";
            return 3;
        }
        // Without substitutions a letter other than A, C, G, T in a mate is never replaced.
        if (p_un < 1.0 && p_mm <= 0.0 && !has_acgt_window(table, longer)) {
            std::cerr << "ERROR: The genome holds no window of " << longer
                      << " bases of A, C, G and T only, so no pair can be drawn\n";
            return 3;
        }
    }
    const std::string quality1 = quality_text(read_len1);
    const std::string quality2 = quality_text(read_len2);

    window_t window;
    std::string templ, mate1, mate2;
    int64_t written = 0;
    int64_t failed = 0;
    int64_t short_templates = 0;
    while (written < num_pairs) {
        int32_t length = draw_template_length(mean, sd);
        // Lengths below the longer mate are redrawn, because both mates are cut from inside the
        // template and the offset length - read_len2 must not be negative.
        while (length < longer) {
            if (++short_templates >= MAX_SHORT_TEMPLATES) {
                std::cerr << "ERROR: Template lengths of at least " << longer
                          << " bases are too rare with avg_template_len and sd_template_len\n";
                return 3;
            }
            length = draw_template_length(mean, sd);
        }
        short_templates = 0;
        // Random pairs need a placed window as well, although their letters do not come from it,
        // so their lengths are limited by the genome in the same way.
        if (!place_window(length, genome.total, table, rng, window)) {
            if (!note_failed_attempt(failed)) return 3;
            continue;
        }
        // Both mate ends are seldom in cache; let their loads overlap.
        prefetch_window(window, 0, read_len1);
        prefetch_window(window, length - read_len2, read_len2);
        const bool random_pair = rng.uniform_real() <= p_un;
        int strand;
        if (random_pair) {
            templ.clear();
            for (int32_t j = 0; j < length; ++j) templ += BASE_LETTERS[rng.random_base()];
            strand = draw_strand(templ, rng);
            mate1.assign(templ, 0, static_cast<size_t>(read_len1));
            mate2.assign(templ, static_cast<size_t>(length - read_len2), static_cast<size_t>(read_len2));
        } else {
            // The mates of the reverse-complemented template are the reverse complements of the opposite ends,
            // so only the two ends are copied.
            strand = static_cast<int>(rng.uniform_int(0, 1));
            // With a template of 300 and mates of 100 and 80, strand 0 takes offsets 0 to 99 and
            // 220 to 299. Strand 1 takes 200 to 299 for mate 1 and 0 to 79 for mate 2, both
            // reverse-complemented.
            if (strand == 0) {
                copy_window(window, 0, read_len1, mate1);
                copy_window(window, length - read_len2, read_len2, mate2);
            } else {
                copy_window(window, length - read_len1, read_len1, mate1);
                reverse_complement(mate1);
                copy_window(window, 0, read_len2, mate2);
                reverse_complement(mate2);
            }
        }
        substitute_letters(mate1, p_mm, rng);
        substitute_letters(mate2, p_mm, rng);
        // Tested after substitution, so the final letters decide. A rejected pair is dropped whole
        // and uses up no number, which keeps the numbering free of holes and the two files in
        // step.
        if (!all_acgt(mate1) || !all_acgt(mate2)) {
            if (!note_failed_attempt(failed)) return 3;
            continue;
        }
        failed = 0;
        // Until here both mates read in the template's direction; the second is turned now because
        // the mates of a pair face each other.
        reverse_complement(mate2);

        const int64_t number = ++written;
        for (int mate = 1; mate <= 2; ++mate) {
            std::string& buffer = mate == 1 ? out1.buffer : out2.buffer;
            begin_fastq_record(buffer);
            if (random_pair)
                append_random_pair_read_name(buffer, number, length, strand, mate);
            else
                append_pair_read_name(buffer, number, *window.name, window.position,
                                      window.position + length - read_len2, length, strand, mate);
            end_fastq_record(buffer, mate == 1 ? mate1 : mate2, mate == 1 ? quality1 : quality2);
        }
        if (!flush_output_chunk(out1) && !report_write_failure(out1)) return 3;
        if (!flush_output_chunk(out2) && !report_write_failure(out2)) return 3;
    }
    bool ok = close_output_file(out1) || report_write_failure(out1);
    // The close stands before && so that the second file is closed and reported even when the
    // first one failed.
    ok = (close_output_file(out2) || report_write_failure(out2)) && ok;
    return ok ? 0 : 3;
}
