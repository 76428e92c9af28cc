#pragma once
#include "aligner/mapping_quality.h"

struct ferro_params_t;
struct worker_t;

// Appends the single read's SAM line to w.sam_buffer, or its FASTQ (FASTA) form
// to w.hybrid_buffer1 when hybrid mode routes it there.
void write_single_record(worker_t& w, const ferro_params_t& p, const single_report_t& rep);
