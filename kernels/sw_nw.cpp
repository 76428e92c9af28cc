#include "kernels/sw_nw.h"

#include <cstdlib>
#include <iostream>

void sw_nw::setup_read_reference(bit_DNA_t r0, bit_DNA_t r1, int W, int O) {
    width = W;
    if (r0.length() != r1.length()) {
        std::cerr << "FATAL ERROR READ LENGTH MISMATCH: setup_read_reference" << std::endl;
        std::exit(1);
    }
    read_len = static_cast<int>(r0.length());
    const size_t L = static_cast<size_t>(read_len);
    const size_t cols = W > 0 ? static_cast<size_t>(W) : 0;
    codes[0] = new uint8_t[L + 1];
    codes[1] = new uint8_t[L + 1];
    for (size_t i = 0; i < L; ++i) {
        codes[0][i] = r0.base(i);
        codes[1][i] = r1.base(i);
    }
    const size_t cells = (L + 1) * (cols + 1);
    nw_matrix = new uint32_t[3 * cells];
    sw_matrix = new int16_t[3 * cells];
    sw_trace = new uint8_t[L * cols + 1];
    band = O;
}

void sw_nw::clear() {
    delete[] codes[0];
    delete[] codes[1];
    delete[] nw_matrix;
    delete[] sw_matrix;
    delete[] sw_trace;
    delete[] sw_matrix_wide;
    codes[0] = codes[1] = nullptr;
    nw_matrix = nullptr;
    sw_matrix = nullptr;
    sw_trace = nullptr;
    sw_matrix_wide = nullptr;
}
