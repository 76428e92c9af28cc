#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "aligner/candidate_store.h"
#include "aligner/mismatch_limits.h"
#include "aligner/seen_set.h"
#include "aligner/stage_types.h"
#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "common/read_file.h"
#include "index/kmer_code.h"
#include "kernels/cigar_md.h"
#include "kernels/kernel_types.h"
#include "kernels/sw_nw.h"
#include "kernels/vector_sw.h"

// Everything one worker thread owns; nothing of it is shared. Per-mate arrays
// are indexed [mate] (0: single read or mate 1, 1: mate 2) and [strand] as the
// records of mate_reads.
struct worker_t {
    // Batch of records (pairs): slot i of both arrays holds the two mates of pair i.
    std::vector<fast_t> batch[2];
    std::string sam_buffer;
    std::string hybrid_buffer1;
    std::string hybrid_buffer2;
    MT_random rng;
    // best_pen[m]: reset by preparation and both seeding stages, lowered by every stage and rescue, read by all.
    pen_tester pen;
    seen_t seen[2];  // per read strand
    align_store_t mate_store[2];

    // Per-read state. mate_reads[0][0] is mate 1 as read and [0][1] its reverse
    // complement; mate_reads[1][1] is mate 2 as read and [1][0] its reverse complement.
    fast_t mate_reads[2][2];
    bit_DNA_t mate_bits[2][2];
    int mate_len[2] = {0, 0};
    std::string read_name;
    std::string barcode_mate1;
    std::string barcode_mate2;
    bool mate_skipped[2] = {false, false};
    bool mate_found[2] = {false, false};
    bool mate_tried[2] = {false, false};  // the ungapped stage tried at least one k-mer

    std::vector<kmer_idx_t4> kmer_lists[2];  // per strand of the current mate
    std::vector<int> hit_kmer_pos[2][2];
    std::vector<int> repeat_kmer_pos[2][2];
    // Per strand of the current mate: written by the ungapped stage, read by the single-indel stage.
    std::vector<diag_t> diag_list[2];
    mm_gap_t best_gaps;

    // Kernel workspaces per mate, set up only for a mate that needs them and
    // emptied at the end of each read.
    sw_nw nw[2];
    // Scores: set global by setup_mate_kernels for the gapped stage, then local by mate rescue for its own scans.
    vector_sw vsw[2];
    bool kernels_ready[2] = {false, false};
    bool vector_ready[2] = {false, false};
    std::vector<score_loc_t> candidate_queue;  // a heap: lowest score on top

    spaced_masks_t spaced;  // all 0 unless the index is spaced
    int64_t local_nw_sw_count = 0;  // vector-kernel scorings since the last batch boundary

    // The judged columns of the record or XA entry being written, reused so
    // that reporting allocates nothing per read.
    column_tags_t columns;
    // Reused texts of the stages: the CIGAR being stored and a traceback path.
    std::string stage_cigar;
    std::string stage_path;
};
