#pragma once
#include "aligner/mapping_quality.h"
#include "aligner/pair_quality.h"

struct ferro_params_t;
struct worker_t;
struct pair_state_t;

// The records of `align`: SAM lines appended to w.sam_buffer or, where hybrid
// mode routes the read or pair there, its FASTQ (FASTA) form appended to the
// hybrid buffers. One line writer serves single and paired records.

// A single read, mapped or not.
void write_single_record(worker_t& w, const ferro_params_t& p, const single_report_t& rep);
// A pair with at least one placed mate: two lines, the placed mate's first when only one is.
void write_pair_records(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep);
// A pair with neither mate placed.
void write_unmapped_pair(worker_t& w, const ferro_params_t& p);
