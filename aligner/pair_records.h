#pragma once
#include "aligner/pair_quality.h"

struct ferro_params_t;
struct worker_t;
struct pair_state_t;

// Appends the two SAM lines of a pair with at least one placed mate to
// w.sam_buffer, or both mates' FASTQ (FASTA) forms to the hybrid buffers when
// hybrid mode routes the pair there.
void write_pair_records(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep);

// The unmapped pair: lines 77 and 141, or both mates to the hybrid buffers.
void write_unmapped_pair(worker_t& w, const ferro_params_t& p);

// Both mates as read, "/1" to hybrid_buffer1 and "/2" to hybrid_buffer2.
void write_hybrid_pair(worker_t& w);
