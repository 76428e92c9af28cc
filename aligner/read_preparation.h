#pragma once
#include "common/read_file.h"

struct ferro_params_t;
struct worker_t;

// Per read (or pair) the worker calls start_read, then prepare_mates, then
// align_mate for mate 0 and, in paired runs, mate 1.

// Read start: empties both stores and the position lists, clears the per-mate flags and barcodes.
void start_read(worker_t& w);
// Barcode, quality decoding, trimming, leading cut, reverse complements,
// lengths and limits of every mate; mate2 is null in single-end runs. A quality
// outside its encoding ends the process with status 2.
void prepare_mates(worker_t& w, const ferro_params_t& p, const fast_t& mate1, const fast_t* mate2);
// The mate turn of mate m: QNAME, packing, k-mer listing and the three stages.
void align_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record);
// The end of the mate turn, on the packed strands: the length test, the k-mer
// listing and the stages that the mate's results call for.
void run_mate_stages(worker_t& w, const ferro_params_t& p, int m);

// The steps of the preparation of one record as read, in their order.
// -b: cuts the first b letters into `barcode` when the read is longer than b.
void cut_barcode(fast_t& r, int b, std::string& barcode);
// --qual: decodes the quality in place; false (the text decoded up to the bad letter) on a bad letter.
bool decode_quality(fast_t& r, int qual_format);
// --trim: the 3' cut of the quality trimming with Phred limit q and minimum length lmin.
void trim_quality(fast_t& r, int q, int lmin);
// --phase_seq_trim: the fixed leading cut of 31 letters of a read longer than 32.
void cut_phase_primer(fast_t& r);
