/*
 * Maps each command word to the function that runs it. main walks the table from the top, compares
 * the first argument with each word exactly, and calls the first match with the remaining
 * arguments. A second entry with the same word would therefore never run. A new command needs both
 * its header above and a row in the table.
 */
#include "app/dispatch_table.h"

#include "aligner/align_command.h"
#include "bench/check_edits.h"
#include "bench/check_pair.h"
#include "bench/check_single.h"
#include "bench/gap_reads.h"
#include "bench/pair_reads.h"
#include "bench/random_genome.h"
#include "bench/single_reads.h"
#include "index/index_command.h"
#include "index/kmer_checks.h"
#include "kernels/affine_nw.h"
#include "kernels/all_sw.h"
#include "tools/fastq_stats.h"
#include "tools/fastq_trim.h"
#include "tools/merge_sam.h"
#include "tools/qual_convert.h"
#include "tools/raw2fasta.h"
#include "tools/read_filters.h"
#include "tools/sample_reads.h"
#include "tools/subseq.h"

const std::vector<command_entry>& dispatch_table() {
    // Built on the first call and kept for the rest of the run, so the returned reference does not
    // dangle.
    static const std::vector<command_entry> table = {
        {"gap_reads", gap_reads},
        {"pair_reads", pair_reads},
        {"single_reads", single_reads},
        {"random_genome", random_genome},
        {"check_single", check_single},
        {"check_pair", check_pair},
        {"check_edits", check_edits},
        {"raw2fasta", raw2fasta},
        {"affine_nw", affine_nw},
        {"all_sw", all_sw},
        {"index", index},
        {"align", align},
        {"check_idx", check_idx},
        {"subseq", subseq},
        {"qual_convert", qual_convert},
        {"fastq_trim", fastq_trim},
        {"merge_sam", merge_sam},
        {"sample_reads", sample_reads},
        {"fastq_filter", fastq_filter},
        {"fq_len_filter", fq_len_filter},
        {"fastq_stats", fastq_stats},
        {"index_depth", index_depth},
    };
    return table;
}
