#pragma once
// The banded affine global recurrence shared by sw_nw::nw_path, zo_affine and
// zo_affine_bit. They differ only in how read row i meets reference column k.
#include <cstdint>
#include <string>

// Raw word of an impossible state; read as a cost it gives 249999999.
constexpr uint32_t NW_INF_WORD = 999999999u;
constexpr uint32_t NW_CEILING_EXCEEDED = 4294967295u;

struct nw_costs {
    uint32_t mat, mm, open, ext;
};

// matrix: 3 (L+1)(W+1) words, row after row, M I D per cell.
// same(i, k): read base i (1-based) equals reference column k.
// Columns above real_cols (past the end of the genome) take no M state, so no
// read base is placed there and their base is never read.
// Requires 0 <= L - W <= O, so that the final cell lies in the band.
template <class Same>
uint32_t banded_global_path(uint32_t* matrix, int L, int W, int O, const nw_costs& c, bool anchor_left,
                            bool anchor_right, uint32_t max_cost, int end_len, int real_cols, Same same,
                            std::string& path) {
    const int row_len = W + 1;
    const int lo = L - W - O;  // band: lo <= i - k <= O
    auto cell = [&](int i, int k) { return matrix + 3 * (static_cast<size_t>(i) * row_len + k); };
    auto in_band = [&](int i, int k) { return lo <= i - k && i - k <= O; };

    uint32_t* c00 = cell(0, 0);
    c00[0] = c00[1] = c00[2] = 0;
    for (int i = 1; i <= L; ++i) {
        uint32_t* p = cell(i, 0);
        p[0] = p[2] = NW_INF_WORD;
        p[1] = (c.open + c.mat + static_cast<uint32_t>(i - 1) * (c.ext + c.mat)) << 2;
    }
    {
        uint32_t* row0 = cell(0, 0);
        for (int k = 1; k <= W; ++k) {
            uint32_t* p = row0 + 3 * k;
            p[0] = p[1] = NW_INF_WORD;
            p[2] = anchor_left ? (c.open + static_cast<uint32_t>(k - 1) * c.ext) << 2 : 0;
        }
    }

    for (int i = 1; i <= L; ++i) {
        uint32_t t = c.ext;
        if ((i <= end_len && !anchor_left) || (i >= L - end_len && !anchor_right)) t = c.mm;
        const bool free_tail = (i == L && !anchor_right);
        const uint32_t d_open = free_tail ? 0 : c.open;
        const uint32_t d_ext = free_tail ? 0 : t;
        int k_first = i - O > 1 ? i - O : 1;
        int k_last = i - lo < W ? i - lo : W;

        uint32_t* row = cell(i, 0);
        uint32_t* up = cell(i - 1, 0);
        uint32_t m = max_cost + 1;  // wraps to 0 for the largest ceiling: no early stop
        for (int s = 0; s < 3; ++s)
            if ((row[s] >> 2) < m) m = row[s] >> 2;

        for (int k = k_first; k <= k_last; ++k) {
            uint32_t* p = row + 3 * k;
            const uint32_t* dg = up + 3 * (k - 1);
            // M
            if (k > real_cols) {
                p[0] = NW_INF_WORD;
            } else {
                const uint32_t s = same(i, k) ? 0 : c.mat + c.mm;
                const uint32_t xm = (dg[0] >> 2) + s, xi = (dg[1] >> 2) + s, xd = (dg[2] >> 2) + s;
                if (xm < xi)
                    p[0] = xm <= xd ? xm << 2 : (xd << 2) | 2;
                else
                    p[0] = xi <= xd ? (xi << 2) | 1 : (xd << 2) | 2;
            }
            // I: read base against a gap, from the cell above
            if (!in_band(i - 1, k)) {
                p[1] = NW_INF_WORD;
            } else {
                const uint32_t* u = up + 3 * k;
                const uint32_t x = (u[0] >> 2) + c.open + c.mat, y = (u[1] >> 2) + t + c.mat;
                p[1] = x < y ? x << 2 : (y << 2) | 1;
            }
            // D: reference base against a gap, from the cell to the left
            if (!in_band(i, k - 1)) {
                p[2] = NW_INF_WORD;
            } else {
                const uint32_t* l = p - 3;
                const uint32_t x = (l[0] >> 2) + d_open, y = (l[2] >> 2) + d_ext;
                p[2] = y <= x ? (y << 2) | 2 : x << 2;
            }
            const uint32_t a = p[0] >> 2, b = p[1] >> 2, d = p[2] >> 2;
            uint32_t lowest = a < b ? a : b;
            if (d < lowest) lowest = d;
            if (lowest < m) m = lowest;
        }
        if (max_cost < m) {
            path.clear();
            return NW_CEILING_EXCEEDED;
        }
    }

    const uint32_t* fin = cell(L, W);
    const uint32_t fm = fin[0] >> 2, fi = fin[1] >> 2, fd = fin[2] >> 2;
    int state;
    uint32_t result;
    if (fm < fi) {
        if (fm <= fd) state = 0, result = fm;
        else state = 2, result = fd;
    } else if (fi <= fd) {
        state = 1, result = fi;
    } else {
        state = 2, result = fd;
    }

    path.clear();
    path.reserve(static_cast<size_t>(W) + (O > 0 ? O : 0) + 1);
    int i = L, k = W;
    while (i != 0 || k != 0) {
        // The border row holds only deletions and the border column only insertions.
        if (i == 0) state = 2;
        else if (k == 0) state = 1;
        if (state == 0) {
            path.push_back(same(i, k) ? 0 : 3);
        } else {
            path.push_back(static_cast<char>(state));
        }
        if (i == 0) {
            --k;
        } else if (k == 0) {
            --i;
        } else {
            const uint32_t word = cell(i, k)[state];
            const int next = static_cast<int>(word & 3);
            if (state == 0) {
                --i;
                --k;
            } else if (state == 1) {
                --i;
            } else {
                --k;
            }
            state = next;
        }
    }
    return result;
}
