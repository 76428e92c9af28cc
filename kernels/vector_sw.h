#pragma once
#include <cstdint>

#include "common/packed_dna.h"

// Returned by either kernel when it cannot serve a call: the workspace has no
// buffers, the window is longer than the workspace was set up for, or (global
// kernel) a cost parameter is negative. Never a cost or a score.
constexpr int VECTOR_SW_REFUSED = -2;

// Padding bytes on either side of a window buffer and of a read buffer.
constexpr int VECTOR_SW_PAD = 7;

// Writes the codes of the len genome bases from 1-based `first` into a window
// buffer laid out as vector_sw::ref_buf (codes at 7..len+6); the padding and
// every column past the genome's end hold `pad`.
void fill_window_codes(const bit_DNA_t& genome, int64_t first, int8_t* buf, int len, int8_t pad);

// Score-only alignment of one read against reference windows, eight read rows
// at a time in the 16-bit lanes of a vector register (anti-diagonal wavefront).
// A plain record: buffers come from the C allocator in sw_vector_setup and are
// released by the owner with clear(); copies share the buffers. A workspace
// belongs to one thread: every call overwrites its row buffers.
//
// Results are exact for any non-negative parameters and any read length: the
// lanes saturate instead of wrapping, and a call whose answer the 16-bit lanes
// cannot decide is recomputed in 64-bit arithmetic.
class vector_sw {
public:
    // Reference window: positions 0..6 and len+7..len+13 padding, 7..len+6 the
    // window's base codes; written by the caller before each kernel call. The
    // kernels read only 7..len+6, so the padding bytes may hold anything; the
    // global kernel treats a -2 inside the window as a column nothing may end in
    // (a window running past the genome's end).
    int8_t* ref_buf = nullptr;
    // Strand 0 and 1 of the read: -2 padding at 0..6 and count+7..count+13,
    // base codes at 7..count+6.
    int8_t* read_buf[2] = {nullptr, nullptr};
    int len = 0;    // window length the workspace was set up for
    int count = 0;  // read length
    // Rows passed from one stripe of eight read rows to the next; each column
    // holds a whole lane vector (the stripe's last row is its top lane).
    int16_t* h_row = nullptr;
    int16_t* e_row = nullptr;
    // The window reversed and widened for the lanes, with its forcing row.
    int16_t* lane_ref = nullptr;

    // Deletions (reference bases against a gap): a gap of n costs open_f + n * ext_f.
    int open_f = 0;
    int ext_f = 0;
    // Insertions (read bases against a gap): a gap of n costs open_e + n * ext_e
    // (the global kernel adds `match` for each inserted read base).
    int open_e = 0;
    int ext_e = 0;
    int match = 0;     // match score (local) or `mat` of the cost convention (global)
    int mismatch = 0;  // stored negative; the global mismatch cost is match - mismatch

    // The scores of one cost set: both gap kinds open at `open` and extend at
    // `ext`, and the mismatch penalty is stored negative.
    void set_scores(int match_score, int mismatch_penalty, int open, int ext) {
        open_f = open_e = open;
        ext_f = ext_e = ext;
        match = match_score;
        mismatch = -mismatch_penalty;
    }

    // Stores len, copies both strands (count = length of r0; as many bases are
    // taken from r1) and allocates every buffer, freeing earlier ones first.
    // Returns 0, or 1 when an allocation fails (what was allocated stays until clear()).
    int sw_vector_setup(int len, const bit_DNA_t& r0, const bit_DNA_t& r1);
    // Frees every buffer and nulls its pointer; harmless on an empty workspace.
    void clear();

    // Global cost, every read base aligned, the reference before and after the
    // read free. `ref` is the start of a window buffer laid out as ref_buf,
    // `read` points at the first code of a read buffer. Returns the cost when it
    // is at most max_cost, else -1 (also when a stripe's last-row test already
    // exceeds max_cost, and for count <= 0); VECTOR_SW_REFUSED as stated above.
    int vect_nw_diff_gap(const int8_t* ref, int len, const int8_t* read, int count, int max_cost);

    // Best affine local alignment score (0 or more) of the read against the
    // window; 0 for count <= 0; VECTOR_SW_REFUSED as stated above, or for a
    // score beyond the int range.
    int vect_sw_diff_gap(const int8_t* ref, int len, const int8_t* read, int count);
};
