#pragma once

struct ferro_params_t;
struct worker_t;

// Ungapped stage of mate m; sets w.mate_tried[m] when it tried a k-mer.
void ungapped_stage(worker_t& w, const ferro_params_t& p, int m);
