#pragma once
#include <string>

#include "common/packed_dna.h"

// Banded affine global alignment of `read` against the whole of `ref`, ends
// free on the reference unless anchored (the recurrence of sw_nw::nw_path).
// Returns the cost, or -1 with an empty path when `max_cost` stopped it or the
// read does not fit the band (read longer than ref + band).
int zo_affine(std::string& path, const std::string& ref, const std::string& read, bool anchor_left,
              bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len);
int zo_affine_bit(std::string& path, const bit_DNA_t& ref, const bit_DNA_t& read, bool anchor_left,
                  bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len);
