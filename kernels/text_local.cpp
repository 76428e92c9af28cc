/*
 * Fills a banded matrix of local scores row by row, noting for each cell which move gave its
 * score, and remembers the best cell. The shared traceback then walks from that cell to the first
 * score that is not positive, and its stopping point is returned with the path. Empty texts give
 * score 0 and an empty path.
 */
#include "kernels/text_local.h"

#include <cstdint>
#include <vector>

#include "kernels/kernel_types.h"
#include "kernels/local_traceback.h"

int text_local_path(std::string& path, const std::string& ref, const std::string& read, int O, int match,
                    int mismatch, int open, int ext, int& stop_row, int& stop_col) {
    constexpr int no_gap = -9999;
    const int L = static_cast<int>(read.size()), W = static_cast<int>(ref.size());
    O = usable_band(O, L);
    const size_t row_len = static_cast<size_t>(W) + 1;
    // The band is wider on the side of the longer text: L = 100, W = 110 and O = 5 give lo = -15,
    // so row 20 covers columns 15 to 35.
    const int lo = L - W - O;
    auto in_band = [&](int i, int k) { return lo <= i - k && i - k <= O; };
    // H, E, F per cell; row 0 and column 0 stay 0.
    std::vector<int32_t> m(3 * (static_cast<size_t>(L) + 1) * row_len, 0);
    std::vector<uint8_t> trace(static_cast<size_t>(L) * W);
    auto cell = [&](int i, int k) { return m.data() + 3 * (static_cast<size_t>(i) * row_len + k); };

    int best = 0, best_i = 0, best_k = 0;
    for (int i = 1; i <= L; ++i) {
        const int k_first = i - O > 1 ? i - O : 1;
        const int k_last = i - lo < W ? i - lo : W;
        // Clearing bit 5 folds ASCII lower case onto upper case: 0x61 becomes 0x41.
        const unsigned char q = static_cast<unsigned char>(read[i - 1]) & 0xDF;
        for (int k = k_first; k <= k_last; ++k) {
            int32_t* p = cell(i, k);
            const int32_t* u = cell(i - 1, k);
            int e = no_gap, f = no_gap;
            // A cell outside the band still holds its initial 0, so a gap coming from there is set
            // to no_gap rather than scored from that 0.
            if (in_band(i - 1, k)) e = u[0] - open > u[1] - ext ? u[0] - open : u[1] - ext;
            if (in_band(i, k - 1)) f = p[-3] - open > p[-1] - ext ? p[-3] - open : p[-1] - ext;
            const bool eq = (static_cast<unsigned char>(ref[k - 1]) & 0xDF) == q;
            // The diagonal neighbour has the same i - k, so it needs no band test.
            const int d = u[-3] + (eq ? match : -mismatch);
            const uint8_t diag_code = eq ? 0 : 3;
            int h;
            uint8_t code;
            if (d > 0 && d > e && d >= f) {
                h = d, code = diag_code;
            } else if (e > 0 || f > 0) {
                if (e >= f) h = e, code = 1;
                else h = f, code = 2;
            } else {
                h = 0, code = diag_code;
            }
            p[0] = h;
            p[1] = e;
            p[2] = f;
            trace[static_cast<size_t>(i - 1) * W + (k - 1)] = code;
            // The strict test keeps the first best cell in row order. If no score is positive, the
            // traceback starts at (0, 0) and stops at once.
            if (h > best) best = h, best_i = i, best_k = k;
        }
    }

    path.clear();
    int i = best_i, k = best_k;
    walk_local_traceback(cell, trace.data(), static_cast<size_t>(W), i, k, path);
    stop_row = i;
    stop_col = k;
    return best;
}
