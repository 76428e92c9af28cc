#pragma once
#include <string>
#include <vector>

#include "common/packed_dna.h"
#include "kernels/kernel_types.h"

// CIGAR of a global path (last column first). Leading and trailing deletions are
// dropped, `pos` moving past the leading ones; `gaps` is overwritten.
std::string path2cigar(const std::string& path, unsigned& pos, mm_gap_t& gaps,
                       const std::vector<std::string>& num_strings, bool cigar14);

// CIGAR of a local path with soft clips for the read bases outside it. Sets the
// mismatch and gap fields of `gaps`, leaving its edge alone.
std::string path2cigar_local(const std::string& path, int start_row, int read_len, mm_gap_t& gaps,
                             const std::vector<std::string>& num_strings, bool cigar14);

// MD text of `cigar` for the read strand as aligned against the genome from 1-based `pos`.
std::string generate_MD(const std::string& cigar, const bit_DNA_t& read, const bit_DNA_t& genome, unsigned pos,
                        const std::vector<std::string>& num_strings);
