#pragma once

struct ferro_params_t;
struct worker_t;

// Single-indel stage of mate m (the caller tests when it runs).
void single_indel_stage(worker_t& w, const ferro_params_t& p, int m);
