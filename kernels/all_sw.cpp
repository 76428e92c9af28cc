/*
 * Checks twelve command-line arguments, then runs global, local and ungapped aligners on the same
 * two sequences and prints each result under its own heading. all_sw does the parsing and the
 * limit checks, and run_all_sw relies on them for its int arithmetic. One path string is reused
 * from section to section, so a path has to be printed before the next aligner runs. Bad arguments
 * return 3, lack of memory returns 1.
 */
#include "kernels/all_sw.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "common/constants.h"
#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "common/string_utils.h"
#include "kernels/alignment_display.h"
#include "kernels/cigar_md.h"
#include "kernels/kernel_types.h"
#include "kernels/sw_nw.h"
#include "kernels/text_global.h"
#include "kernels/text_local.h"
#include "kernels/ungapped_placement.h"

namespace {

constexpr int MAX_READ_LEN = 65535;
// Costs and scores stay far below the kernels' impossible value (249999999).
constexpr int64_t MAX_COST_BOUND = 200000000;

const char* const USAGE_TAIL =
    " all_sw <ref_seq> <read_seq> <band> <mat> <mm> <gap> <extend> <m_sw> <mm_sw> <gap_sw> <extend_sw> <end_len>\n"
    "    ref_seq     -- Reference sequence\n"
    "    read_seq    -- Read sequence\n"
    "    band        -- Maximum gap allowable in either read or reference\n"
    "                    (Larger gaps may be found, but not guaranteed)\n"
    "\n"
    "    mat         -- Match score (Needleman-Wunsch)\n"
    "    mm          -- Mismatch penalty (Needleman-Wunsch)\n"
    "    gap         -- Gap open penalty (Needleman-Wunsch)\n"
    "    extend      -- Gap extension penalty (Needleman-Wunsch)\n"
    "\n"
    "    m_sw        -- Match score (Smith-Waterman)\n"
    "    mm_sw       -- Mismatch penalty (Smith-Waterman)\n"
    "    gap_sw      -- Gap penalty (Smith-Waterman)\n"
    "    extend_sw   -- Gap extension penalty (Smith-Waterman)\n"
    "\n"
    "    end_len     -- Penalize extensions on the end (this far) like mismatches\n"
    "Run both Smith-Waterman (Local), Needleman-Wunsch (global) alignments\n"
    "and ungapped alignment to evaluate penalty scores.\n\n";
const char* const ERR_READ_LONGER = "ERROR: Read length should be less than reference length";
const char* const ERR_READ_TOO_LONG = "ERROR: Read length should be less than or equal to ";
const char* const ERR_NEGATIVE = "ERROR: Band, scores and penalties should not be negative";
const char* const ERR_TOO_LARGE = "ERROR: Scores and penalties are too large for sequences of this length";
const char* const ERR_MEMORY = "ERROR: Not enough memory to align sequences of this length";

// Codes are small numbers, so 3, 0, 2 prints as 302. The digits keep the stored order, last column
// first, and so run opposite to the display lines.
void write_path_digits(std::ostream& out, const std::string& path) {
    out << "Path: ";
    for (char c : path) out << static_cast<char>('0' + c);
    out << "\n";
}

// Two lines: what precedes the aligned stretch up to "|", the stretch, then "|"
// and what follows, the two "|" one above the other.
void print_local(std::ostream& out, const std::string& path, const std::string& ref, const std::string& read,
                 int i0, int k0) {
    // Pads the text with the shorter lead. With i0 = 2 and k0 = 5 the read gets three spaces and
    // two letters, the reference five letters, so both bars land in the sixth column.
    std::string top(i0 > k0 ? static_cast<size_t>(i0 - k0) : 0, ' ');
    std::string bottom(k0 > i0 ? static_cast<size_t>(k0 - i0) : 0, ' ');
    top.append(ref, 0, static_cast<size_t>(k0));
    bottom.append(read, 0, static_cast<size_t>(i0));
    top += '|';
    bottom += '|';
    size_t r = static_cast<size_t>(k0), q = static_cast<size_t>(i0);
    // Going down from the last code gives alignment order; r and q advance only on columns that
    // use a letter of their text, so afterwards they index the first letter beyond the stretch.
    for (size_t j = path.size(); j-- > 0;) {
        const char code = path[j];
        top += code == 1 ? '-' : ref[r++];
        bottom += code == 2 ? '-' : read[q++];
    }
    if (r < ref.size() || q < read.size()) {
        top += '|';
        bottom += '|';
        top.append(ref, r, std::string::npos);
        bottom.append(read, q, std::string::npos);
    }
    out << top << "\n" << bottom << "\n";
}

int run_all_sw(const std::string& ref, const std::string& read, int band, int mat, int mm, int gap, int extend,
               int m_sw, int mm_sw, int gap_sw, int extend_sw, int end_len) {
    const int L = static_cast<int>(read.size()), W = static_cast<int>(ref.size());
    MT_random rng;
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    const std::vector<std::string> num_strings = make_num_strings(MAX_READ_LEN);
    std::ostream& out = std::cout;
    // The price of a gapless placement with every read base mismatched, since a mismatch costs mat
    // + mm: 100 bases at 1 and 3 give a ceiling of 400.
    const unsigned max_cost = static_cast<unsigned>((mat + mm) * L);
    std::string path;

    out << "Non-affine, ends-free (on reference) Needleman-Wunsch\n";
    int cost = zo_affine(path, ref, read, false, false, band, mat, mm, 2 * gap, gap, max_cost, end_len);
    out << "Penalty = " << cost << "\n";
    print_SW_path2(out, path, ref, read);

    out << "Affine, ends-free (on reference) Needleman-Wunsch\n";
    cost = zo_affine(path, ref, read, false, false, band, mat, mm, gap + extend, extend, max_cost, end_len);
    out << "Penalty = " << cost << "\n";
    write_path_digits(out, path);
    print_SW_path2(out, path, ref, read);

    {
        bit_DNA_t read_bit(read, rng, table.get());
        bit_DNA_t ref_bit(ref, rng, table.get());
        sw_nw ws;
        ws.nw_mat = mat;
        ws.nw_mm = mm;
        // The recurrence charges nw_open for the whole first gap base, so the extension is added
        // in. With gap 5 and extend 2, a three-base deletion away from the read ends costs 7 + 2 +
        // 2 = 11.
        ws.nw_open = gap + extend;
        ws.nw_ext = extend;
        ws.sw_match = m_sw;
        ws.sw_mismatch = mm_sw;
        ws.sw_open = gap_sw;
        ws.sw_ext = extend_sw;
        // Has to precede nw_path, which reports no alignment while the read codes are unset. The
        // same read fills both strand arguments, and strand 0 is the one asked for below.
        ws.setup_read_reference(read_bit, read_bit, W, band);
        out << "Broken Affine, ends-free (on reference) Needleman-Wunsch\n";
        unsigned pos = 1;
        const uint32_t broken = ws.nw_path(path, ref_bit, pos, 0, false, false, 65536, end_len);
        // A refused alignment comes back as 4294967295, which this cast prints as -1.
        out << "Penalty = " << static_cast<int32_t>(broken) << "\n";
        write_path_digits(out, path);
        ws.clear();
    }

    out << "Affine, Smith-Waterman\n";
    int stop_row = 0, stop_col = 0;
    const int score = text_local_path(path, ref, read, band, m_sw, mm_sw, gap_sw, extend_sw, stop_row, stop_col);
    out << "Score = " << score << "\n";
    mm_gap_t gaps;
    const std::string cigar = path2cigar_local(path, stop_row, L, gaps, num_strings, true);
    out << "Cigar: " << cigar << "\n";
    out << "Mismatch:   " << gaps.mm << "\n";
    out << "Gap open:   " << gaps.gap_open << "\n";
    out << "Gap extend: " << gaps.gap_ext << "\n";
    print_local(out, path, ref, read, stop_row, stop_col);

    if (L < W) {
        out << "Mismatch only alignment\n";
        bit_DNA_t read_bit(read, rng, table.get());
        bit_DNA_t ref_bit(ref, rng, table.get());
        std::cerr << "Start alignment" << std::endl;
        unsigned pos = 1;
        const int mismatches = mm_align_bit(read_bit, ref_bit, pos, static_cast<unsigned>(W), L);
        out << "Mismatch: " << mismatches << "\n";
        out << ref << "\n";
        // pos is 1-based: a value of 4 gives three spaces, putting the read's first base under
        // reference letter 4.
        out << std::string(pos - 1, ' ') << read << "\n";
    }
    return 0;
}

}  // namespace

int all_sw(command_args args) {
    if (args.size() != 12) {
        std::cerr << "Usage: " << PROG_NAME << USAGE_TAIL << std::flush;
        return 3;
    }
    const std::string& ref = args[0];
    const std::string& read = args[1];
    int v[10];
    for (int j = 0; j < 10; ++j) v[j] = strTo<int>(args[2 + j]);
    const int band = v[0], mat = v[1], mm = v[2], gap = v[3], extend = v[4];
    const int m_sw = v[5], mm_sw = v[6], gap_sw = v[7], extend_sw = v[8], end_len = v[9];
    if (read.size() > ref.size()) {
        std::cerr << ERR_READ_LONGER << std::endl;
        return 3;
    }
    if (read.size() > static_cast<size_t>(MAX_READ_LEN)) {
        std::cerr << ERR_READ_TOO_LONG << MAX_READ_LEN << std::endl;
        return 3;
    }
    // Stops before v[9]: end_len may be negative, because banded_global_path raises anything below
    // -1 to -1, a value at which no row counts as an end.
    for (int j = 0; j < 9; ++j) {
        if (v[j] < 0) {
            std::cerr << ERR_NEGATIVE << std::endl;
            return 3;
        }
    }
    // A path has at most one column per letter of either text, so cells times a column's highest
    // price bounds the total. global_col adds up the mismatch and gap prices of both global runs,
    // which covers any single column. With lengths 100 and 200 and prices 1, 3, 5, 2 it is 21, and
    // 301 * 21 = 6321 passes.
    const int64_t cells = static_cast<int64_t>(read.size()) + static_cast<int64_t>(ref.size()) + 1;
    const int64_t global_col = int64_t(mat) + mm + 2 * int64_t(gap) + int64_t(gap) + extend;
    const int64_t local_col = int64_t(m_sw) + mm_sw + gap_sw + extend_sw;
    if (cells * global_col >= MAX_COST_BOUND || cells * local_col >= MAX_COST_BOUND) {
        std::cerr << ERR_TOO_LARGE << std::endl;
        return 3;
    }
    // Matrices grow with the product of the lengths, so an allocation can fail midway; sections
    // printed before that stay on the output.
    try {
        return run_all_sw(ref, read, band, mat, mm, gap, extend, m_sw, mm_sw, gap_sw, extend_sw, end_len);
    } catch (const std::bad_alloc&) {
        std::cerr << ERR_MEMORY << std::endl;
        return 1;
    }
}
