#pragma once
// Internal to the vector_sw kernels: the lane-ready window, the clamped lane
// parameters, the lane kernels and their exact 64-bit fallbacks.
#include <cstddef>
#include <cstdint>

// Eight lanes, so seven padding columns on either side of the window.
constexpr int LANE_PAD = 7;
inline size_t lane_columns(int len) { return static_cast<size_t>(len) + 2 * LANE_PAD; }
// Bytes of each row buffer: one 16-byte lane vector per lane column (also
// room for the two 64-bit rows of the fallback).
inline size_t lane_row_bytes(int len) { return 16 * lane_columns(len); }
// Words of lane_ref: the reversed window and its forcing row.
inline size_t lane_ref_words(int len) { return 2 * lane_columns(len); }

// Lane value of an impossible cost; every lane value at or above it means
// "at least this much", so the lanes decide exactly only costs below it.
constexpr int16_t LANE_INF = 31000;
constexpr int LANE_MAX_COST = LANE_INF - 1;
// Codes that equal no byte of a window or a read (those are sign-extended bytes).
constexpr int16_t LANE_REF_PAD = 0x4000;
constexpr int16_t LANE_READ_PAD = 0x5000;

// One window as the lanes read it: column c (0-based, `pad` padding columns
// first) is at ref_rev[len + 2 pad - 1 - c], so one load gives the columns of
// all lanes of one step. force_rev, when not null, holds LANE_INF where a
// window column is -2 and 0 elsewhere, in the same order.
struct lane_window {
    const int16_t* ref_rev;
    const int16_t* force_rev;
    int len;
    const int8_t* read;
    int count;
    void* h_store;  // lane_columns(len) vectors
    void* g_store;
};

// Global costs, each clamped to 0..LANE_INF.
struct nw_lane_costs {
    int16_t ext_f;       // F from F
    int16_t open_ext_f;  // F from H
    int16_t ext_e;       // E from E, match included
    int16_t open_ext_e;  // E from H, match included
    int16_t mism;        // mismatch cost
    int64_t lead_open;   // cost of i leading inserted read bases: lead_open + i * lead_step
    int64_t lead_step;
    int max_cost;        // at most LANE_MAX_COST
};

// Local scores; the lanes are used only where these fit 16 bits unclamped.
struct sw_lane_scores {
    int16_t mism;        // mismatch score (<= 0)
    int16_t match_gain;  // match - mism
    int16_t ext_f;
    int16_t open_ext_f;
    int16_t ext_e;
    int16_t open_ext_e;
};

// Best local score at or above this: the lanes could not tell.
constexpr int LANE_SCORE_CAP = 32767;

// One build of the lane kernels. nw: the cost of the best global alignment if
// at most c.max_cost, else -1 (the window holds no -2 when force_rev is null).
// sw: the best local score.
struct lane_kernels {
    int (*nw)(const lane_window& w, const nw_lane_costs& c);
    int (*sw)(const lane_window& w, const sw_lane_scores& s);
};
const lane_kernels& sse2_lane_kernels();
// Null when the processor lacks AVX2.
const lane_kernels* avx2_lane_kernels();

class vector_sw;
// The two kernels of vector_sw on a given build of the lane kernels; the
// members use the fastest build the processor runs, chosen once.
int nw_score_with(const lane_kernels& k, vector_sw& v, const int8_t* ref, int len, const int8_t* read, int count,
                  int max_cost);
int sw_score_with(const lane_kernels& k, vector_sw& v, const int8_t* ref, int len, const int8_t* read, int count);

// Exact 64-bit forms, on the window's codes (ref = first window code). The
// scratch holds at least 2 (len + 1) words.
int nw_wide(const int8_t* ref, int len, const int8_t* read, int count, int max_cost, int open_f, int ext_f,
            int open_e, int ext_e, int match, int mismatch, int64_t* scratch);
// Returns -1 when the score does not fit an int.
int64_t sw_wide(const int8_t* ref, int len, const int8_t* read, int count, int open_f, int ext_f, int open_e,
                int ext_e, int match, int mismatch, int64_t* scratch);
