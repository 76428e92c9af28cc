#pragma once
#include "common/read_file.h"

struct ferro_params_t;
struct worker_t;

// Read start: empties both stores and the position lists, clears the per-mate flags and barcodes.
void start_read(worker_t& w);
// Barcode, quality decoding, trimming, leading cut, reverse complements,
// lengths and limits of every mate; mate2 is null in single-end runs. A quality
// outside its encoding ends the process with status 2.
void prepare_mates(worker_t& w, const ferro_params_t& p, const fast_t& mate1, const fast_t* mate2);
// The mate turn of mate m: QNAME, packing, k-mer listing and the three stages.
void align_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record);
