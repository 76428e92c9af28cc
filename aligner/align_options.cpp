/*
 * Turns the words after the index file name into a filled run record, or prints a message and
 * returns the usage status. A param_reader first splits the words into named values, and
 * option_checks then hands these out as text or as range-checked integers. The checks run in one
 * fixed order and stop at the first failure, whatever order the words were typed in. That order
 * carries meaning: the read files settle whether the run is paired before the hybrid files are
 * named, and the presets are written before the single settings that may replace them. The usage
 * text takes its defaults from freshly built records, so it needs no parsing.
 */
#include "aligner/align_options.h"

#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <sstream>

#include "aligner/align_status.h"
#include "aligner/run_params.h"
#include "common/constants.h"
#include "common/file_system.h"
#include "common/param_reader.h"
#include "common/string_utils.h"

namespace {

// The k-mer search settings that -f and -a set together.
struct search_preset_t {
    // The presets below fill these fields by position, so reordering the names here without
    // reordering both value lists would silently assign the wrong settings.
    int max_occ, kmer_budget, kmer_budget_nw, max_occ_nw, look_ahead, kmer_pen, kmer_pen_div, look_ahead_nw,
        kmer_pen_nw;
};
// Read by position, this gives max_occ 500, kmer_budget 50, kmer_budget_nw 20, max_occ_nw 250 and
// look_ahead 2. The accurate preset raises these five and look_ahead_nw, while the three kmer_pen
// values are 1 in both.
constexpr search_preset_t FAST_PRESET = {500, 50, 20, 250, 2, 1, 1, 2, 1};
constexpr search_preset_t ACCURATE_PRESET = {12000, 150, 125, 7500, 3, 1, 1, 3, 1};

// Overwrites nine settings at once, so it has to run before the single options that set the same
// fields. The two k-mer budgets and kmer_pen_div have no option of their own in check_options and
// are changed there through a preset alone.
void apply_preset(ferro_params_t& p, const search_preset_t& s) {
    p.max_occ = s.max_occ;
    p.kmer_budget = s.kmer_budget;
    p.kmer_budget_nw = s.kmer_budget_nw;
    p.max_occ_nw = s.max_occ_nw;
    p.look_ahead = s.look_ahead;
    p.kmer_pen = s.kmer_pen;
    p.kmer_pen_div = s.kmer_pen_div;
    p.look_ahead_nw = s.look_ahead_nw;
    p.kmer_pen_nw = s.kmer_pen_nw;
}

// Opened for reading and closed again; a directory counts as unreadable.
bool readable_file(const std::string& name) {
    // Opening the file tests the permissions of this process directly, which a mere look at its
    // attributes would not do.
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return false;
    struct stat st;
    // On Linux, fopen in read mode succeeds on a directory, so the type has to be asked for
    // separately. Using the open descriptor means the answer concerns the very file that was
    // opened. If fstat itself fails, the file still counts as readable.
    const bool is_dir = ::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
    std::fclose(f);
    return !is_dir;
}

// The constant false lets a check print its message and give up in one statement, as in "return
// fail(...)", and the callers pass that false upwards.
bool fail(const std::string& message) {
    std::cerr << message << "\n";
    return false;
}

// One option's value word and the checks on it, in the order they are made.
class option_checks {
public:
    // Keeps a reference to the reader, not a copy, so the reader must outlive this object.
    // read_align_options meets this by building the reader first and passing the checks as a
    // temporary.
    explicit option_checks(const param_reader& reader) : reader_(reader) {}

    // An empty text stands for "not given" throughout the checks, for flags as well as for options
    // with a value.
    std::string value(const char* name) const { return reader_.get_val(name); }
    bool given(const char* name) const { return !value(name).empty(); }

    // An int option between lo and hi; the message of the bound it misses. A
    // value that passes is stored in dest; an option not given leaves it.
    bool int_in(const char* name, int& dest, int lo, const std::string& low_msg, int hi,
                const std::string& high_msg, bool echo_value = false) const {
        // Both bounds are inclusive: with lo 1 and hi 255, the values 1 and 255 pass while 0 and
        // 256 fail. True covers both "absent" and "accepted", so a caller that must tell them
        // apart asks given() first.
        const std::string word = value(name);
        if (word.empty()) return true;
        const int v = strTo<int>(word);
        // The echoed number is the converted one, not the word as typed. It is joined straight
        // onto the message, so messages used with echo_value end in a colon and a space.
        const std::string tail = echo_value ? toStr(v) : std::string();
        if (v < lo) return fail(low_msg + tail);
        if (v > hi) return fail(high_msg + tail);
        // Reached after both bounds have passed, so a refused value never gets into the record.
        dest = v;
        return true;
    }

private:
    const param_reader& reader_;
};

// For example, "[-e] Extension length" with bound 1000 becomes "[-e] Extension length too large,
// at most 1000".
std::string too_large(const std::string& what, int bound) { return what + " too large, at most " + toStr(bound); }

// -r and -o: a whole number is a fixed count, a fraction below 1 a rate.
bool count_or_rate(const option_checks& opts, const char* name, int& fixed, float& rate, const std::string& negative,
                   const std::string& fraction_too_big, const std::string& count_too_big) {
    // The word is converted both ways and the two results are compared. "3" gives 3 and 3.0, so it
    // is a count. "0.05" equals no whole number, so it is a rate. "2.5" is neither whole nor below
    // 1 and is refused.
    const std::string word = opts.value(name);
    if (word.empty()) return true;
    const int as_int = strTo<int>(word);
    const float as_float = strTo<float>(word);
    if (as_float < 0) return fail(negative);
    // "0" lands here too and means a fixed count of zero, not a rate of zero. Counts up to
    // MAX_FIXED_COUNT are represented exactly in a float, so the comparison does not lose an
    // accepted count to rounding.
    if (as_float == static_cast<float>(as_int)) {
        if (as_int > MAX_FIXED_COUNT) return fail(count_too_big);
        fixed = as_int;
        return true;
    }
    if (as_float >= 1.0f) return fail(fraction_too_big);
    rate = as_float;
    // A count can't be negative here, so -1 marks that the rate applies. In the opposite case the
    // rate keeps its earlier value beside the stored count.
    fixed = -1;
    return true;
}

// The four scores of --nw_* or --sw_*: match, mismatch, gap open, gap extension.
bool score_options(const option_checks& opts, const std::string& family, std::initializer_list<int*> fields) {
    // Both tables are indexed together with the caller's field list, which must hold at most four
    // pointers in the order match, mismatch, gap open, gap extension. A swapped pair would store a
    // valid number in the wrong score.
    static const char* const SUFFIX[] = {"mat", "sub", "gap", "ext"};
    static const char* const WHAT[] = {"match score", "mismatch penalty", "gap penalty", "extension penalty"};
    // The spaces on both sides are part of the message text. For family "sw" and the second field,
    // the low message reads "[--sw_sub] Negative SW mismatch penalty".
    const std::string upper = family == "nw" ? " NW " : " SW ";
    int i = 0;
    for (int* field : fields) {
        const std::string name = family + "_" + SUFFIX[i];
        const std::string tag = "[--" + name + "]";
        // Penalties are typed as positive numbers, so zero is the lowest accepted value for all
        // four scores. The fields before a failing one have already been stored, which does no
        // harm because the false result ends the set-up.
        if (!opts.int_in(name.c_str(), *field, 0, tag + " Negative" + upper + WHAT[i], MAX_SCORE_OPTION,
                         too_large(tag + upper + WHAT[i], MAX_SCORE_OPTION)))
            return false;
        ++i;
    }
    return true;
}

// Has to come first among the checks: it fills read_files and paired, which open_hybrid_files
// reads later. A second file without a first is refused, as the first is required before the
// second is looked at.
bool check_read_files(ferro_params_t& p, const option_checks& opts) {
    const std::string r1 = opts.value("1");
    if (r1.empty()) return fail("Need at least one read file");
    if (!readable_file(r1)) return fail("ERROR: Cannot open file: " + r1);
    p.read_files[0] = r1;
    const std::string r2 = opts.value("2");
    if (!r2.empty()) {
        if (!readable_file(r2)) return fail("ERROR: Cannot open file: " + r2);
        p.read_files[1] = r2;
        // Set after the probe has succeeded, so paired implies that read_files[1] holds a name.
        p.paired = true;
    }
    return true;
}

// Creating a hybrid file truncates it: one that is a read file or the index is
// refused before any is created.
bool open_hybrid_files(ferro_params_t& p, const std::string& index_file, const std::string& prefix) {
    std::vector<std::string> names;
    // With prefix "out", a paired run writes out_1.fq and out_2.fq, and a single-end run writes
    // out.fq.
    if (p.paired) names = {prefix + "_1.fq", prefix + "_2.fq"};
    else names = {prefix + ".fq"};
    // The second read file joins the list when the run is paired; otherwise its name was never set
    // by the options.
    std::vector<std::string> inputs = {p.read_files[0], index_file};
    if (p.paired) inputs.push_back(p.read_files[1]);
    for (const std::string& name : names) {
        // The comparison goes through file identities instead of the name texts, and each output
        // is held against each input. The loop finishes for both outputs before the next one opens
        // anything, so a clash on the second name can't leave the first file truncated.
        const file_identity_t out = identify_file(name);
        for (const std::string& input : inputs)
            if (same_file(out, identify_file(input)))
                return fail("[-y] Hybrid file would overwrite an input file: " + name);
    }
    // Slot i belongs to names[i], so the first mate's file goes to hybrid_out1 and the second's to
    // hybrid_out2. In a single-end run the second slot stays null, which the closing code in
    // run_workers accepts.
    std::unique_ptr<output_file_t>* slots[2] = {&p.hybrid_out1, &p.hybrid_out2};
    for (size_t i = 0; i < names.size(); ++i) {
        *slots[i] = std::make_unique<output_file_t>();
        // The record owns the object before it is opened, and run_workers closes it once the
        // workers have been joined.
        if (!open_output_file(**slots[i], names[i])) return fail("[-y] Could not write hybrid file: " + names[i]);
    }
    // Switched on after the last file has opened, so hybrid implies that the needed output slots
    // are filled.
    p.hybrid = true;
    std::cerr << "[-y] Writing reads less than " << p.hybrid_mapq << " MAPQ to file: " << prefix << "\n";
    std::cerr << "[-y] Reads with gaps larger than " << p.hybrid_gap << " will not be rejected\n";
    return true;
}

// The position of the name in the list becomes qual_format: "sanger" gives 0 and "ill_15" gives 2.
// The order is therefore a contract with the code that reads that field, and a new name belongs at
// the end, with the loop bound raised to match. The match is exact, including case, and an absent
// option leaves the record's format as it was.
bool check_quality_format(ferro_params_t& p, const option_checks& opts) {
    const std::string q = opts.value("qual");
    if (q.empty()) return true;
    static const char* const NAMES[] = {"sanger", "ill_13", "ill_15", "solexa"};
    for (int i = 0; i < 4; ++i) {
        if (q == NAMES[i]) {
            p.qual_format = i;
            return true;
        }
    }
    std::cerr << "[--qual] Invalid quality format: " << q << "\n"
              << "Choices are: \n"
              << "    sanger -- Sanger format (or illumina 1.8+) \n"
              << "    ill_13 -- illumina 1.3+ \n"
              << "    ill_15 -- illumina 1.5+ \n"
              << "    solexa -- solexa format \n";
    return false;
}

// The read-group texts, each echoed when given.
void read_group_options(ferro_params_t& p, const option_checks& opts) {
    // Each row ties an option name to two members of the record through member pointers, so one
    // loop serves the whole table. A further text option needs a row here and its name in the
    // reader's list in read_align_options.
    struct text_option {
        const char* name;
        bool ferro_params_t::*given;
        std::string ferro_params_t::*text;
        const char* echo;
    };
    static const text_option TEXTS[] = {
        {"rg", &ferro_params_t::has_rg, &ferro_params_t::rg, "[--rg] Read group ID: "},
        {"pu", &ferro_params_t::has_pu, &ferro_params_t::pu, "[--pu] Platform unit: "},
        {"pl", &ferro_params_t::has_pl, &ferro_params_t::pl, "[--pl] Platform: "},
        {"lb", &ferro_params_t::has_lb, &ferro_params_t::lb, "[--lb] Library: "},
        {"sm", &ferro_params_t::has_sm, &ferro_params_t::sm, "[--sm] Sample name: "},
        {"cn", &ferro_params_t::has_cn, &ferro_params_t::cn, "[--cn] Sequencing center: "},
        {"ds", &ferro_params_t::has_ds, &ferro_params_t::ds, "[--ds] Description: "},
    };
    for (const text_option& t : TEXTS) {
        const std::string v = opts.value(t.name);
        if (v.empty()) continue;
        // Flag and text are set together, so a true flag comes with a non-empty text. No text is
        // refused, which is why this step returns nothing.
        p.*t.given = true;
        p.*t.text = v;
        std::cerr << t.echo << v << "\n";
    }
}

// Checks of the option table, in its order; false after the message of the first that fails.
bool check_options(ferro_params_t& p, const std::string& index_file, const option_checks& opts) {
    if (!check_read_files(p, opts)) return false;
    if (opts.given("u")) p.ungapped = true;
    // Presets go in before --max_occ, --look_ahead and the other single settings, so "-f --max_occ
    // 800" ends with 800 in place of 500. When both presets are given, -a wins regardless of
    // typing order, because it is applied second and writes the same nine fields.
    if (opts.given("f")) apply_preset(p, FAST_PRESET);
    if (opts.given("a")) apply_preset(p, ACCURATE_PRESET);
    if (!opts.int_in("p", p.num_threads, 1, "[-p] Need at least one thread", 255,
                     "[-p] Maximum number of threads is 255"))
        return false;
    // The upper message is empty because an int can't exceed INT32_MAX, so that branch is never
    // taken. The other options bounded by INT32_MAX rely on the same fact.
    if (!opts.int_in("n", p.max_hits, 1, "[-n] Need at least one hit", INT32_MAX, "")) return false;

    // Collects the settings of -r, -o, -e and --nw_*; those not given keep the defaults of a new
    // pen_tester. Working on a local object means p.pen is set after the whole group has passed,
    // and never from a half-checked one.
    pen_tester pen;
    if (!count_or_rate(opts, "r", pen.fixed_mm, pen.miss_prob, "[-r] Negative error prob",
                       "[-r] Error prob must be less than 1", too_large("[-r] Mismatch count", MAX_FIXED_COUNT)))
        return false;
    if (!count_or_rate(opts, "o", pen.fixed_gap_open, pen.gap_rate, "[-o] Negative gap rate",
                       "[-o] Gap rate must be less than 1", too_large("[-o] Gap open count", MAX_FIXED_COUNT)))
        return false;
    if (!opts.int_in("e", pen.max_ext, 0, "[-e] Negative extension length", MAX_EXTENSION,
                     too_large("[-e] Extension length", MAX_EXTENSION)))
        return false;
    if (!score_options(opts, "nw", {&pen.nw_mat, &pen.nw_sub, &pen.nw_gap, &pen.nw_ext})) return false;
    // The record owns a separate pen_tester built from these settings. Changes made to the local
    // one after this line would not reach the run.
    p.pen = std::make_unique<pen_tester>(pen_tester::copy_settings(pen));

    if (!opts.int_in("h", p.end_pen_len, 0, "[-h] Negative end penalty length", MAX_END_PENALTY_LEN,
                     too_large("[-h] End penalty length", MAX_END_PENALTY_LEN)))
        return false;
    if (!opts.int_in("b", p.barcode_len, 0, "[-b] Negative barcode length", INT32_MAX, "")) return false;
    if (!opts.int_in("i", p.max_template, 1, "[-i] Bad maximum template length", MAX_TEMPLATE_LEN,
                     too_large("[-i] Maximum template length", MAX_TEMPLATE_LEN)))
        return false;
    if (!opts.int_in("m", p.avg_template, 1, "[-m] Bad average template length", MAX_TEMPLATE_LEN,
                     too_large("[-m] Average template length", MAX_TEMPLATE_LEN)))
        return false;
    if (opts.given("s")) p.no_sw_pairing = true;
    if (!opts.int_in("l", p.min_read_len, 0, "[-l] Bad min length val", INT32_MAX, "")) return false;
    if (!opts.int_in("d", p.pair_prior, 0, "[-d] Bad Phred pairing prior", MAX_PAIR_PRIOR,
                     too_large("[-d] Phred pairing prior", MAX_PAIR_PRIOR)))
        return false;
    // Zero and 100 are both accepted, and the same message serves either side of the range.
    if (!opts.int_in("c", p.min_unclipped_pct, 0, "[-c] Bad percentage", 100, "[-c] Bad percentage")) return false;
    // Depends on check_read_files having set the input names and the pairing. The files are
    // created at this point in the order, ahead of the checks below.
    if (opts.given("y") && !open_hybrid_files(p, index_file, opts.value("y"))) return false;

    // The Smith-Waterman scores go straight into the record, whereas the Needleman-Wunsch scores
    // above travel inside the pen_tester.
    if (!score_options(opts, "sw", {&p.sw_mat, &p.sw_sub, &p.sw_gap, &p.sw_ext})) return false;

    if (!opts.int_in("max_occ", p.max_occ, 0, "[--max_occ] Negative maximum occurance", INT32_MAX, "")) return false;
    // Follows --max_occ so that the comparison sees its final value, be it from the default, a
    // preset or the option itself.
    if (opts.given("max_occ_nw")) {
        if (!opts.int_in("max_occ_nw", p.max_occ_nw, 0, "[--max_occ_nw] Negative maximum occurance for NW",
                         INT32_MAX, ""))
            return false;
        // When the gapped limit is given, the general limit is raised to it instead of the run
        // being refused. With -f and "--max_occ_nw 800", max_occ goes from 500 to 800 after the
        // warning.
        if (p.max_occ_nw > p.max_occ) {
            std::cerr << "Warning: NW occ larger than occ\n";
            p.max_occ = p.max_occ_nw;
        }
    }
    if (!opts.int_in("look_ahead", p.look_ahead, 0, "[--look_ahead] Negative look ahead", MAX_LOOK_AHEAD,
                     too_large("[--look_ahead] Look ahead", MAX_LOOK_AHEAD)))
        return false;
    if (!opts.int_in("kmer_pen", p.kmer_pen, 0, "[--kmer_pen] Negative penalty factor", MAX_KMER_PEN,
                     too_large("[--kmer_pen] Penalty factor", MAX_KMER_PEN)))
        return false;
    if (!opts.int_in("look_ahead_nw", p.look_ahead_nw, 0, "[--look_ahead_nw] Negative look ahead for gapped alignment",
                     MAX_LOOK_AHEAD, too_large("[--look_ahead_nw] Look ahead for gapped alignment", MAX_LOOK_AHEAD)))
        return false;
    // Here the refused number is shown as well: 2000 yields "[--kmer_pen_nw] Penalty factor for
    // gapped alignment too large, at most 1000: 2000".
    if (!opts.int_in("kmer_pen_nw", p.kmer_pen_nw, 0,
                     "[--kmer_pen_nw] Negative penalty factor for gapped alignment: ", MAX_KMER_PEN,
                     too_large("[--kmer_pen_nw] Penalty factor for gapped alignment", MAX_KMER_PEN) + ": ", true))
        return false;
    // Presence is tested apart from the range because giving the option also switches trimming on.
    // "--trim 0" is therefore not the same as leaving it out: it sets p.trim with a limit of 0.
    if (opts.given("trim")) {
        if (!opts.int_in("trim", p.trim_qual, 0, "[--trim] Negative quality for trimming: ", MAX_TRIM_QUAL,
                         too_large("[--trim] Quality for trimming", MAX_TRIM_QUAL) + ": ", true))
            return false;
        p.trim = true;
        std::cerr << "[--trim] Trimming reads with limit Phred score: " << p.trim_qual << "\n";
    }
    if (!check_quality_format(p, opts)) return false;
    read_group_options(p, opts);
    if (opts.given("pg")) p.pg_tag = true;
    if (opts.given("cigar14")) p.cigar14 = true;
    if (opts.given("phase_seq_trim")) {
        p.phase_seq_trim = true;
        std::cerr << "Trimming special phase-seq primer... \n";
    }
    // -g is accepted for the usage text's sake; the hybrid gap limit stays fixed.
    return true;
}

}  // namespace

std::string align_usage_text() {
    // The defaults shown come from default-constructed records, so changing an initial value there
    // also changes the help text. What the user has typed has no influence on it.
    const ferro_params_t d;
    const pen_tester pen;
    std::ostringstream u;
    u << "Usage: " << PROG_NAME << " align <index_file> [options] \n"
      << "  <index_file>    -- Index of genome\n"
      << "\n"
      << " -== Options ==-\n"
      << "    -1 <read.fq>  -- First pair or single read in FASTA/Q (can be gziped)\n"
      << "    -2 <read.fq>  -- Second pair\n"
      << "    -u            -- Ungapped alignment\n"
      << "    -f            -- Fast alignment\n"
      << "    -a            -- Accurate Alignment [Slooow]\n"
      << "    -p <int>      -- Number of threads, Default:[" << d.num_threads << "]\n"
      << "    -n <int>      -- Maximum number of hits to output per alignment, Default:[" << d.max_hits << "]\n"
      << "    -r <int>      -- Max #diff (integer) or missing prob under " << static_cast<double>(0.04f)
      << " err rate (float), Default:[" << static_cast<double>(pen.miss_prob) << "]\n"
      << "    -o <int>      -- Max number gap open (int) or gap open rate (float), Default:["
      << static_cast<double>(pen.gap_rate) << "]\n"
      << "    -e <int>      -- Maximum length of gap extension to be found, Default:[" << pen.max_ext << "]\n"
      << "    -h <int>      -- Penalize indels this close to edge like mismatch, Default:[" << d.end_pen_len << "]\n"
      << "    -b <int>      -- Length of barcode sequence, Default:[" << d.barcode_len << "]\n"
      << "    --trim <qual> -- Trim ends of reads until qual (Phred score) BWA style Default:[no trimming]\n"
      << "    --qual <type> -- Quality format, (sanger,ill_13,ill_15,solexa) Default:[sanger]\n"
      << "    --rg <rg_id>  -- Read group ID for alignment Default:[none]\n"
      << "    --pl <pu_id>  -- Platform for alignment (eg. ILLUMINA) Default:[none]\n"
      << "    --pu <pu_id>  -- Platform unit for alignment Default:[none]\n"
      << "    --lb <lb_id>  -- Library ID for alignment Default:[none]\n"
      << "    --sm <sm_id>  -- Sample name for alignment Default:[none]\n"
      << "    --cn <cn_id>  -- Sequencing center name for alignment Default:[none]\n"
      << "    --ds <lb_id>  -- Description for alignment Default:[none]\n"
      << "    --pg          -- Add PG tag to reads ie. PG:Z:" << PROG_NAME << "\n"
      << "    -l <length>   -- Reject reads shorter than this, Default:[" << d.min_read_len << "] \n"
      << "\n"
      << " -== Paired-end Options ==-\n"
      << "    -i <int>   -- Maximum template size, Default:[" << d.max_template << "]\n"
      << "    -m <int>   -- Average template size, Default:[" << d.avg_template << "]\n"
      << "    -s         -- Disable Smith-Waterman pairing of unmapped reads\n"
      << "    -d <score> -- Phred score pairing prior, Default:[" << d.pair_prior << "] \n"
      << "    -c <score> -- Min percentage of read un-clipped, Default:[" << d.min_unclipped_pct << "] \n"
      << "\n"
      << " -== Hybrid Mode [Experimental] Options ==-\n"
      << "    -y <out_prefix> -- Hybrid mode, output (out_prefix.fq) FASTQ of unreliable reads  \n"
      << "    -g <gap>        -- Do not reject reads with gaps greater than this, Default:[" << d.hybrid_gap
      << "] \n"
      << "\n"
      << " -== Advanced Options ==-\n"
      << "    --nw_mat <int>        -- Needleman-Wunsch match score, Default:[" << pen.nw_mat << "]\n"
      << "    --nw_sub <int>        -- Needleman-Wunsch mismatch penalty, Default:[" << pen.nw_sub << "]\n"
      << "    --nw_gap <int>        -- Needleman-Wunsch gap penalty, Default:[" << pen.nw_gap << "]\n"
      << "    --nw_ext <int>        -- Needleman-Wunsch gap extention penalty, Default:[" << pen.nw_ext << "]\n"
      << "\n"
      << "    --sw_mat <int>        -- Smith-Waterman match score, Default:[" << d.sw_mat << "]\n"
      << "    --sw_sub <int>        -- Smith-Waterman mismatch penalty, Default:[" << d.sw_sub << "]\n"
      << "    --sw_gap <int>        -- Smith-Waterman gap penalty, Default:[" << d.sw_gap << "]\n"
      << "    --sw_ext <int>        -- Smith-Waterman gap extention penalty, Default:[" << d.sw_ext << "]\n"
      << "\n"
      << "    --cigar14             -- Use new SAM v1.4 CIGAR characters '=' and 'X' for some alignments\n"
      << "\n"
      << "    --max_occ <int>       -- Ignore k-mer if it occurs more than this many times, Default:[" << d.max_occ
      << "]\n"
      << "    --max_occ_nw <int>    -- Ignore k-mer if it occurs more than this many times for the NW stage, "
         "Default:["
      << d.max_occ_nw << "]\n"
      << "    --look_ahead <int>    -- k-mer look ahead for ungapped, Default:[" << d.look_ahead << "]\n"
      << "    --kmer_pen <int>      -- Additional factor to look further ahead for reads with high mismatches, "
         "Default:["
      << d.kmer_pen << "]\n"
      << "    --look_ahead_nw <int> -- k-mer look ahead for gapped alignment, Default:[" << d.look_ahead_nw << "]\n"
      << "    --kmer_pen_nw <int>   -- Additional factor to look further ahead for reads with high mismatches in "
         "gapped alignment, Default:["
      << d.kmer_pen_nw << "]\n"
      << "    --phase_seq_trim      -- Trim the special phase-seq primer (grr...)\n"
      << "\n"
      << " -== Example ==-\n"
      << PROG_NAME << " align ~/genome/hg19/genome_25.tarv -p 2 -1 reads_1.fq -2 reads_2.fq > results.sam \n"
      << "\n";
    return u.str();
}

int read_align_options(ferro_params_t& p, const std::string& index_file, const std::vector<std::string>& words) {
    // The first and third arguments name the options that check_options merely tests for presence;
    // the second and fourth list the accepted names, flags included. A new option needs its name
    // here as well as a check in check_options, and a new flag must appear in both of its lists.
    param_reader reader("ufas", "12ufapnroehbimsygldc", {"pg", "cigar14", "phase_seq_trim"},
                        {"nw_mat",     "nw_sub",        "nw_gap",      "nw_ext",  "sw_mat", "sw_sub", "sw_gap",
                         "sw_ext",     "max_occ",       "max_occ_nw",  "look_ahead", "kmer_pen", "look_ahead_nw",
                         "kmer_pen_nw", "trim",         "qual",        "rg",      "pu",     "pl",     "lb",
                         "sm",         "cn",            "ds",          "pg",      "cigar14", "phase_seq_trim"});
    const int stopped = reader.add_params(words);
    if (stopped != 0) {
        // The stop position counts from 1, leaving 0 free to mean success: a result of 3 points at
        // words[2]. Nothing has been written to the record by then.
        std::cerr << "Error with parameter: " << words[static_cast<size_t>(stopped) - 1] << "\n";
        return ALIGN_USAGE;
    }
    return check_options(p, index_file, option_checks(reader)) ? ALIGN_OK : ALIGN_USAGE;
}
