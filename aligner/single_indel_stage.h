#pragma once
#include <cstdint>

struct ferro_params_t;
struct worker_t;
class pen_tester;

// Neighbour distance of the hit diagonals whose pairs are tried: the longest
// indel that could still beat the best cost, plus one. With a zero extension
// penalty every length costs the same, and the longest gap searched (-e) bounds it.
int64_t neighbour_distance(const pen_tester& pen, int m);

// Single-indel stage of mate m (the caller tests when it runs).
void single_indel_stage(worker_t& w, const ferro_params_t& p, int m);
