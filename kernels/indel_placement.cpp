/*
 * Fits a read around a single gap by finding a split where a left and a right placement meet, then
 * prices the result and writes a three-part CIGAR. The genome's extend_one_del supplies two
 * candidate positions per side, and the pairing with the fewest mismatches that meets is taken.
 */
#include "kernels/indel_placement.h"

int ordered_align(const bit_DNA_t& read, const bit_DNA_t& genome, unsigned pos, unsigned end, int indel,
                  std::string& cigar, mm_gap_t& gaps, int max_pen, int mat, int mm, int open, int ext,
                  const std::vector<std::string>& num_strings) {
    const int64_t R = static_cast<int64_t>(read.length());
    const int64_t G = static_cast<int64_t>(genome.length());
    if (static_cast<int64_t>(end) < R) return -1;
    // Both placements must lie inside the genome, or the scans would compare missing bases.
    if (pos == 0 || static_cast<int64_t>(pos) + R - 1 > G || static_cast<int64_t>(end) > G) return -1;
    const bool deletion = indel > 0;
    const int k = indel >= 0 ? indel : -indel;
    // From here on gaps is changed even when a later test returns -1.
    gaps.mm = 0;
    gaps.gap_open = 1;
    gaps.gap_ext = k - 1;
    int64_t pen = static_cast<int64_t>(open) + static_cast<int64_t>(k) * ext;
    // Inserted read bases also give up their match score.
    if (!deletion) pen += static_cast<int64_t>(k) * mat;

    int left1, left2, right1, right2;
    genome.extend_one_del(left1, left2, right1, right2, read, pos, end);
    const int t = deletion ? -1 : k - 1;
    int p;
    const int64_t one = static_cast<int64_t>(mat) + mm;
    // Pairings are tried by rising mismatch count, each mismatch adding mat + mm.
    if (right1 - left1 <= t) {
        p = left1;
    } else if (right1 - left2 <= t) {
        p = left2, gaps.mm = 1, pen += one;
    } else if (right2 - left1 <= t) {
        p = left1, gaps.mm = 1, pen += one;
    } else if (right2 - left2 <= t) {
        p = left2, gaps.mm = 2, pen += 2 * one;
    } else {
        return -1;
    }
    if (pen > max_pen || p <= 1) return -1;
    // The left part has p - 1 bases. With R 100, k 3 and p 41, an insertion gives 40M3I57M and a
    // deletion 40M3D60M.
    const int64_t right = deletion ? R - p + 1 : R - p - k + 1;
    if (right <= 1) return -1;  // the right part needs at least two bases
    cigar.clear();
    append_number(cigar, num_strings, static_cast<uint64_t>(p - 1));
    cigar += 'M';
    append_number(cigar, num_strings, static_cast<uint64_t>(k));
    cigar += deletion ? 'D' : 'I';
    append_number(cigar, num_strings, static_cast<uint64_t>(right));
    cigar += 'M';
    return static_cast<int>(pen);
}
