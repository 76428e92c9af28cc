#pragma once
// The banded affine global recurrence shared by sw_nw::nw_path, zo_affine and
// zo_affine_bit. They differ only in where the read and reference bytes come from.
#include <cstdint>
#include <string>

#include "kernels/kernel_types.h"

// Raw word of an impossible state; read as a cost it gives 249999999.
constexpr uint32_t NW_INF_WORD = 999999999u;
constexpr uint32_t NW_CEILING_EXCEEDED = 4294967295u;

struct nw_costs {
    uint32_t mat, mm, open, ext;
};

// Rows up to end_len and from L - end_len on count as ends; beyond [-1, L] nothing more changes.
inline int clamp_end_len(int end_len, int L) { return end_len < -1 ? -1 : end_len > L ? L : end_len; }

// Cost of each further gap base in read row i: the mismatch penalty near a free end.
inline uint32_t row_gap_ext(const nw_costs& c, int i, int L, int end_len, bool anchor_left, bool anchor_right) {
    if ((i <= end_len && !anchor_left) || (i >= L - end_len && !anchor_right)) return c.mm;
    return c.ext;
}

// The final cell's choice: M when M < I and M <= D, D when M < I and M > D,
// else I when I <= D, else D. Sets the state the traceback starts in.
inline uint32_t pick_final_state(uint32_t fm, uint32_t fi, uint32_t fd, int& state) {
    if (fm < fi) {
        if (fm <= fd) return state = 0, fm;
        return state = 2, fd;
    }
    if (fi <= fd) return state = 1, fi;
    return state = 2, fd;
}

// Walks from (L, W) in `state` back to (0, 0), appending one path code per
// column (last column first). back(i, k, s) is the back-pointer of state s in
// cell (i, k), for 1 <= i, 1 <= k.
template <class Back>
void walk_path(const uint8_t* read, const uint8_t* ref, int L, int W, int O, int state, std::string& path,
               Back back) {
    path.clear();
    path.reserve(static_cast<size_t>(W) + (O > 0 ? O : 0) + 1);
    int i = L, k = W;
    while (i != 0 || k != 0) {
        // The border row holds only deletions and the border column only insertions.
        if (i == 0) state = 2;
        else if (k == 0) state = 1;
        if (state == 0) {
            path.push_back(read[i - 1] == ref[k - 1] ? 0 : 3);
        } else {
            path.push_back(static_cast<char>(state));
        }
        if (i == 0) {
            --k;
        } else if (k == 0) {
            --i;
        } else {
            const int next = back(i, k, state);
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
}

// matrix: 3 (L+1)(W+1) words, row after row, M I D per cell. Read row i holds
// read[i-1] and column k holds ref[k-1]; two bases are equal when their bytes are.
// Columns above real_cols (past the end of the genome) take no M state, so no
// read base is placed there and their byte is never read.
// Requires L - W <= O, so that the final cell lies in the band.
inline uint32_t banded_global_path(uint32_t* matrix, const uint8_t* read, const uint8_t* ref, int L, int W, int O,
                                   const nw_costs& c, bool anchor_left, bool anchor_right, uint32_t max_cost,
                                   int end_len, int real_cols, std::string& path) {
    O = usable_band(O, L);
    end_len = clamp_end_len(end_len, L);
    const size_t row_len = static_cast<size_t>(W) + 1;
    const int lo = L - W - O;  // band: lo <= i - k <= O
    auto cell = [&](int i, int k) { return matrix + 3 * (static_cast<size_t>(i) * row_len + k); };

    uint32_t* c00 = cell(0, 0);
    c00[0] = c00[1] = c00[2] = 0;
    for (int i = 1; i <= L; ++i) {
        uint32_t* p = cell(i, 0);
        p[0] = p[2] = NW_INF_WORD;
        p[1] = (c.open + c.mat + static_cast<uint32_t>(i - 1) * (c.ext + c.mat)) << 2;
    }
    for (int k = 1; k <= W; ++k) {
        uint32_t* p = c00 + 3 * k;
        p[0] = p[1] = NW_INF_WORD;
        p[2] = anchor_left ? (c.open + static_cast<uint32_t>(k - 1) * c.ext) << 2 : 0;
    }

    const uint32_t mismatch = c.mat + c.mm;
    const uint32_t ins_open = c.open + c.mat;
    for (int i = 1; i <= L; ++i) {
        const uint32_t t = row_gap_ext(c, i, L, end_len, anchor_left, anchor_right);
        const uint32_t ins_ext = t + c.mat;
        const bool free_tail = (i == L && !anchor_right);
        const uint32_t d_open = free_tail ? 0 : c.open;
        const uint32_t d_ext = free_tail ? 0 : t;
        const int k_first = i - O > 1 ? i - O : 1;
        const int k_last = i - lo < W ? i - lo : W;
        // Inside the band the cell above is missing only at k = i - lo, the cell to the left only at k = i - O.
        const int k_no_up = i - lo;
        const int k_no_left = i - O;
        const uint8_t base = read[i - 1];

        uint32_t* row = cell(i, 0);
        const uint32_t* up = cell(i - 1, 0);
        uint32_t m = max_cost + 1;  // wraps to 0 for the largest ceiling: no early stop
        for (int s = 0; s < 3; ++s)
            if ((row[s] >> 2) < m) m = row[s] >> 2;

        // Words are cost * 4 + back-pointer, so (word & ~3) + 4 x is the cost plus x,
        // shifted. Each choice is the smallest of cost * 4 + rank, the rank ordering
        // the tie-breaks, and the rank is then turned into the back-pointer.
        const uint32_t mismatch4 = mismatch << 2, ins_open4 = ins_open << 2, ins_ext4 = ins_ext << 2;
        const uint32_t d_open4 = d_open << 2, d_ext4 = d_ext << 2;
        uint32_t left_m = row[3 * (k_first - 1)], left_d = row[3 * (k_first - 1) + 2];
        uint32_t low = NW_INF_WORD;
        for (int k = k_first; k <= k_last; ++k) {
            uint32_t* p = row + 3 * k;
            const uint32_t* dg = up + 3 * (k - 1);
            uint32_t wm, wi, wd;
            if (k > real_cols) {
                wm = NW_INF_WORD;
            } else {
                const uint32_t s4 = base == ref[k - 1] ? 0 : mismatch4;
                // Ties prefer I (rank 0) to M (rank 1) and M to D (rank 2).
                const uint32_t ki = (dg[1] & ~3u) + s4, km = ((dg[0] & ~3u) + s4) | 1,
                               kd = ((dg[2] & ~3u) + s4) | 2;
                uint32_t key = ki < km ? ki : km;
                key = kd < key ? kd : key;
                const uint32_t r = key & 3;
                wm = (key & ~3u) | (r ^ (1u & ~(r >> 1)));
            }
            if (k == k_no_up) {
                wi = NW_INF_WORD;
            } else {
                // A tie extends (rank 0, back-pointer 1).
                const uint32_t ky = (dg[4] & ~3u) + ins_ext4, kx = ((dg[3] & ~3u) + ins_open4) | 1;
                wi = (ky < kx ? ky : kx) ^ 1u;
            }
            if (k == k_no_left) {
                wd = NW_INF_WORD;
            } else {
                // A tie extends (rank 0, back-pointer 2).
                const uint32_t ky = (left_d & ~3u) + d_ext4, kx = ((left_m & ~3u) + d_open4) | 1;
                const uint32_t key = ky < kx ? ky : kx;
                wd = (key & ~3u) | ((~key & 1u) << 1);
            }
            p[0] = wm;
            p[1] = wi;
            p[2] = wd;
            left_m = wm;
            left_d = wd;
            uint32_t lowest = wm < wi ? wm : wi;
            lowest = wd < lowest ? wd : lowest;
            low = lowest < low ? lowest : low;
        }
        if ((low >> 2) < m) m = low >> 2;
        if (max_cost < m) {
            path.clear();
            return NW_CEILING_EXCEEDED;
        }
    }

    const uint32_t* fin = cell(L, W);
    int state;
    const uint32_t result = pick_final_state(fin[0] >> 2, fin[1] >> 2, fin[2] >> 2, state);
    walk_path(read, ref, L, W, O, state, path,
              [&](int i, int k, int s) { return static_cast<int>(cell(i, k)[s] & 3); });
    return result;
}
