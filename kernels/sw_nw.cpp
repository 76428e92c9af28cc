/*
 * Manages the memory of the alignment workspace and decodes genome windows for it. A read is set
 * up once, which sizes the arrays for its length and the window width; load_window then refills
 * window_codes for each position without allocating.
 */
#include "kernels/sw_nw.h"

#include <iostream>

bool sw_nw::setup_read_reference(const bit_DNA_t& r0, const bit_DNA_t& r1, int W, int O) {
    width = W;
    if (r0.length() != r1.length()) {
        std::cerr << "FATAL ERROR READ LENGTH MISMATCH: setup_read_reference" << std::endl;
        return false;
    }
    // Arrays of an earlier read are released here rather than leaked.
    clear();
    read_len = static_cast<int>(r0.length());
    const size_t L = static_cast<size_t>(read_len);
    const size_t cols = W > 0 ? static_cast<size_t>(W) : 0;
    codes[0] = new uint8_t[L + 1];
    codes[1] = new uint8_t[L + 1];
    for (size_t i = 0; i < L; ++i) {
        codes[0][i] = r0.base(i);
        codes[1][i] = r1.base(i);
    }
    // The extra row and column leave room for the border cells of row 0 and column 0, with three
    // words per cell.
    const size_t cells = (L + 1) * (cols + 1);
    nw_matrix = new uint32_t[3 * cells];
    sw_matrix = new int16_t[3 * cells];
    sw_trace = new uint8_t[L * cols + 1];
    window_codes = new uint8_t[cols + 1];
    band = O;
    return true;
}

void sw_nw::clear() {
    delete[] codes[0];
    delete[] codes[1];
    delete[] nw_matrix;
    delete[] sw_matrix;
    delete[] sw_trace;
    delete[] sw_matrix_wide;
    delete[] window_codes;
    // Nulling the pointers lets clear run again, from the next setup or the destructor, without
    // freeing twice.
    codes[0] = codes[1] = nullptr;
    nw_matrix = nullptr;
    sw_matrix = nullptr;
    sw_trace = nullptr;
    sw_matrix_wide = nullptr;
    window_codes = nullptr;
}

// With a genome of 100 bases, width 20 and pos 91, the first 10 columns get real codes, the other
// 10 get 4, and 10 is returned. The subtraction from g_len runs only when first lies inside the
// genome, so it cannot wrap.
int sw_nw::load_window(const bit_DNA_t& genome, unsigned pos) {
    const uint64_t g_len = genome.length();
    const uint64_t first = pos - 1;  // 0-based genome index of column 1
    int real = 0;
    if (first < g_len) real = g_len - first >= static_cast<uint64_t>(width) ? width : static_cast<int>(g_len - first);
    const uint8_t* g = genome.bytes.data();
    for (int k = 0; k < real; ++k) {
        const uint64_t idx = first + static_cast<uint64_t>(k);
        window_codes[k] = (g[idx >> 2] >> ((idx & 3) << 1)) & 3;
    }
    for (int k = real; k < width; ++k) window_codes[k] = 4;
    return real;
}

sw_nw& sw_nw::operator=(sw_nw&& other) noexcept {
    if (this == &other) return *this;
    clear();
    // Each pointer taken leaves null behind, so the source's destructor has nothing of ours to
    // free.
    codes[0] = std::exchange(other.codes[0], nullptr);
    codes[1] = std::exchange(other.codes[1], nullptr);
    nw_matrix = std::exchange(other.nw_matrix, nullptr);
    sw_matrix = std::exchange(other.sw_matrix, nullptr);
    sw_trace = std::exchange(other.sw_trace, nullptr);
    sw_matrix_wide = std::exchange(other.sw_matrix_wide, nullptr);
    window_codes = std::exchange(other.window_codes, nullptr);
    read_len = other.read_len;
    width = other.width;
    nw_mat = other.nw_mat, nw_mm = other.nw_mm, nw_open = other.nw_open, nw_ext = other.nw_ext;
    sw_match = other.sw_match, sw_mismatch = other.sw_mismatch, sw_open = other.sw_open, sw_ext = other.sw_ext;
    band = other.band;
    return *this;
}
