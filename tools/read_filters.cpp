/*
 * Splits one FASTQ file, or two read in step, into kept and rejected outputs. Each command checks
 * its arguments and fills in a rule; a shared loop then reads one record per end, judges them once
 * together and sends every end to the same side, so paired outputs stay aligned. Once the files
 * are open, early exits go through the closing helper, which reports failed writes and passes the
 * status on.
 */
#include "tools/read_filters.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/output_file.h"
#include "common/read_file.h"
#include "common/string_utils.h"
#include "tools/append_read.h"
#include "tools/read_subset_files.h"

namespace {

const char* const LEN_FILTER_USAGE_TAIL =
    " fq_len_filter <min_len> <output_prefix> <first_pair> [<second_pair>]\n"
    "    min_len        -- Pairs with one end shorter than this will be removed\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ file\n"
    "    second_pair    -- Second pair of FASTQ file [optional]\n"
    "A read, or a pair, is kept only when every end is at least min_len long\n";

const char* const QUAL_FILTER_USAGE_TAIL =
    " fastq_filter <phred_score> <percent> <output_prefix> <first_pair> [<second_pair>]\n"
    "    phred_score    -- Phred score (reads must be Sanger quals)\n"
    "    percent        -- Percent of bases with the specified phred score\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ file\n"
    "    second_pair    -- Second pair of FASTQ file [optional]\n"
    "For paired-end reads only one end needs to satisfy this criteria\n";

const char* const MSG_INVALID_MIN_LEN = "Error: Invalid min_len: ";
const char* const MSG_INVALID_PHRED = "Error: Invalid Phred score: ";
const char* const MSG_INVALID_PERCENT = "Error: Invalid percent: ";
const char* const MSG_NOT_FASTQ = "Error: Input must be a FASTQ file";
const char* const MSG_DIFFERENT_LENGTH = "Error: FASTQ files are different length";

enum class filter_kind { length, quality };

// kind decides which other fields count: min_len for length, phred_score and percent for quality.
// The unused ones keep their defaults and are not read.
struct filter_rule_t {
    filter_kind kind = filter_kind::length;
    int min_len = 0;
    int phred_score = 0;
    double percent = 0.0;
};

// Sanger quality characters hold the score plus 33, so 'I' (73) means 40. Both comparisons are
// inclusive: with 3 of 4 bases at or above the score the share is 75.0, which passes a percent of
// 75. An empty string would give 0/0, a NaN that compares false.
bool end_passes_quality(const std::string& qual, int phred_score, double percent) {
    int64_t count = 0;
    // Without the unsigned cast, bytes above 127 would turn negative where char is signed and
    // count as low scores.
    for (char c : qual) count += (static_cast<unsigned char>(c) - 33 >= phred_score);
    return static_cast<double>(count) * 100.0 / static_cast<double>(qual.size()) >= percent;
}

// The two rules combine ends in opposite ways. For length the first short end rejects the pair:
// with min_len 50, ends of 60 and 40 are rejected. For quality the first passing end accepts it,
// whatever the other holds.
bool keeps(const filter_rule_t& rule, const fast_t* recs, int ends) {
    if (rule.kind == filter_kind::length) {
        for (int e = 0; e < ends; ++e) {
            if (static_cast<int64_t>(recs[e].seq.size()) < rule.min_len) return false;
        }
        return true;
    }
    for (int e = 0; e < ends; ++e) {
        if (end_passes_quality(recs[e].qual, rule.phred_score, rule.percent)) return true;
    }
    return false;
}

// Returns 0 on success, 2 for a malformed or non-FASTQ record, and 1 for files that cannot be
// opened, read or written or that differ in length. The order of the output names must match the
// index 2 * e + side used when writing.
int run_filter(const filter_rule_t& rule, const std::string& prefix, const std::string* inputs, int ends) {
    // Per end: kept file, then rejected file.
    std::string out_names[4];
    if (ends == 1) {
        out_names[0] = prefix + ".fq";
        out_names[1] = prefix + "_reject.fq";
    } else {
        out_names[0] = prefix + "_1.fq";
        out_names[1] = prefix + "_reject_1.fq";
        out_names[2] = prefix + "_2.fq";
        out_names[3] = prefix + "_reject_2.fq";
    }
    const int out_count = 2 * ends;
    fast readers[2];
    output_file_t outs[4];
    if (int status = open_read_subset_files(inputs, ends, readers, out_names, outs, out_count)) return status;

    const char* suffixes[2] = {ends == 2 ? "/1" : "", "/2"};
    fast_t recs[2];
    // The first reader's status drives the loop for both files. Each pass reads every end before
    // comparing them, so that one file running out before the other is noticed.
    while (readers[0].status >= 0) {
        for (int e = 0; e < ends; ++e) {
            readers[e].get_next_record(recs[e]);
            if (int status = reader_error(readers[e], 2)) return close_read_subset_outputs(outs, out_count, status);
            if (!recs[e].is_fastq) {
                std::cerr << MSG_NOT_FASTQ << "\n";
                return close_read_subset_outputs(outs, out_count, 2);
            }
        }
        // A pass with no sequence in any end writes nothing and goes back to the loop condition,
        // which stops once the first reader's status is negative. A sequence in just one of two
        // ends means the files have come apart.
        if (recs[0].seq.empty()) {
            if (ends == 2 && !recs[1].seq.empty()) {
                std::cerr << MSG_DIFFERENT_LENGTH << "\n";
                return close_read_subset_outputs(outs, out_count, 1);
            }
            continue;
        }
        if (ends == 2 && recs[1].seq.empty()) {
            std::cerr << MSG_DIFFERENT_LENGTH << "\n";
            return close_read_subset_outputs(outs, out_count, 1);
        }
        // One decision serves all ends: a rejected pair has side 1 and goes to outs[1] and
        // outs[3], a kept one to outs[0] and outs[2].
        const int side = keeps(rule, recs, ends) ? 0 : 1;
        for (int e = 0; e < ends; ++e) {
            output_file_t& out = outs[2 * e + side];
            // The failed file is reported when it is closed.
            if (!append_read(out, recs[e], suffixes[e])) return close_read_subset_outputs(outs, out_count, 1);
        }
    }
    for (int e = 0; e < ends; ++e) readers[e].close();
    return close_read_subset_outputs(outs, out_count, 0);
}

}  // namespace

int fq_len_filter(command_args args) {
    if (args.size() != 3 && args.size() != 4) {
        std::cerr << "Usage: " << PROG_NAME << LEN_FILTER_USAGE_TAIL << "\n";
        return 3;
    }
    filter_rule_t rule;
    rule.kind = filter_kind::length;
    rule.min_len = strTo<int>(args[0]);
    if (rule.min_len < 0) {
        std::cerr << MSG_INVALID_MIN_LEN << rule.min_len << "\n";
        return 3;
    }
    // Two arguments come before the inputs, so 3 arguments give one end and 4 give two.
    return run_filter(rule, args[1], &args[2], static_cast<int>(args.size()) - 2);
}

int fastq_filter(command_args args) {
    if (args.size() != 4 && args.size() != 5) {
        std::cerr << "Usage: " << PROG_NAME << QUAL_FILTER_USAGE_TAIL << "\n";
        return 3;
    }
    filter_rule_t rule;
    rule.kind = filter_kind::quality;
    rule.phred_score = strTo<int>(args[0]);
    rule.percent = strTo<double>(args[1]);
    if (rule.phred_score < 0) {
        std::cerr << MSG_INVALID_PHRED << rule.phred_score << "\n";
        return 3;
    }
    // Both limits are allowed: 0 keeps every read, and 100 asks that all bases of an end reach the
    // score.
    if (rule.percent < 0 || rule.percent > 100) {
        std::cerr << MSG_INVALID_PERCENT << rule.percent << "\n";
        return 3;
    }
    return run_filter(rule, args[2], &args[3], static_cast<int>(args.size()) - 3);
}
