#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "aligner/seen_set.h"
#include "kernels/kernel_types.h"

// One candidate location of a mate.
struct align_loc_t {
    int score = 0;  // cost; lower is better
    mm_gap_t gaps;
    bool forward = true;  // strand 0 of the mate
    uint32_t pos = 0;     // 1-based genome position of the first reference base
    std::string cigar;
    char type = 'N';  // XT letter: 'N' from the mate's own stages, 'M', 'S', 'W' from mate rescue
    bool paired = false;
    bool near_pair = false;
    int isize = 0;
};

// The per-mate candidate lists of pairing share the location's fields.
using align_loc_pair_t = align_loc_t;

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
