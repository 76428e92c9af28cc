// The score kernels in 64-bit arithmetic, row by row: used when a cost or a
// score leaves the range that the 16-bit lanes decide exactly.
#include <algorithm>

#include "kernels/vector_sw_lanes.h"

namespace {
// Far above any real cost, far enough below the int64 limit to add to.
constexpr int64_t WIDE_INF = int64_t(1) << 62;
inline int64_t capped(int64_t v) { return v < WIDE_INF ? v : WIDE_INF; }
}  // namespace

int nw_wide(const int8_t* ref, int len, const int8_t* read, int count, int max_cost, int open_f, int ext_f,
            int open_e, int ext_e, int match, int mismatch, int64_t* scratch) {
    if (count <= 0 || len <= 0) return -1;
    const int64_t ef = ext_f, oef = int64_t(open_f) + ext_f;
    const int64_t ee = int64_t(ext_e) + match, oee = int64_t(open_e) + ext_e + match;
    const int64_t mism = int64_t(match) - mismatch;
    const int64_t lead_step = int64_t(match) + ext_f;
    const int stripes = (count + 7) / 8;
    const int tested_lane = (count - 1) % 8;
    int64_t* h = scratch;        // H of the row above, columns 1..len at 0..len-1
    int64_t* e = scratch + len;  // E of the row above
    int64_t best = WIDE_INF;
    for (int i = 1; i <= count; ++i) {
        const int8_t code = read[i - 1];
        int64_t f = WIDE_INF, h_left = WIDE_INF;
        // The diagonal of column 1: the free row above the read, or the read's
        // first i-1 bases inserted before the window.
        int64_t diag = i == 1 ? 0 : capped(open_f + (i - 1) * lead_step);
        best = WIDE_INF;
        for (int k = 0; k < len; ++k) {
            const int64_t h_up = i == 1 ? WIDE_INF : h[k];
            const int64_t e_up = i == 1 ? WIDE_INF : e[k];
            const int64_t next_diag = i == 1 ? 0 : h[k];
            f = capped(std::min(f + ef, h_left + oef));
            const int64_t ev = capped(std::min(e_up + ee, h_up + oee));
            int64_t hv = std::min({ev, capped(diag + (ref[k] == code ? 0 : mism)), f});
            if (ref[k] == -2) hv = WIDE_INF;
            h[k] = hv;
            e[k] = ev;
            h_left = hv;
            diag = next_diag;
            best = std::min(best, hv);
        }
        const int stripe = (i - 1) / 8;
        if (stripe < stripes - 1 && (i - 1) % 8 == tested_lane && max_cost < best) return -1;
    }
    return best <= max_cost ? static_cast<int>(best) : -1;
}

int64_t sw_wide(const int8_t* ref, int len, const int8_t* read, int count, int open_f, int ext_f, int open_e,
                int ext_e, int match, int mismatch, int64_t* scratch) {
    if (count <= 0 || len <= 0) return 0;
    const int64_t ef = ext_f, oef = int64_t(open_f) + ext_f;
    const int64_t ee = ext_e, oee = int64_t(open_e) + ext_e;
    int64_t* h = scratch;
    int64_t* e = scratch + len;
    std::fill(h, h + len, 0);
    std::fill(e, e + len, -WIDE_INF);  // E and F never fall below -(open + ext) after one step
    int64_t best = 0;
    for (int i = 0; i < count; ++i) {
        int64_t f = -WIDE_INF, h_left = 0, diag = 0;
        for (int k = 0; k < len; ++k) {
            const int64_t up = h[k];
            f = std::max(f - ef, h_left - oef);
            e[k] = std::max(e[k] - ee, up - oee);
            const int64_t hv = std::max({int64_t(0), diag + (ref[k] == read[i] ? match : mismatch), e[k], f});
            diag = up;
            h[k] = hv;
            h_left = hv;
            best = std::max(best, hv);
        }
    }
    return best <= 2147483647 ? best : -1;
}
