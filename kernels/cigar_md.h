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

// What the aligned columns of an alignment say once each column (M, = or X) is
// judged on the read letter as written: a match only when the letter, upper-cased,
// is the genome's base there. N and every other letter the packing replaced by a
// random base is thus a mismatch, whatever base it drew.
struct column_tags_t {
    int mm = 0;         // mismatch columns
    std::string md;     // MD text, when asked for
    std::string cigar;  // the CIGAR with its = and X runs re-drawn by the same test; all else as given
};

// Judges `cigar` for the read text `seq` (SEQ as printed, clipped letters
// included) against the genome from 1-based `pos`. The outputs are overwritten;
// their storage is reused, so a workspace kept across reads does not allocate.
void judge_columns(const std::string& cigar, const std::string& seq, const bit_DNA_t& genome, unsigned pos,
                   const std::vector<std::string>& num_strings, bool with_md, column_tags_t& out);
