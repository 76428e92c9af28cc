/*
 * Sorts the candidate locations of a mate into the lowest and the second-lowest score seen so far.
 * Each list holds a single score, so its first element speaks for the whole list. insert registers
 * the position before it looks at the score, so clear must empty all three members before the next
 * read.
 */
#include "aligner/candidate_store.h"

#include <utility>

namespace {

void set_location(align_loc_t& loc, int score, bool forward, uint32_t pos, const std::string& cigar, mm_gap_t gaps,
                  char type) {
    loc.score = score;
    loc.gaps = gaps;
    loc.forward = forward;
    loc.pos = pos;
    loc.cigar = cigar;
    loc.type = type;
    loc.paired = false;
    loc.near_pair = false;
    loc.isize = 0;
}

void append(std::vector<align_loc_t>& list, int score, bool forward, uint32_t pos, const std::string& cigar,
            mm_gap_t gaps, char type) {
    list.emplace_back();
    set_location(list.back(), score, forward, pos, cigar, gaps, type);
}

}  // namespace

bool align_store_t::insert(int score, bool forward, uint32_t pos, const std::string& cigar, mm_gap_t gaps,
                           char type) {
    if (seen_pos.check_insert(pos)) return false;
    if (best.empty() || score == best.front().score) {
        append(best, score, forward, pos, cigar, gaps, type);
    } else if (score < best.front().score) {
        // The old best class becomes the second one; the old second class is dropped.
        std::swap(best, second);
        // After the swap best holds the old second class. With scores 10 and 15 stored, a 7 leaves
        // best at 7 and second at 10.
        best.clear();
        append(best, score, forward, pos, cigar, gaps, type);
    } else if (second.empty() || score == second.front().score) {
        append(second, score, forward, pos, cigar, gaps, type);
    } else if (score < second.front().score) {
        second.clear();
        append(second, score, forward, pos, cigar, gaps, type);
    }
    // True means the position was new, not that it was stored: a score worse than both classes is
    // dropped.
    return true;
}

void align_store_t::clear() {
    best.clear();
    second.clear();
    seen_pos.clear();
}
