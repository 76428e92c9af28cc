/*
 * Pins down how the words after `kelvora align <index>` become parameters, and what is said on
 * standard error along the way. A fixture writes small input files, swaps placeholder words for
 * their paths, calls read_align_options and keeps both its status and the captured text. Most
 * tests are tables: a row holds the words and the expected fields or message, and p is replaced
 * before the row runs so that no option carries over. Messages are compared whole, so an
 * additional or reordered line fails a test. The last tests look at the disk too, because -y
 * creates files while the options are still being read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "aligner/align_options.h"
#include "aligner/run_params.h"
#include "support/test_support.h"

using test_support::file_exists;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// The complete help text, compared character for character, including the blanks before some line
// ends. Adjacent literals join without a separator, so the --max_occ_nw, --kmer_pen and
// --kmer_pen_nw entries are each one printed line although they take two literals here. A changed
// option or default needs the same edit in this copy.
const char* const USAGE =
    "Usage: kelvora align <index_file> [options] \n"
    "  <index_file>    -- Index of genome\n"
    "\n"
    " -== Options ==-\n"
    "    -1 <read.fq>  -- First pair or single read in FASTA/Q (can be gziped)\n"
    "    -2 <read.fq>  -- Second pair\n"
    "    -u            -- Ungapped alignment\n"
    "    -f            -- Fast alignment\n"
    "    -a            -- Accurate Alignment [Slooow]\n"
    "    -p <int>      -- Number of threads, Default:[1]\n"
    "    -n <int>      -- Maximum number of hits to output per alignment, Default:[10]\n"
    "    -r <int>      -- Max #diff (integer) or missing prob under 0.04 err rate (float), Default:[0.05]\n"
    "    -o <int>      -- Max number gap open (int) or gap open rate (float), Default:[0.005]\n"
    "    -e <int>      -- Maximum length of gap extension to be found, Default:[50]\n"
    "    -h <int>      -- Penalize indels this close to edge like mismatch, Default:[5]\n"
    "    -b <int>      -- Length of barcode sequence, Default:[0]\n"
    "    --trim <qual> -- Trim ends of reads until qual (Phred score) BWA style Default:[no trimming]\n"
    "    --qual <type> -- Quality format, (sanger,ill_13,ill_15,solexa) Default:[sanger]\n"
    "    --rg <rg_id>  -- Read group ID for alignment Default:[none]\n"
    "    --pl <pu_id>  -- Platform for alignment (eg. ILLUMINA) Default:[none]\n"
    "    --pu <pu_id>  -- Platform unit for alignment Default:[none]\n"
    "    --lb <lb_id>  -- Library ID for alignment Default:[none]\n"
    "    --sm <sm_id>  -- Sample name for alignment Default:[none]\n"
    "    --cn <cn_id>  -- Sequencing center name for alignment Default:[none]\n"
    "    --ds <lb_id>  -- Description for alignment Default:[none]\n"
    "    --pg          -- Add PG tag to reads ie. PG:Z:kelvora\n"
    "    -l <length>   -- Reject reads shorter than this, Default:[50] \n"
    "\n"
    " -== Paired-end Options ==-\n"
    "    -i <int>   -- Maximum template size, Default:[550]\n"
    "    -m <int>   -- Average template size, Default:[250]\n"
    "    -s         -- Disable Smith-Waterman pairing of unmapped reads\n"
    "    -d <score> -- Phred score pairing prior, Default:[80] \n"
    "    -c <score> -- Min percentage of read un-clipped, Default:[50] \n"
    "\n"
    " -== Hybrid Mode [Experimental] Options ==-\n"
    "    -y <out_prefix> -- Hybrid mode, output (out_prefix.fq) FASTQ of unreliable reads  \n"
    "    -g <gap>        -- Do not reject reads with gaps greater than this, Default:[2] \n"
    "\n"
    " -== Advanced Options ==-\n"
    "    --nw_mat <int>        -- Needleman-Wunsch match score, Default:[5]\n"
    "    --nw_sub <int>        -- Needleman-Wunsch mismatch penalty, Default:[15]\n"
    "    --nw_gap <int>        -- Needleman-Wunsch gap penalty, Default:[40]\n"
    "    --nw_ext <int>        -- Needleman-Wunsch gap extention penalty, Default:[2]\n"
    "\n"
    "    --sw_mat <int>        -- Smith-Waterman match score, Default:[5]\n"
    "    --sw_sub <int>        -- Smith-Waterman mismatch penalty, Default:[15]\n"
    "    --sw_gap <int>        -- Smith-Waterman gap penalty, Default:[40]\n"
    "    --sw_ext <int>        -- Smith-Waterman gap extention penalty, Default:[2]\n"
    "\n"
    "    --cigar14             -- Use new SAM v1.4 CIGAR characters '=' and 'X' for some alignments\n"
    "\n"
    "    --max_occ <int>       -- Ignore k-mer if it occurs more than this many times, Default:[10000]\n"
    "    --max_occ_nw <int>    -- Ignore k-mer if it occurs more than this many times for the NW stage, "
    "Default:[1000]\n"
    "    --look_ahead <int>    -- k-mer look ahead for ungapped, Default:[2]\n"
    "    --kmer_pen <int>      -- Additional factor to look further ahead for reads with high mismatches, "
    "Default:[1]\n"
    "    --look_ahead_nw <int> -- k-mer look ahead for gapped alignment, Default:[2]\n"
    "    --kmer_pen_nw <int>   -- Additional factor to look further ahead for reads with high mismatches in "
    "gapped alignment, Default:[1]\n"
    "    --phase_seq_trim      -- Trim the special phase-seq primer (grr...)\n"
    "\n"
    " -== Example ==-\n"
    "kelvora align ~/genome/hg19/genome_25.tarv -p 2 -1 reads_1.fq -2 reads_2.fq > results.sam \n"
    "\n";

// Only the wording is compared here. That the printed defaults are the ones in force shows in the
// later rows without options, for example 0.05 and 0.005 for -r and -o, or 10000 and 1000 for
// --max_occ and --max_occ_nw.
TEST(AlignOptions, UsageTextShowsTheBuiltInDefaults) { EXPECT_EQ(align_usage_text(), USAGE); }

// A read file to name with -1 and -2, and a run of the option checks.
class AlignOptionsRun : public ::testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the paths
    // below call dir.file(). GoogleTest builds a new fixture object for each test, so files and
    // fields do not pass from one test to the next.
    temp_dir dir;
    std::string reads = dir.file("reads.fq");
    std::string reads2 = dir.file("reads_2.fq");
    // Handed to read_align_options apart from the words. Not const, since one test points it at a
    // file that a hybrid output name can hit.
    std::string index = dir.file("genome.idx");
    // Held by pointer so that a test can drop the filled object and start again from the built-in
    // defaults between two runs.
    std::unique_ptr<ferro_params_t> p = std::make_unique<ferro_params_t>();
    // Standard error of the latest run() only; each call overwrites it.
    std::string err;

    // The read files have to exist, because a -1 or -2 file that cannot be opened is refused. The
    // index holds plain words and runs still return 0, so reading the options does not depend on
    // valid index content.
    void SetUp() override {
        write_file(reads, "@r\nACGT\n+\nIIII\n");
        write_file(reads2, "@r\nACGT\n+\nIIII\n");
        write_file(index, "not really an index");
    }
    // The words with "R" standing for the read file.
    int run(std::vector<std::string> words) {
        // Works on the by-value copy, so the caller's table row keeps its placeholders. A word is
        // replaced only if it equals R or R2 entirely, which also means that no option value in a
        // test can be a literal "R" or "R2".
        for (std::string& w : words) {
            if (w == "R") w = reads;
            else if (w == "R2") w = reads2;
        }
        // Capture has to begin before the call and be collected after it; GoogleTest allows one
        // stderr capture at a time. As err is set before the return, `ASSERT_EQ(run(...), 0) <<
        // err` prints the text of that very run.
        testing::internal::CaptureStderr();
        int status = read_align_options(*p, index, words);
        err = testing::internal::GetCapturedStderr();
        return status;
    }
    // Puts the read option in front: {"-p", "4"} becomes {"-1", "R", "-p", "4"}. The R is left for
    // run() to replace.
    std::vector<std::string> with_reads(std::vector<std::string> words) {
        words.insert(words.begin(), {"-1", "R"});
        return words;
    }
};

struct failing_case {
    std::vector<std::string> words;  // after "-1 R" unless they hold their own read options
    // True passes the words unchanged, as the rows about a missing, empty or unreadable -1 need;
    // false sends them through with_reads().
    bool own_reads;
    // The entire expected standard error, not a part of it. It also labels the row when the status
    // is wrong.
    std::string message;
};

// Covers words that cannot be parsed, files that cannot be opened and values out of range, all
// ending in status 3. Many values lie one step past a limit, and BoundaryValuesPassAndAreStored
// holds the accepted side of several: 256 against 255 threads, 101 against 100 percent, 100001
// against 100000 mismatches.
TEST_F(AlignOptionsRun, EveryCheckFailsWithItsMessageAndStatus3) {
    // A word without a number reads as 0, so "-p x" gets the message of "-p 0". For -r and -o the
    // value picks the check: 1.5 has a fraction and is refused as a rate, while 100001 is whole
    // and is refused as a count. In "-pu" the p is followed by another letter instead of its
    // argument, so the whole word is reported and parsing goes no further.
    const std::vector<failing_case> cases = {
        {{}, true, "Need at least one read file\n"},
        {{"-1", ""}, true, "Need at least one read file\n"},
        {{"reads.fq"}, true, "Error with parameter: reads.fq\n"},
        {{"-p", "4", "reads.fq"}, false, "Error with parameter: reads.fq\n"},
        {{"-p"}, false, "Option needs Argument: p\nError with parameter: -p\n"},
        {{"--nosuch", "1"}, false, "Option doesn't exist: nosuch\nError with parameter: --nosuch\n"},
        {{"-pu", "4"}, false, "Option needs Argument: p\nError with parameter: -pu\n"},
        {{"-1", "/nonexistent/r.fq"}, true, "ERROR: Cannot open file: /nonexistent/r.fq\n"},
        {{"-1", "/tmp"}, true, "ERROR: Cannot open file: /tmp\n"},
        {{"-2", "/nonexistent/r2.fq"}, false, "ERROR: Cannot open file: /nonexistent/r2.fq\n"},
        {{"-p", "0"}, false, "[-p] Need at least one thread\n"},
        {{"-p", "x"}, false, "[-p] Need at least one thread\n"},
        {{"-p", "256"}, false, "[-p] Maximum number of threads is 255\n"},
        {{"-n", "0"}, false, "[-n] Need at least one hit\n"},
        {{"-n", "x"}, false, "[-n] Need at least one hit\n"},
        {{"-r", "-1"}, false, "[-r] Negative error prob\n"},
        {{"-r", "-0.5"}, false, "[-r] Negative error prob\n"},
        {{"-r", "1.5"}, false, "[-r] Error prob must be less than 1\n"},
        {{"-r", "100001"}, false, "[-r] Mismatch count too large, at most 100000\n"},
        {{"-r", "2147483647"}, false, "[-r] Mismatch count too large, at most 100000\n"},
        {{"-o", "-1"}, false, "[-o] Negative gap rate\n"},
        {{"-o", "2.5"}, false, "[-o] Gap rate must be less than 1\n"},
        {{"-o", "100001"}, false, "[-o] Gap open count too large, at most 100000\n"},
        {{"-e", "-1"}, false, "[-e] Negative extension length\n"},
        {{"-e", "1001"}, false, "[-e] Extension length too large, at most 1000\n"},
        {{"-e", "2147483647"}, false, "[-e] Extension length too large, at most 1000\n"},
        {{"--nw_mat", "-1"}, false, "[--nw_mat] Negative NW match score\n"},
        {{"--nw_sub", "-1"}, false, "[--nw_sub] Negative NW mismatch penalty\n"},
        {{"--nw_gap", "-1"}, false, "[--nw_gap] Negative NW gap penalty\n"},
        {{"--nw_ext", "-1"}, false, "[--nw_ext] Negative NW extension penalty\n"},
        {{"--nw_mat", "1001"}, false, "[--nw_mat] NW match score too large, at most 1000\n"},
        {{"--nw_sub", "2000000000"}, false, "[--nw_sub] NW mismatch penalty too large, at most 1000\n"},
        {{"--nw_gap", "1001"}, false, "[--nw_gap] NW gap penalty too large, at most 1000\n"},
        {{"--nw_ext", "1001"}, false, "[--nw_ext] NW extension penalty too large, at most 1000\n"},
        {{"-h", "-1"}, false, "[-h] Negative end penalty length\n"},
        {{"-h", "1000001"}, false, "[-h] End penalty length too large, at most 1000000\n"},
        {{"-b", "-1"}, false, "[-b] Negative barcode length\n"},
        {{"-i", "0"}, false, "[-i] Bad maximum template length\n"},
        {{"-i", "x"}, false, "[-i] Bad maximum template length\n"},
        {{"-i", "2147483647"}, false, "[-i] Maximum template length too large, at most 100000000\n"},
        {{"-m", "0"}, false, "[-m] Bad average template length\n"},
        {{"-m", "100000001"}, false, "[-m] Average template length too large, at most 100000000\n"},
        {{"-l", "-1"}, false, "[-l] Bad min length val\n"},
        {{"-d", "-1"}, false, "[-d] Bad Phred pairing prior\n"},
        {{"-d", "2147483647"}, false, "[-d] Phred pairing prior too large, at most 1000000\n"},
        {{"-c", "-1"}, false, "[-c] Bad percentage\n"},
        {{"-c", "101"}, false, "[-c] Bad percentage\n"},
        {{"-y", "/nonexistent/dir/out"}, false, "[-y] Could not write hybrid file: /nonexistent/dir/out.fq\n"},
        {{"--sw_mat", "-1"}, false, "[--sw_mat] Negative SW match score\n"},
        {{"--sw_sub", "-1"}, false, "[--sw_sub] Negative SW mismatch penalty\n"},
        {{"--sw_gap", "-1"}, false, "[--sw_gap] Negative SW gap penalty\n"},
        {{"--sw_ext", "-1"}, false, "[--sw_ext] Negative SW extension penalty\n"},
        {{"--sw_mat", "2147483647"}, false, "[--sw_mat] SW match score too large, at most 1000\n"},
        {{"--sw_ext", "1001"}, false, "[--sw_ext] SW extension penalty too large, at most 1000\n"},
        {{"--max_occ", "-1"}, false, "[--max_occ] Negative maximum occurance\n"},
        {{"--max_occ_nw", "-1"}, false, "[--max_occ_nw] Negative maximum occurance for NW\n"},
        {{"--look_ahead", "-1"}, false, "[--look_ahead] Negative look ahead\n"},
        {{"--look_ahead", "1000001"}, false, "[--look_ahead] Look ahead too large, at most 1000000\n"},
        {{"--kmer_pen", "-1"}, false, "[--kmer_pen] Negative penalty factor\n"},
        {{"--kmer_pen", "1001"}, false, "[--kmer_pen] Penalty factor too large, at most 1000\n"},
        {{"--look_ahead_nw", "-1"}, false, "[--look_ahead_nw] Negative look ahead for gapped alignment\n"},
        {{"--kmer_pen_nw", "-7"}, false, "[--kmer_pen_nw] Negative penalty factor for gapped alignment: -7\n"},
        {{"--kmer_pen_nw", "5000"}, false,
         "[--kmer_pen_nw] Penalty factor for gapped alignment too large, at most 1000: 5000\n"},
        {{"--trim", "-3"}, false, "[--trim] Negative quality for trimming: -3\n"},
        {{"--trim", "2000000000"}, false, "[--trim] Quality for trimming too large, at most 1000: 2000000000\n"},
        {{"--qual", "SANGER"}, false,
         "[--qual] Invalid quality format: SANGER\nChoices are: \n    sanger -- Sanger format (or illumina 1.8+) \n"
         "    ill_13 -- illumina 1.3+ \n    ill_15 -- illumina 1.5+ \n    solexa -- solexa format \n"},
        // The first failing check in table order is the one reported.
        {{"--sw_mat", "-1", "-c", "101", "-n", "0", "-p", "0"}, false, "[-p] Need at least one thread\n"},
    };
    // EXPECT instead of ASSERT inside the loop lets the remaining rows run after one fails.
    for (const failing_case& c : cases) {
        p = std::make_unique<ferro_params_t>();
        EXPECT_EQ(run(c.own_reads ? c.words : with_reads(c.words)), 3) << c.message;
        // Equality also proves that checking stops at the first failure: the last row has four bad
        // values, yet only the -p message appears, although -p comes last among its words.
        EXPECT_EQ(err, c.message);
    }
}

// Limits are inclusive: 255 threads, extension 1000, gap penalty 1000, 100000 mismatches, template
// 100000000 and 100 percent all pass, as do the low ends -n 1 and -d 0. ASSERT ends the test if
// the run is refused, since the fields below would then mean nothing.
TEST_F(AlignOptionsRun, BoundaryValuesPassAndAreStored) {
    ASSERT_EQ(run(with_reads({"-p", "255", "-n", "1", "-c", "100", "-e", "1000", "--nw_gap", "1000", "-r", "100000",
                              "-i", "100000000", "-d", "0", "-l", "x", "-2", "R2", "-u", "-s", "-g", "7"})),
              0)
        << err;
    // None of these options announces itself, unlike --trim, --rg or -y, which print a line even
    // on success.
    EXPECT_EQ(err, "");
    EXPECT_EQ(p->num_threads, 255);
    EXPECT_EQ(p->max_hits, 1);
    EXPECT_EQ(p->min_unclipped_pct, 100);
    EXPECT_EQ(p->max_template, 100000000);
    EXPECT_EQ(p->pair_prior, 0);
    // Zero gets through because -l refuses negative lengths; -p and -n read "x" as 0 too but need
    // at least 1.
    EXPECT_EQ(p->min_read_len, 0);  // a word without a number reads as 0
    // Set by giving -2; there is no separate option for paired reads among these words.
    EXPECT_TRUE(p->paired);
    EXPECT_EQ(p->read_files[0], reads);
    EXPECT_EQ(p->read_files[1], reads2);
    EXPECT_TRUE(p->ungapped);
    EXPECT_TRUE(p->no_sw_pairing);
    EXPECT_EQ(p->hybrid_gap, 2);  // -g is accepted without effect
    // Checked with ASSERT because the lines below dereference pen.
    ASSERT_NE(p->pen, nullptr);
    EXPECT_EQ(p->pen->max_ext, 1000);
    EXPECT_EQ(p->pen->nw_gap, 1000);
    // The whole number 100000 is stored as a count, not as a probability.
    EXPECT_EQ(p->pen->fixed_mm, 100000);
    // Not named among the words, so these three keep the defaults of the usage text while --nw_gap
    // moved from 40 to 1000.
    EXPECT_EQ(p->pen->nw_mat, 5);
    EXPECT_EQ(p->pen->nw_sub, 15);
    EXPECT_EQ(p->pen->nw_ext, 2);
    EXPECT_TRUE(p->pen->mm_cache.empty());
}

// One option serves two meanings, told apart by value and not by spelling: "3.0" is whole and
// gives the count 3, while "0.01" gives a rate. The other field of the pair keeps its default. In
// the fixed_ fields -1 stands for "no count given", which 0 could not do, as "-r 0" and "-o 0" are
// valid counts.
TEST_F(AlignOptionsRun, MismatchAndGapOptionsAsCountOrRate) {
    struct rate_case {
        std::vector<std::string> words;
        int fixed_mm;
        // Kept as float because the comparison is exact: 0.01f widened to double is not equal to
        // the double 0.01.
        float miss_prob;
        int fixed_gap_open;
        float gap_rate;
    };
    const std::vector<rate_case> cases = {
        {{}, -1, 0.05f, -1, 0.005f},
        {{"-r", "3"}, 3, 0.05f, -1, 0.005f},
        {{"-r", "3.0"}, 3, 0.05f, -1, 0.005f},
        {{"-r", "0"}, 0, 0.05f, -1, 0.005f},
        {{"-r", "0.01"}, -1, 0.01f, -1, 0.005f},
        {{"-o", "0"}, -1, 0.05f, 0, 0.005f},
        {{"-o", "2"}, -1, 0.05f, 2, 0.005f},
        {{"-o", "0.01"}, -1, 0.05f, -1, 0.01f},
    };
    for (const rate_case& c : cases) {
        // The "-r 0.01" row expects fixed_mm to be -1 right after a row that set it to 0, so it
        // must not start from the earlier object.
        p = std::make_unique<ferro_params_t>();
        // A refused run stops the test here, before pen is dereferenced.
        ASSERT_EQ(run(with_reads(c.words)), 0) << err;
        EXPECT_EQ(p->pen->fixed_mm, c.fixed_mm);
        EXPECT_EQ(p->pen->miss_prob, c.miss_prob);
        EXPECT_EQ(p->pen->fixed_gap_open, c.fixed_gap_open);
        EXPECT_EQ(p->pen->gap_rate, c.gap_rate);
    }
}

// A snapshot of the fields that presets and search options change, so that a row can state them
// all at once. Values are given by position and all are int, so a changed order here must be
// repeated in search_of() and in the preset rows; the compiler would not notice a swap.
struct search_values {
    int max_occ, kmer_budget, kmer_budget_nw, max_occ_nw, look_ahead, kmer_pen, kmer_pen_div, look_ahead_nw,
        kmer_pen_nw;
};

search_values search_of(const ferro_params_t& p) {
    return {p.max_occ,  p.kmer_budget,  p.kmer_budget_nw, p.max_occ_nw, p.look_ahead,
            p.kmer_pen, p.kmer_pen_div, p.look_ahead_nw,  p.kmer_pen_nw};
}

// Lists the fields by hand: one added to the struct but not here would go uncompared.
bool operator==(const search_values& a, const search_values& b) {
    return a.max_occ == b.max_occ && a.kmer_budget == b.kmer_budget && a.kmer_budget_nw == b.kmer_budget_nw &&
           a.max_occ_nw == b.max_occ_nw && a.look_ahead == b.look_ahead && a.kmer_pen == b.kmer_pen &&
           a.kmer_pen_div == b.kmer_pen_div && a.look_ahead_nw == b.look_ahead_nw && a.kmer_pen_nw == b.kmer_pen_nw;
}

// Presets replace the defaults, and explicit options then override the preset whatever they name.
// With "-f --max_occ 700" the 500 of -f becomes 700, while its budgets 50 and 20 and its NW limit
// 250 stay. When -a follows -f, also joined as "-fa", the values of -a result.
TEST_F(AlignOptionsRun, PresetsAndTheirPrecedence) {
    struct preset_case {
        std::vector<std::string> words;
        search_values expected;
        std::string err;
    };
    // An NW limit above max_occ is not an error: with 100 and 200, max_occ is raised to 200, a
    // warning is printed and the status is still 0.
    const std::vector<preset_case> cases = {
        {{}, {10000, 250, 250, 1000, 2, 1, 1, 2, 1}, ""},
        {{"-f"}, {500, 50, 20, 250, 2, 1, 1, 2, 1}, ""},
        {{"-a"}, {12000, 150, 125, 7500, 3, 1, 1, 3, 1}, ""},
        {{"-f", "-a"}, {12000, 150, 125, 7500, 3, 1, 1, 3, 1}, ""},
        {{"-fa"}, {12000, 150, 125, 7500, 3, 1, 1, 3, 1}, ""},
        {{"-f", "--max_occ", "700"}, {700, 50, 20, 250, 2, 1, 1, 2, 1}, ""},
        {{"-a", "--look_ahead", "5", "--kmer_pen", "2", "--look_ahead_nw", "6", "--kmer_pen_nw", "4"},
         {12000, 150, 125, 7500, 5, 2, 1, 6, 4},
         ""},
        {{"--max_occ", "100", "--max_occ_nw", "200"},
         {200, 250, 250, 200, 2, 1, 1, 2, 1},
         "Warning: NW occ larger than occ\n"},
        // Compared with max_occ after the preset: 12000 holds.
        {{"-a", "--max_occ_nw", "9000"}, {12000, 150, 125, 9000, 3, 1, 1, 3, 1}, ""},
        {{"--kmer_pen", "3", "--kmer_pen_nw", "5"}, {10000, 250, 250, 1000, 2, 3, 1, 2, 5}, ""},
    };
    for (const preset_case& c : cases) {
        p = std::make_unique<ferro_params_t>();
        ASSERT_EQ(run(with_reads(c.words)), 0) << err;
        // EXPECT_TRUE prints no field values on failure, so the words are added to identify the
        // row.
        EXPECT_TRUE(search_of(*p) == c.expected) << testing::PrintToString(c.words);
        // Inside this loop c.err is the expected text and err the captured one; for rows without a
        // warning it must be empty.
        EXPECT_EQ(err, c.err);
    }
}

TEST_F(AlignOptionsRun, TextOptionsFlagsAndTheirEchoLines) {
    // "d s" is a single word with a blank in it and must reach the description uncut.
    ASSERT_EQ(run(with_reads({"--ds", "d s", "--rg", "grp", "--pu", "unit", "--lb", "lib", "--pl", "ILLUMINA", "--sm",
                              "smp", "--cn", "ctr", "--trim", "20", "--qual", "solexa", "--pg", "--cigar14",
                              "--phase_seq_trim"})),
              0);
    // Lines come in a fixed order, not in that of the words: --ds is given first, yet its line is
    // next to last. --qual, --pg and --cigar14 print nothing.
    EXPECT_EQ(err,
              "[--trim] Trimming reads with limit Phred score: 20\n"
              "[--rg] Read group ID: grp\n"
              "[--pu] Platform unit: unit\n"
              "[--pl] Platform: ILLUMINA\n"
              "[--lb] Library: lib\n"
              "[--sm] Sample name: smp\n"
              "[--cn] Sequencing center: ctr\n"
              "[--ds] Description: d s\n"
              "Trimming special phase-seq primer... \n");
    EXPECT_TRUE(p->trim);
    EXPECT_EQ(p->trim_qual, 20);
    // Codes follow the order in which the --qual error message lists its choices, from sanger as 0
    // to solexa as 3; the loop below covers the first three.
    EXPECT_EQ(p->qual_format, 3);
    EXPECT_TRUE(p->has_rg && p->has_pu && p->has_pl && p->has_lb && p->has_sm && p->has_cn && p->has_ds);
    EXPECT_EQ(p->rg, "grp");
    EXPECT_EQ(p->ds, "d s");
    EXPECT_TRUE(p->pg_tag && p->cigar14 && p->phase_seq_trim);

    for (auto [name, code] : std::vector<std::pair<std::string, int>>{{"sanger", 0}, {"ill_13", 1}, {"ill_15", 2}}) {
        p = std::make_unique<ferro_params_t>();
        ASSERT_EQ(run(with_reads({"--qual", name})), 0);
        EXPECT_EQ(p->qual_format, code);
    }
}

// Output names depend on the reads: single reads give prefix.fq and one open file, paired reads
// give prefix_1.fq and prefix_2.fq.
TEST_F(AlignOptionsRun, HybridFilesAreCreatedAndAnnounced) {
    const std::string prefix = dir.file("hyb");
    // The file is filled beforehand so that the run has something to truncate; an absent file
    // would end up empty either way.
    write_file(prefix + ".fq", "old content");
    ASSERT_EQ(run(with_reads({"-y", prefix})), 0) << err;
    EXPECT_EQ(err, "[-y] Writing reads less than 30 MAPQ to file: " + prefix +
                       "\n[-y] Reads with gaps larger than 2 will not be rejected\n");
    EXPECT_TRUE(p->hybrid);
    // Nothing has been aligned at this point, so the output file is already opened while the
    // options are read.
    ASSERT_NE(p->hybrid_out1, nullptr);
    EXPECT_EQ(p->hybrid_out2, nullptr);
    EXPECT_EQ(read_file(prefix + ".fq"), "");  // truncated

    p = std::make_unique<ferro_params_t>();
    ASSERT_EQ(run(with_reads({"-2", "R2", "-y", prefix})), 0) << err;
    EXPECT_TRUE(file_exists(prefix + "_1.fq"));
    EXPECT_TRUE(file_exists(prefix + "_2.fq"));
    EXPECT_NE(p->hybrid_out2, nullptr);
}

TEST_F(AlignOptionsRun, HybridFileThatIsAnInputIsRefusedBeforeAnythingIsCreated) {
    // -y r -1 r.fq would truncate the reads before they are read.
    const std::string prefix = dir.file("reads");
    const std::string content = read_file(reads);
    // The prefix ends in "reads", so the output name becomes reads.fq in the same directory, which
    // is the -1 file itself.
    ASSERT_EQ(run({"-1", reads, "-y", prefix}), 3);
    EXPECT_EQ(err, "[-y] Hybrid file would overwrite an input file: " + reads + "\n");
    EXPECT_EQ(read_file(reads), content);
    // A refusal leaves hybrid mode off in the parameters.
    EXPECT_FALSE(p->hybrid);

    // Paired: the second name is a read file, so not even the first is created.
    const std::string pair_prefix = dir.file("pp");
    const std::string mate2 = pair_prefix + "_2.fq";
    // Has to exist, as a -2 file that cannot be opened is refused with a different message.
    write_file(mate2, "@r\nACGT\n+\nIIII\n");
    p = std::make_unique<ferro_params_t>();
    ASSERT_EQ(run({"-1", reads, "-2", mate2, "-y", pair_prefix}), 3);
    EXPECT_EQ(err, "[-y] Hybrid file would overwrite an input file: " + mate2 + "\n");
    // Shows that both output names are compared with the inputs before either is opened; checking
    // and opening them one by one would have left pp_1.fq behind.
    EXPECT_FALSE(file_exists(pair_prefix + "_1.fq"));

    // The index file is an input too.
    const std::string idx_prefix = dir.file("genome");
    write_file(idx_prefix + ".fq", "index bytes");
    p = std::make_unique<ferro_params_t>();
    // Renamed from genome.idx because hybrid outputs end in .fq, so only an index with that ending
    // can collide. Only this test's fixture object is affected.
    index = idx_prefix + ".fq";
    ASSERT_EQ(run(with_reads({"-y", idx_prefix})), 3);
    EXPECT_EQ(read_file(index), "index bytes");
}

}  // namespace
