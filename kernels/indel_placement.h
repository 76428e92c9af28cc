#pragma once
#include <string>
#include <vector>

#include "common/packed_dna.h"
#include "kernels/kernel_types.h"

// Places the read with exactly one indel of |indel| bases (positive: deletion of
// reference bases, else insertion of read bases) between a left placement
// starting at 1-based `pos` and a right one ending at `end`, with at most two
// mismatches. Returns the penalty and replaces `cigar`, or returns -1 (cigar
// untouched). Placements not inside the genome give -1.
int ordered_align(const bit_DNA_t& read, const bit_DNA_t& genome, unsigned pos, unsigned end, int indel,
                  std::string& cigar, mm_gap_t& gaps, int max_pen, int mat, int mm, int open, int ext,
                  const std::vector<std::string>& num_strings);
