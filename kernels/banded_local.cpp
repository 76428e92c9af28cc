// sw_nw::sw_path: banded affine Smith-Waterman of one read strand against a
// genome window. On return `end_row` is the best cell's row, `start_row` the row
// where the traceback stopped, `path` the aligned stretch (last column first) and
// `pos` = pos + stop column - 1, so that pos + 1 is the first aligned genome base.
#include <cstring>
#include <iostream>
#include <limits>

#include "kernels/kernel_types.h"
#include "kernels/local_traceback.h"
#include "kernels/sw_nw.h"

namespace {

// Stands below every real gap value of the 16-bit matrix.
constexpr int LOCAL_NO_GAP = -9999;

template <class Cell>
Cell to_cell(int64_t v) {
    if (v > std::numeric_limits<Cell>::max()) return std::numeric_limits<Cell>::max();
    if (v < std::numeric_limits<Cell>::min()) return std::numeric_limits<Cell>::min();
    return static_cast<Cell>(v);
}

template <class Cell, class Same>
int banded_local(Cell* matrix, uint8_t* trace, int L, int W, int O, int64_t match, int64_t mismatch, int64_t open,
                 int64_t ext, Same same, std::string& path, unsigned& start_row, unsigned& end_row,
                 int& stop_col) {
    O = usable_band(O, L);
    const size_t row_len = static_cast<size_t>(W) + 1;
    const int lo = L - W - O;
    auto cell = [&](int i, int k) { return matrix + 3 * (static_cast<size_t>(i) * row_len + k); };
    auto in_band = [&](int i, int k) { return lo <= i - k && i - k <= O; };

    // Only row 0 and column 0 are ever read without being computed first.
    std::memset(matrix, 0, 3 * row_len * sizeof(Cell));
    for (int i = 1; i <= L; ++i) {
        Cell* p = cell(i, 0);
        p[0] = p[1] = p[2] = 0;
    }

    int64_t best = 0;
    int best_i = 0, best_k = 0;
    for (int i = 1; i <= L; ++i) {
        int k_first = i - O > 1 ? i - O : 1;
        int k_last = i - lo < W ? i - lo : W;
        Cell* row = cell(i, 0);
        const Cell* up = cell(i - 1, 0);
        uint8_t* trow = trace + static_cast<size_t>(i - 1) * W;
        for (int k = k_first; k <= k_last; ++k) {
            Cell* p = row + 3 * k;
            const Cell* u = up + 3 * k;
            int64_t e = LOCAL_NO_GAP, f = LOCAL_NO_GAP;
            if (in_band(i - 1, k)) {
                const int64_t a = u[0] - open, b = u[1] - ext;
                e = a > b ? a : b;
            }
            if (in_band(i, k - 1)) {
                const int64_t a = p[-3] - open, b = p[-1] - ext;
                f = a > b ? a : b;
            }
            const bool eq = same(i, k);
            const int64_t d = u[-3] + (eq ? match : -mismatch);
            const uint8_t diag_code = eq ? 0 : 3;
            int64_t h;
            uint8_t code;
            if (d > 0 && d > e && d > f) {
                h = d, code = diag_code;
            } else if (e > 0 || f > 0) {
                if (e >= f) h = e, code = 1;
                else h = f, code = 2;
            } else {
                h = 0, code = diag_code;
            }
            p[0] = to_cell<Cell>(h);
            p[1] = to_cell<Cell>(e);
            p[2] = to_cell<Cell>(f);
            trow[k - 1] = code;
            if (p[0] > best) best = p[0], best_i = i, best_k = k;
        }
    }

    end_row = static_cast<unsigned>(best_i);
    path.clear();
    path.reserve(static_cast<size_t>(L) + (O > 0 ? O : 0) + 1);
    int i = best_i, k = best_k;
    walk_local_traceback(cell, trace, static_cast<size_t>(W), i, k, path);
    start_row = static_cast<unsigned>(i);
    stop_col = k;
    return static_cast<int>(best);
}

}  // namespace

int sw_nw::sw_path(std::string& path, unsigned& pos, unsigned& start_row, unsigned& end_row, int strand,
                   const bit_DNA_t& genome) {
    if (pos == 0) {
        std::cerr << "FATAL ERROR[sw_path]: index 0" << std::endl;
        return 0;
    }
    if (codes[0] == nullptr || (strand != 0 && strand != 1) || width < 0) return 0;
    const int L = read_len, W = width, O = band;
    const uint8_t* read = codes[strand];
    // A column past the genome's end holds code 4 and matches no read base.
    load_window(genome, pos);
    const uint8_t* ref = window_codes;
    auto same = [read, ref](int i, int k) { return read[i - 1] == ref[k - 1]; };
    // The 16-bit matrix is exact while scores stay below 32768 and penalties below 9999.
    const bool fits16 = sw_match >= 0 && sw_mismatch >= 0 && sw_open >= 0 && sw_ext >= 0 && sw_mismatch < 9999 &&
                        sw_open < 9999 && sw_ext < 9999 &&
                        static_cast<int64_t>(L) * sw_match < 32768;
    int stop_col = 0;
    int score;
    if (fits16) {
        score = banded_local(sw_matrix, sw_trace, L, W, O, sw_match, sw_mismatch, sw_open, sw_ext, same, path,
                             start_row, end_row, stop_col);
    } else {
        if (sw_matrix_wide == nullptr)
            sw_matrix_wide = new int32_t[3 * (static_cast<size_t>(L) + 1) * (static_cast<size_t>(W > 0 ? W : 0) + 1)];
        score = banded_local(sw_matrix_wide, sw_trace, L, W, O, sw_match, sw_mismatch, sw_open, sw_ext, same, path,
                             start_row, end_row, stop_col);
    }
    pos = pos + static_cast<unsigned>(stop_col) - 1;
    return score;
}
