/*
 * Aligns one read to one reference from the command line and prints what two alignment kernels
 * make of them. The arguments are checked first, so that the costs stay within int range; then
 * zo_affine runs under four anchorings with results on standard output, and ordered_align runs
 * over four shifted ranges with results on standard error.
 */
#include "kernels/affine_nw.h"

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
#include "kernels/indel_placement.h"
#include "kernels/kernel_types.h"
#include "kernels/text_global.h"

namespace {

constexpr int NUM_STRINGS = 65535;
// Costs stay far below the kernel's impossible value (249999999).
constexpr int64_t MAX_COST_BOUND = 200000000;

const char* const USAGE_TAIL =
    " affine_nw <ref_seq> <read_seq> <band> <mat> <mm> <gap> <extend> <end_len>\n"
    "    ref_seq     -- Reference sequence\n"
    "    read_seq    -- Read sequence\n"
    "    band        -- Maximum gap allowable in either read or reference\n"
    "                    (Larger gaps may be found, but not guaranteed)\n"
    "\n"
    "    mat         -- Match score\n"
    "    mm          -- Mismatch penalty\n"
    "    gap         -- Gap open penalty\n"
    "    extend      -- Gap extension penalty\n"
    "    end_len     -- Penalize extensions on the end (this far) like mismatches\n"
    "Affine gap penalty Needleman-Wunsch, same algorithm used internally\n\n";
const char* const ERR_READ_LONGER = "ERROR: Read length should be less than reference length";
const char* const ERR_NEGATIVE = "ERROR: Band, scores and penalties should not be negative";
const char* const ERR_TOO_LARGE = "ERROR: Scores and penalties are too large for sequences of this length";
const char* const ERR_MEMORY = "ERROR: Not enough memory to align sequences of this length";

int run_affine_nw(const std::string& ref, const std::string& read, int band, int mat, int mm, int gap, int extend,
                  int end_len) {
    const int L = static_cast<int>(read.size()), W = static_cast<int>(ref.size());
    MT_random rng;
    // Owns the array, so it is freed even when a later allocation throws; both packed sequences
    // below are built with it.
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    const std::vector<std::string> num_strings = make_num_strings(NUM_STRINGS);
    std::ostream& out = std::cout;
    // Cannot overflow int: affine_nw has already held a larger product, all costs times both
    // lengths plus one, below MAX_COST_BOUND.
    const unsigned max_cost = static_cast<unsigned>((mat + mm) * L);

    struct anchoring {
        const char* name;
        bool left, right;
    };
    const anchoring cases[] = {
        {"No Anchor", false, false}, {"Left Anchor", true, false}, {"Right Anchor", false, true}, {"Both Anchor", true, true}};
    std::string path;
    for (const anchoring& a : cases) {
        out << a.name << "\n";
        // Both kernels take gap + extend as one value and then extend alone: gap 5 and extend 2
        // are passed as 7 and 2.
        const int cost = zo_affine(path, ref, read, a.left, a.right, band, mat, mm, gap + extend, extend, max_cost,
                                   end_len);
        out << "Score = " << cost << "\n";
        print_SW_path2(out, path, ref, read);
        path.clear();
    }

    bit_DNA_t read_bit(read, rng, table.get());
    bit_DNA_t ref_bit(ref, rng, table.get());
    std::cerr << "line_bit.size()" << L << "\n";
    std::cerr << "genome.size()" << W << "\n";
    std::string cigar;
    mm_gap_t gaps;
    for (int p = 4; p <= 7; ++p) {
        // Start and end move together, so end - p stays L - 3: for a read of 100 letters the pairs
        // run from 4 and 101 to 7 and 104.
        const int end = L + p - 3;
        std::cerr << "start_pos:  " << p << "\n";
        std::cerr << "end_pos:  " << end << "\n";
        const int diff = ordered_align(read_bit, ref_bit, static_cast<unsigned>(p), static_cast<unsigned>(end), -2,
                                       cigar, gaps, 500, mat, mm, gap + extend, extend, num_strings);
        std::cerr << "diff:       " << diff << "\n";
        std::cerr << "cigar:      " << cigar << "\n";
        cigar.clear();
    }
    std::cerr.flush();
    return 0;
}

}  // namespace

// Returns 3 for arguments it rejects, 1 when memory runs out and 0 after a full run.
int affine_nw(command_args args) {
    if (args.size() != 8) {
        std::cerr << "Usage: " << PROG_NAME << USAGE_TAIL << std::flush;
        return 3;
    }
    const std::string& ref = args[0];
    const std::string& read = args[1];
    int v[6];
    for (int j = 0; j < 6; ++j) v[j] = strTo<int>(args[2 + j]);
    const int band = v[0], mat = v[1], mm = v[2], gap = v[3], extend = v[4], end_len = v[5];
    // Equal lengths pass.
    if (read.size() > ref.size()) {
        std::cerr << ERR_READ_LONGER << std::endl;
        return 3;
    }
    // Stops before end_len, whose sign is not checked. This has to come before the cost bound,
    // since a negative value would lower the sum and hide a large one.
    for (int j = 0; j < 5; ++j) {
        if (v[j] < 0) {
            std::cerr << ERR_NEGATIVE << std::endl;
            return 3;
        }
    }
    const int64_t cells = static_cast<int64_t>(read.size()) + static_cast<int64_t>(ref.size()) + 1;
    const int64_t col = int64_t(mat) + mm + int64_t(gap) + extend;
    // Computed in 64 bits, as the int sums could overflow before being compared. With a read of
    // 100 and a reference of 200 letters, cells is 301, so the four costs may add up to 664451 at
    // most.
    if (cells * col >= MAX_COST_BOUND) {
        std::cerr << ERR_TOO_LARGE << std::endl;
        return 3;
    }
    // Covers the tables and packed sequences as well as the alignments, so output already printed
    // may precede the error.
    try {
        return run_affine_nw(ref, read, band, mat, mm, gap, extend, end_len);
    } catch (const std::bad_alloc&) {
        std::cerr << ERR_MEMORY << std::endl;
        return 1;
    }
}
