#pragma once
#include <vector>
#include "aligner/read_kmers.h"

struct ferro_params_t;
struct worker_t;

// The scan state of one strand while a seeding stage runs.
struct strand_scan_t {
    size_t cursor = 0;  // index into the strand's k-mer list
    int budget = 0;
    int min_skipped = -1;
    bool idle = true;
    bool done = false;
    bool ready = false;
    double progress = 0.0;
    int windows = 0;
};

// Looks the k-mer up in the bucket table and records (once); sets its hit
// count, first hit and, for an absent k-mer, its use state. A repeat marker
// appends its read position to repeat_kmer_pos.
void lookup_kmer(const ferro_params_t& p, kmer_idx_t4& k, std::vector<int>& repeat_pos);
// The acceptance ceiling for mate m under cap.
int acceptance_ceiling(const worker_t& w, int m, int cap);
// Moves the cursor past the k-mer at it by the skip-ahead rule.
void skip_ahead(const ferro_params_t& p, const std::vector<kmer_idx_t4>& list, strand_scan_t& scan);
// The continuation test of the scan cycles.
bool scan_goes_on(const ferro_params_t& p, const worker_t& w, int m, const strand_scan_t scan[2], int cycles_left);

// Ungapped stage of mate m; sets w.mate_tried[m] when it tried a k-mer.
void ungapped_stage(worker_t& w, const ferro_params_t& p, int m);
