/*
 * Applies random substitutions, deletions and insertions to a FASTA genome and records where each
 * input letter ended up. The entry point opens the input and three outputs, loads the genome and
 * hands its sequences one by one to a mutation pass. That pass walks the letters once and builds
 * the mutated text, the edit lines and the run-encoded map pairs in step. All sequences share one
 * random generator, so adding, dropping or reordering a draw can change whatever is generated
 * after it.
 */
#include "bench/random_genome.h"

#include <cmath>
#include <cstdint>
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
              << " random_genome <genome_file> <%_mismatch> <%_gapped> <gap_len_param> <output_prefix>\n"
              << "    genome_file    -- FASTA file of reference sequences\n"
              << "    %_mismatch     -- Probability that a base is substituted\n"
              << "    %_gapped       -- Probability that a gap or insertion is opened\n"
              << "    gap_len_param    -- Parameter in power law distribution (specify 1 for human genome)\n"
              << "    output_prefix  -- Output files are <output_prefix>{.fa, .fa.map and .edits}\n"
              << "Generate a haploid genome with specified mutation rates\n\n";
}

constexpr int FASTA_LINE = 50;
// Positions in the map file are 32 bits wide.
constexpr uint64_t MAX_MAP_POSITION = UINT32_MAX;

// Probabilities are fractions here: an argument of 2 (percent) is stored as 0.02. The gap
// parameter is an exponent and stays unscaled.
struct mutation_params_t {
    double p_snp;
    double p_gap;
    double gap_param;
};

struct mutation_counts_t {
    int64_t snps = 0;
    int64_t dels = 0;
    int64_t inss = 0;
};

struct genome_outputs_t {
    output_file_t fasta;
    output_file_t edits;
    output_file_t map;
};

// The integer part of (1 - u)^(-A); lengths past 64 bits saturate.
uint64_t gap_length(double u, double gap_param) {
    // With u = 0.6 and A = 1 this is 1 / 0.4 = 2.5, so the length is 2; A = 2 gives 6.25 and thus
    // 6.
    double length = std::exp(std::log(1.0 - u) * (-gap_param));
    // Written as a negated less-than so that NaN saturates too; converting NaN or a double of 2^64
    // or more to uint64_t would be undefined.
    if (!(length < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<uint64_t>(length);
}

// Counts one written base of the mutated sequence and breaks its line every 50.
inline void write_base(std::string& fasta, char base, uint64_t& written) {
    fasta += base;
    ++written;
    if (written % FASTA_LINE == 0) fasta += '\n';
}

bool report_write_failure(const output_file_t& file, const char* what) {
    std::cerr << "ERROR: Cannot write " << what << " file, " << file.name << "\n";
    return false;
}

// Leaves out the map, whose block for a sequence is complete only after the last letter.
bool flush_chunks(genome_outputs_t& out) {
    if (!flush_output_chunk(out.fasta)) return report_write_failure(out.fasta, "genome");
    if (!flush_output_chunk(out.edits)) return report_write_failure(out.edits, "edits");
    return true;
}

// Mutates one sequence; false after a reported error.
bool mutate_sequence(const std::string& name, const std::string& seq, const mutation_params_t& params,
                     MT_random& rng, genome_outputs_t& out, mutation_counts_t& counts,
                     std::vector<map_pair_t>& pairs) {
    if (seq.size() > MAX_MAP_POSITION) {
        std::cerr << "ERROR: Sequence " << name << " is longer than " << MAX_MAP_POSITION << " bases\n";
        return false;
    }
    std::string& fasta = out.fasta.buffer;
    fasta += '>';
    fasta += name;
    fasta += '\n';
    append_u64_le(out.map.buffer, name.size());
    out.map.buffer += name;

    pairs.clear();
    map_run_encoder_t enc;
    uint64_t written = 0;  // bases written so far, the mutated position of the last one
    uint64_t deleting = 0; // letters still to delete
    const uint64_t n = seq.size();
    for (uint64_t i = 1; i <= n; ++i) {
        const char letter = seq[i - 1];
        // Letters inside a running deletion consume no random draws. Their map value is 0, which
        // cannot be mistaken for a position because written positions start at 1.
        if (deleting > 0) {
            --deleting;
            map_runs_push(enc, 0, pairs);
            continue;
        }
        const char c = upper_case(letter);
        // Drawn before the N test, so an N uses up one draw too, though it is copied whatever the
        // value.
        const double u1 = rng.uniform_real();
        if (c == 'N') {
            write_base(fasta, 'N', written);
        } else if (u1 <= params.p_snp) {
            const char b = BASE_LETTERS[rng.random_base()];
            write_base(fasta, b, written);
            // The drawn base can equal the input letter; then nothing has changed, so there is no
            // edit line and no count.
            if (b != c) {
                append_snp_line(out.edits.buffer, name, i, c, b);
                ++counts.snps;
            }
        } else if (rng.uniform_real() > params.p_gap) {
            write_base(fasta, c, written);
        } else {
            const uint64_t length = gap_length(rng.uniform_real(), params.gap_param);
            const double u4 = rng.uniform_real();
            if (u4 <= 0.5) {
                // A deletion may reach past the end: with n = 100, i = 98 and length 5, only 3
                // letters are available. The edits line gets both figures, and the surplus
                // vanishes with the local counter when the loop ends.
                const uint64_t available = std::min<uint64_t>(length, n - i + 1);
                append_del_line(out.edits.buffer, name, i, seq.data() + (i - 1), available, length);
                ++counts.dels;
                map_runs_push(enc, 0, pairs);
                // The current letter is the first one deleted. The subtraction cannot wrap,
                // because a gap parameter of 0 or more keeps the length at 1 or above.
                deleting = length - 1;
                if (!flush_chunks(out)) return false;
                continue;
            }
            // Checked against the most that the rest of the sequence can still add, so no later base overflows.
            if (length > MAX_MAP_POSITION || written + 1 + length + (n - i) > MAX_MAP_POSITION) {
                // The length is tested alone first because a saturated UINT64_MAX would wrap the
                // sum round to a small number.
                std::cerr << "ERROR: An insertion of " << length << " bases makes sequence " << name
                          << " longer than " << MAX_MAP_POSITION << " bases\n";
                return false;
            }
            write_base(fasta, c, written);
            // Saved before the inserted bases advance the count. If 10 bases were written, this
            // letter maps to 11, an insertion of 3 takes 12 to 14, and the next letter written
            // lands on 15.
            const uint64_t own_position = written;
            // The inserted bases go to the genome and to the edits line as they are drawn.
            append_ins_line_head(out.edits.buffer, name, i, length);
            for (uint64_t j = 0; j < length; ++j) {
                const char b = BASE_LETTERS[rng.random_base()];
                out.edits.buffer += b;
                write_base(fasta, b, written);
                if (!flush_chunks(out)) return false;
            }
            out.edits.buffer += '\n';
            ++counts.inss;
            map_runs_push(enc, static_cast<uint32_t>(own_position), pairs);
            if (!flush_chunks(out)) return false;
            continue;
        }
        map_runs_push(enc, static_cast<uint32_t>(written), pairs);
        if (!flush_chunks(out)) return false;
    }
    // After 120 bases a line of 20 is still open and needs its newline; after 100, write_base has
    // already ended the line.
    if (written % FASTA_LINE != 0) fasta += '\n';
    map_runs_finish(enc, pairs);
    append_u64_le(out.map.buffer, n);
    for (const map_pair_t& p : pairs) {
        append_u32_le(out.map.buffer, p.index);
        append_u32_le(out.map.buffer, p.value);
    }
    if (!flush_output_chunk(out.map)) return report_write_failure(out.map, "map");
    return flush_chunks(out);
}

}  // namespace

int random_genome(command_args args) {
    if (args.size() != 5) {
        print_usage();
        return 3;
    }
    const mutation_params_t params = {strTo<double>(args[1]) / 100.0, strTo<double>(args[2]) / 100.0,
                                      strTo<double>(args[3])};
    if (params.gap_param < 0) {
        // (1 - u)^(-A) falls below 1 for A < 0: gaps of length 0 have no edits line or map value.
        std::cerr << "ERROR: gap_len_param must not be negative\n";
        return 3;
    }
    const std::string& prefix = args[4];

    std::ifstream genome_in;
    if (int status = open_genome_file(args[0], genome_in)) return status;
    // Stands before the first output is opened, so genome g.fa with prefix g is refused while the
    // input is still untouched.
    if (output_is_an_input({prefix + ".fa", prefix + ".edits", prefix + ".fa.map"}, {args[0]})) return 3;
    genome_outputs_t out;
    if (!open_output_file(out.fasta, prefix + ".fa")) {
        std::cerr << "ERROR: Cannot write genome file, " << out.fasta.name << "\n";
        return 3;
    }
    if (!open_output_file(out.edits, prefix + ".edits")) {
        std::cerr << "ERROR: Cannot write edits file, " << out.edits.name << "\n";
        return 3;
    }
    if (!open_output_file(out.map, prefix + ".fa.map")) {
        std::cerr << "ERROR: Cannot write map file, " << out.map.name << "\n";
        return 3;
    }

    MT_random rng;
    sim_genome_t genome;
    if (int status = load_genome(genome_in, args[0], genome)) return status;

    append_u64_le(out.map.buffer, genome.seqs.size());
    mutation_counts_t counts;
    std::vector<map_pair_t> pairs;
    // The std::map yields names in ascending order, so outputs and random draws follow that order,
    // not the order in the FASTA file.
    for (const auto& entry : genome.seqs) {
        if (!mutate_sequence(entry.first, entry.second, params, rng, out, counts, pairs)) return 3;
    }

    std::cerr << "Number SNPs: " << counts.snps << "\n"
              << "Number DELs: " << counts.dels << "\n"
              << "Number INSs: " << counts.inss << "\n";
    bool ok = close_output_file(out.fasta) || report_write_failure(out.fasta, "genome");
    // The close stands to the left of && ok, so an earlier failure does not keep this file from
    // being closed and reported.
    ok = (close_output_file(out.map) || report_write_failure(out.map, "map")) && ok;
    ok = (close_output_file(out.edits) || report_write_failure(out.edits, "edits")) && ok;
    return ok ? 0 : 3;
}
