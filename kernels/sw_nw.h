#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "common/packed_dna.h"

// Workspace of the scalar dynamic-programming kernels: one read (both strands as
// base codes) and the matrices for windows of `width` reference columns. The
// matrices are allocated once per read and reused for every window.
class sw_nw {
public:
    uint8_t* codes[2] = {nullptr, nullptr};
    int read_len = 0;
    int width = 0;
    uint32_t* nw_matrix = nullptr;  // 3 words per cell: M, I, D as cost * 4 + back-pointer
    int16_t* sw_matrix = nullptr;   // 3 words per cell: H, E, F
    uint8_t* sw_trace = nullptr;    // path code of the choice made for H, one byte per cell
    int nw_mat = 0, nw_mm = 0, nw_open = 0, nw_ext = 0;
    int sw_match = 0, sw_mismatch = 0, sw_open = 0, sw_ext = 0;
    int band = 0;
    // Local matrix with 32-bit cells, allocated only for a read or scores whose
    // local scores would not fit 16 bits.
    int32_t* sw_matrix_wide = nullptr;
    // Base codes of the current window, decoded once per call (4 past the genome's end).
    uint8_t* window_codes = nullptr;

    sw_nw() = default;
    // The workspace owns its arrays: it moves, it does not copy.
    sw_nw(const sw_nw&) = delete;
    sw_nw& operator=(const sw_nw&) = delete;
    sw_nw(sw_nw&& other) noexcept { *this = std::move(other); }
    sw_nw& operator=(sw_nw&& other) noexcept;
    ~sw_nw() { clear(); }

    // Takes the read's two strands for windows of W columns and band O. Strands
    // of different lengths are no read: false after the message, nothing set up.
    bool setup_read_reference(const bit_DNA_t& r0, const bit_DNA_t& r1, int W, int O);
    void clear();

    // Banded global alignment of strand `strand` against the W genome bases from
    // 1-based `pos`, ends free on the reference unless anchored. Returns the cost,
    // 4294967295 (and an empty path) above `max_cost`, 99999999 for pos 0.
    uint32_t nw_path(std::string& path, const bit_DNA_t& genome, unsigned& pos, int strand, bool anchor_left,
                     bool anchor_right, uint32_t max_cost, int end_len);

    // Banded local alignment; see banded_local.cpp for the outputs.
    int sw_path(std::string& path, unsigned& pos, unsigned& start_row, unsigned& end_row, int strand,
                const bit_DNA_t& genome);

    // Fills window_codes from 1-based `pos`; returns the number of columns inside the genome.
    int load_window(const bit_DNA_t& genome, unsigned pos);
};
