#pragma once
#include "common/read_file.h"

struct ferro_params_t;
struct worker_t;
struct pair_state_t;

// The road of one read, or one pair, through `align`: preparation, k-mers,
// ungapped, single-indel and gapped stages, for pairs pairing and mate rescue,
// then hit counts, mapping quality and the record. The stages keep their rules;
// this file keeps their order.

// A single read, reported into the worker's buffers.
void align_single(worker_t& w, const ferro_params_t& p, const fast_t& read);
// A pair (mate1 from file 1, mate2 from file 2), reported into the worker's buffers.
void align_pair(worker_t& w, const ferro_params_t& p, pair_state_t& ps, const fast_t& mate1, const fast_t& mate2);

// The parts of the road, for its tests.
// The turn of mate m: packing, then run_mate_stages.
void align_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record);
// The mate's road on its packed strands: the length test, the k-mer listing
// and the stages that the mate's results call for.
void run_mate_stages(worker_t& w, const ferro_params_t& p, int m);
// Pairing with its rescue; false when the pair is reported as an unmapped pair.
bool pair_mates(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
// Pairing, counts, qualities and the records of a pair whose mates went through their stages.
void report_pair(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
