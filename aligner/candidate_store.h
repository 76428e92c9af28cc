#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "aligner/seen_set.h"
#include "aligner/stage_types.h"
#include "kernels/kernel_types.h"

// Every location with the lowest score and every one with the second-lowest
// score, without capacity limit; each genome position is offered once per read.
class align_store_t {
public:
    std::vector<align_loc_t> best;
    std::vector<align_loc_t> second;
    seen_t seen_pos;

    // False when the position was already offered (nothing changes).
    bool insert(int score, bool forward, uint32_t pos, const std::string& cigar, mm_gap_t gaps, char type);
    void clear();
};
