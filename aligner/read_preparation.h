#pragma once
#include "common/read_file.h"

struct ferro_params_t;
struct worker_t;

// The preparation of a read (or pair), as the read's road calls it: start_read,
// prepare_mates, then pack_mate for each mate at its turn.

// Read start: empties both stores and the position lists, clears the per-mate flags and barcodes.
void start_read(worker_t& w);
// Barcode, quality decoding, trimming, leading cut, reverse complements,
// lengths and limits of every mate; mate2 is null in single-end runs. A quality
// outside its encoding ends the process with status 2.
void prepare_mates(worker_t& w, const ferro_params_t& p, const fast_t& mate1, const fast_t* mate2);
// The start of the turn of mate m: QNAME, both strands packed, the strand lists emptied.
void pack_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record);

// The steps of the preparation of one record as read, in their order.
// -b: cuts the first b letters into `barcode` when the read is longer than b.
void cut_barcode(fast_t& r, int b, std::string& barcode);
// --qual: decodes the quality in place; false (the text decoded up to the bad letter) on a bad letter.
bool decode_quality(fast_t& r, int qual_format);
// --trim: the 3' cut of the quality trimming with Phred limit q and minimum length lmin.
void trim_quality(fast_t& r, int q, int lmin);
// --phase_seq_trim: the fixed leading cut of 31 letters of a read longer than 32.
void cut_phase_primer(fast_t& r);
