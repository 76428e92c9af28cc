#include "tools/read_filters.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "common/constants.h"
#include "common/file_system.h"
#include "common/output_file.h"
#include "common/read_file.h"
#include "common/string_utils.h"
#include "tools/append_read.h"
#include "tools/fastq_input.h"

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
const char* const MSG_CANNOT_OPEN = "Error: cannot open: ";
const char* const MSG_NOT_FASTQ = "Error: Input must be a FASTQ file";
const char* const MSG_DIFFERENT_LENGTH = "Error: FASTQ files are different length";
const char* const MSG_MALFORMED = "Error: malformed FASTQ record in: ";
const char* const MSG_CANNOT_READ = "Error: cannot read: ";
const char* const MSG_CANNOT_WRITE = "Error: cannot write: ";
const char* const MSG_OUTPUT_IS_INPUT = "Error: output file is an input file: ";

enum class filter_kind { length, quality };

struct filter_rule_t {
    filter_kind kind = filter_kind::length;
    int min_len = 0;
    int phred_score = 0;
    double percent = 0.0;
};

bool end_passes_quality(const std::string& qual, int phred_score, double percent) {
    int64_t count = 0;
    for (char c : qual) count += (static_cast<unsigned char>(c) - 33 >= phred_score);
    return static_cast<double>(count) * 100.0 / static_cast<double>(qual.size()) >= percent;
}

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

// Flushes and closes every open output; reports each that could not be written.
bool close_outputs(output_file_t* outs, int count) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (outs[i].fp == nullptr) continue;
        if (!close_output_file(outs[i])) {
            std::cerr << MSG_CANNOT_WRITE << outs[i].name << "\n";
            ok = false;
        }
    }
    return ok;
}

// Closes the outputs, keeping the records written so far, and returns the status.
int end_run(output_file_t* outs, int count, int status) {
    bool ok = close_outputs(outs, count);
    if (!ok && status == 0) status = 1;
    return status;
}

int run_filter(const filter_rule_t& rule, const std::string& prefix, const std::string* inputs, int ends) {
    file_identity_t input_ids[2];
    for (int e = 0; e < ends; ++e) {
        if (!can_open_for_reading(inputs[e])) {
            std::cerr << MSG_CANNOT_OPEN << inputs[e] << "\n";
            return 1;
        }
        input_ids[e] = identify_file(inputs[e]);
    }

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
    // Creating an output truncates it: never let that destroy an input.
    for (int i = 0; i < out_count; ++i) {
        file_identity_t id = identify_file(out_names[i]);
        for (int e = 0; e < ends; ++e) {
            if (same_file(id, input_ids[e])) {
                std::cerr << MSG_OUTPUT_IS_INPUT << out_names[i] << "\n";
                return 1;
            }
        }
    }
    output_file_t outs[4];
    for (int i = 0; i < out_count; ++i) {
        if (!open_output_file(outs[i], out_names[i])) {
            std::cerr << MSG_CANNOT_OPEN << out_names[i] << "\n";
            return end_run(outs, i, 1);
        }
    }

    fast readers[2];
    for (int e = 0; e < ends; ++e) {
        readers[e].open(inputs[e]);
        if (!readers[e].is_open) {
            std::cerr << MSG_CANNOT_OPEN << inputs[e] << "\n";
            return end_run(outs, out_count, 1);
        }
    }

    const char* suffixes[2] = {ends == 2 ? "/1" : "", "/2"};
    fast_t recs[2];
    while (readers[0].status >= 0) {
        for (int e = 0; e < ends; ++e) {
            readers[e].get_next_record(recs[e]);
            if (readers[e].status == KSEQ_MALFORMED) {
                std::cerr << MSG_MALFORMED << inputs[e] << "\n";
                return end_run(outs, out_count, 2);
            }
            if (readers[e].status < KSEQ_MALFORMED) {
                std::cerr << MSG_CANNOT_READ << inputs[e] << "\n";
                return end_run(outs, out_count, 1);
            }
            if (!recs[e].is_fastq) {
                std::cerr << MSG_NOT_FASTQ << "\n";
                return end_run(outs, out_count, 2);
            }
        }
        if (recs[0].seq.empty()) {
            if (ends == 2 && !recs[1].seq.empty()) {
                std::cerr << MSG_DIFFERENT_LENGTH << "\n";
                return end_run(outs, out_count, 1);
            }
            continue;
        }
        if (ends == 2 && recs[1].seq.empty()) {
            std::cerr << MSG_DIFFERENT_LENGTH << "\n";
            return end_run(outs, out_count, 1);
        }
        const int side = keeps(rule, recs, ends) ? 0 : 1;
        for (int e = 0; e < ends; ++e) {
            output_file_t& out = outs[2 * e + side];
            // The failed file is reported when it is closed.
            if (!append_read(out, recs[e], suffixes[e])) return end_run(outs, out_count, 1);
        }
    }
    for (int e = 0; e < ends; ++e) readers[e].close();
    return end_run(outs, out_count, 0);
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
    if (rule.percent < 0 || rule.percent > 100) {
        std::cerr << MSG_INVALID_PERCENT << rule.percent << "\n";
        return 3;
    }
    return run_filter(rule, args[2], &args[3], static_cast<int>(args.size()) - 3);
}
