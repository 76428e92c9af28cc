/*
 * Simulates single-end reads that carry gaps of a chosen number and length. Each pass of the main
 * loop draws a window of the genome, copies it, applies deletions or insertions, then
 * substitutions, then a strand, and writes a FASTQ record whose name holds the true position. A
 * window that cannot be placed or holds other letters than A, C, G and T is drawn again. Errors
 * give status 3.
 */
#include "bench/gap_reads.h"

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
    std::cerr << "Usage: " << PROG_NAME << " gap_reads [-i] <genome_file> <read_len>"
              << " <num_reads> <%_mismatch> <num_gaps> <gap_len>\n"
              << "    -i           -- use ion torrent error profile\n"
              << "    genome_file  -- FASTA file of reference sequences\n"
              << "    read_len     -- Read length to generate\n"
              << "    num_reads    -- Number of reads to generate\n"
              << "    %_mismatch   -- Probability that a base is substituted\n"
              << "    num_gaps     -- Total number of gaps in each read\n"
              << "    gap_len      -- Length of each gap in each read (negative means insertion)\n"
              << "Generate random reads from genome, each has specified gap number and length.\n"
              << "Outputted in FASTQ format to stdout\n\n";
}

// Up to `gaps` deletions of `length` letters, then the tail refilled from behind the window.
void make_deletions(const window_t& window, int read_len, int gaps, int length, MT_random& rng, std::string& read) {
    // Stops early once the read is no longer than one gap, so at least one letter is left. With 10
    // letters and length 3, the first start q lies in 1 to 8; 7 letters remain and the next lies
    // in 1 to 5.
    for (int k = 0; k < gaps && static_cast<size_t>(length) < read.size(); ++k) {
        const int64_t q = rng.uniform_int(1, static_cast<int64_t>(read.size()) - length + 1);
        read.erase(static_cast<size_t>(q - 1), static_cast<size_t>(length));
    }
    const size_t missing = static_cast<size_t>(read_len) - read.size();
    // The 0-based index of the first letter behind the window: position 5 with read_len 10 covers
    // indexes 4 to 13, so refilling starts at 14. It stops at the end of the sequence, which can
    // leave the read shorter than read_len.
    const size_t from = static_cast<size_t>(window.position - 1) + static_cast<size_t>(read_len);
    for (size_t j = 0; j < missing && from + j < window.seq->size(); ++j)
        read += upper_case((*window.seq)[from + j]);
}

// `gaps` insertions of `length` random letters, then the read cut back to `read_len`.
void make_insertions(int read_len, int gaps, int length, MT_random& rng, std::string& read, std::string& letters) {
    for (int k = 0; k < gaps; ++k) {
        const int64_t q = rng.uniform_int(1, static_cast<int64_t>(read.size()) - length + 1);
        letters.clear();
        for (int j = 0; j < length; ++j) letters += BASE_LETTERS[rng.random_base()];
        read.insert(static_cast<size_t>(q - 1), letters);
    }
    // Letters pushed past the end are lost: two insertions of 3 into 10 letters make 16, of which
    // the first 10 stay.
    if (read.size() > static_cast<size_t>(read_len)) read.resize(static_cast<size_t>(read_len));
}

}  // namespace

int gap_reads(command_args args) {
    if (args.size() != 6) {
        print_usage();
        return 3;
    }
    const int read_len = strTo<int>(args[1]);
    const int64_t num_reads = strTo<int64_t>(args[2]);
    const double p_mm = strTo<double>(args[3]) / 100.0;
    const int num_gaps = strTo<int>(args[4]);
    const int gap_len = strTo<int>(args[5]);
    if (read_len < 0) {
        std::cerr << "ERROR: read_len must not be negative\n";
        return 3;
    }
    // The first insertion needs a position among read_len + 1 - length + 1 >= 1 places.
    if (gap_len < 0 && num_gaps > 0 && -static_cast<int64_t>(gap_len) > static_cast<int64_t>(read_len) + 1) {
        std::cerr << "ERROR: An insertion (negative gap_len) can be at most read_len + 1 = "
                  << static_cast<int64_t>(read_len) + 1 << " bases long\n";
        return 3;
    }

    if (standard_output_is_an_input({args[0]})) return 3;
    sim_genome_t genome;
    std::vector<seq_start_t> table;
    if (int status = load_read_genome(args[0], read_len, num_reads > 0, genome, table)) return status;
    MT_random rng;
    const std::string quality = quality_text(read_len);

    output_file_t out;
    use_standard_output(out);
    window_t window;
    std::string read, letters;
    int64_t written = 0;
    int64_t failed = 0;
    while (written < num_reads) {
        // The length test comes first because the letters can be examined only in a window that
        // was placed.
        if (!place_window(read_len, genome.total, table, rng, window) || !window_is_acgt(window, read_len)) {
            if (!note_failed_attempt(failed)) return 3;
            continue;
        }
        // Only failures in a row count towards giving up, so a long run with scattered bad windows
        // goes on.
        failed = 0;
        copy_window(window, 0, read_len, read);
        if (gap_len > 0) make_deletions(window, read_len, num_gaps, gap_len, rng, read);
        // Without insertions the read keeps its R letters; -gap_len is only formed when it is in range.
        else if (gap_len < 0 && num_gaps > 0) make_insertions(read_len, num_gaps, -gap_len, rng, read, letters);
        int64_t substitutions = 0;
        // Runs after the gaps, so inserted and refilled letters can be substituted too. The count
        // goes into the read's name, but the gaps are not part of it.
        for (char& c : read) {
            if (rng.uniform_real() <= p_mm) {
                c = substitute_base(c, rng);
                ++substitutions;
            }
        }
        const int strand = draw_strand(read, rng);
        begin_fastq_record(out.buffer);
        append_single_read_name(out.buffer, ++written, *window.name, window.position, substitutions, strand);
        end_fastq_record(out.buffer, read, quality);
        // A failed write to standard output is reported by main, which sees the stream's error.
        if (!flush_output_chunk(out)) return 3;
    }
    return close_output_file(out) ? 0 : 3;
}
