/*
 * Scores a read against a genome window with 16-bit vector lanes, turning to 64-bit routines when
 * the lanes cannot settle the answer. Setup allocates the rows for the longest window and decodes
 * both strands; the scoring calls then pick a kernel set, lay the window out in lane order and
 * pass it on with prepared costs. The row buffers belong to the object and are overwritten by each
 * scoring call, so one object serves one call at a time.
 */
#include "kernels/vector_sw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernels/vector_sw_lanes.h"

namespace {

// The size is rounded up because aligned_alloc expects a multiple of the alignment: 70 bytes
// become 96. The result may be null and is released with std::free.
void* alloc_aligned(size_t bytes) {
    constexpr size_t align = 32;
    return std::aligned_alloc(align, (bytes + align - 1) / align * align);
}

int16_t clamp_cost(int64_t v) { return static_cast<int16_t>(std::min<int64_t>(std::max<int64_t>(v, 0), LANE_INF)); }
int16_t clamp_score(int64_t v) { return static_cast<int16_t>(std::min<int64_t>(v, 32767)); }
bool fits16(int64_t v) { return v >= -32768 && v <= 32767; }

// Copies the window into lane order with `pad` padding columns on either side
// (the caller's padding bytes are never read). For the global kernel a run of
// -2 at the window's end is dropped (nothing can end there and nothing after it
// is real) and a -2 elsewhere fills the forcing row. Returns the length kept.
int lay_out_window(const int8_t* window, int len, int pad, bool global, int16_t* rev, int16_t* force,
                   bool& forced) {
    // For a global window 0,1,-2,3,-2,-2 the kept length is 4, and the -2 still inside it sets
    // forced.
    int kept = len;
    if (global)
        while (kept > 0 && window[kept - 1] == -2) --kept;
    forced = global && std::find(window, window + kept, int8_t(-2)) != window + kept;
    const int cols = kept + 2 * pad;
    for (int c = 0; c < cols; ++c) {
        const int k = c - pad;
        const bool real = k >= 0 && k < kept;
        // Lane order is reversed: with 3 kept columns and pad 2, window[0] lands at index 4 and
        // window[2] at index 2.
        rev[cols - 1 - c] = real ? window[k] : LANE_REF_PAD;
        // The forcing row is written only when needed, so the local caller can pass null for it.
        if (forced) force[cols - 1 - c] = real && window[k] == -2 ? LANE_INF : 0;
    }
    return kept;
}

}  // namespace

// The buffer must hold len + 2 * VECTOR_SW_PAD bytes, and first is a 1-based position that must be
// at least 1. Everything starts as pad, so columns past the genome's end keep that value; a window
// wholly beyond the end makes n zero or negative and copies nothing.
void fill_window_codes(const bit_DNA_t& genome, int64_t first, int8_t* buf, int len, int8_t pad) {
    std::memset(buf, static_cast<unsigned char>(pad), static_cast<size_t>(len) + 2 * VECTOR_SW_PAD);
    const int64_t from = first - 1;
    const int64_t n = std::min<int64_t>(len, static_cast<int64_t>(genome.length()) - from);
    const uint8_t* bytes = genome.bytes.data();
    int8_t* out = buf + VECTOR_SW_PAD;
    for (int64_t k = 0; k < n; ++k) {
        const uint64_t g = static_cast<uint64_t>(from + k);
        out[k] = static_cast<int8_t>((bytes[g >> 2] >> ((g & 3) << 1)) & 3);
    }
}

// Returns 0 on success and 1 when an allocation fails. Buffers obtained before a failure stay with
// the object until clear, and a scoring call made then is refused because at least one of its rows
// is null.
int vector_sw::sw_vector_setup(int len_, const bit_DNA_t& r0, const bit_DNA_t& r1) {
    clear();
    len = len_ < 0 ? 0 : len_;
    count = static_cast<int>(r0.length());
    ref_buf = static_cast<int8_t*>(std::malloc(len + 2 * VECTOR_SW_PAD));
    if (!ref_buf) return 1;
    const bit_DNA_t* strands[2] = {&r0, &r1};
    for (int s = 0; s < 2; ++s) {
        read_buf[s] = static_cast<int8_t*>(std::malloc(count + 2 * VECTOR_SW_PAD));
        if (!read_buf[s]) return 1;
        std::memset(read_buf[s], -2, count + 2 * VECTOR_SW_PAD);
        const uint64_t have = strands[s]->length();
        // The length comes from the first strand; a shorter second strand leaves its remaining
        // places at -2.
        for (int i = 0; i < count && uint64_t(i) < have; ++i)
            read_buf[s][VECTOR_SW_PAD + i] = static_cast<int8_t>(strands[s]->base(i));
    }
    h_row = static_cast<int16_t*>(alloc_aligned(lane_row_bytes(len)));
    if (!h_row) return 1;
    e_row = static_cast<int16_t*>(alloc_aligned(lane_row_bytes(len)));
    if (!e_row) return 1;
    lane_ref = static_cast<int16_t*>(alloc_aligned(lane_ref_words(len) * sizeof(int16_t)));
    if (!lane_ref) return 1;
    return 0;
}

void vector_sw::clear() {
    std::free(ref_buf);
    std::free(read_buf[0]);
    std::free(read_buf[1]);
    std::free(h_row);
    std::free(e_row);
    std::free(lane_ref);
    ref_buf = read_buf[0] = read_buf[1] = nullptr;
    h_row = e_row = lane_ref = nullptr;
}

namespace {

const lane_kernels& chosen_lane_kernels() {
    // The choice is made once, on the first call, and kept: a null AVX2 set selects SSE2.
    static const lane_kernels& k = avx2_lane_kernels() ? *avx2_lane_kernels() : sse2_lane_kernels();
    return k;
}

}  // namespace

int vector_sw::vect_nw_diff_gap(const int8_t* ref, int len_, const int8_t* read, int count_, int max_cost) {
    return nw_score_with(chosen_lane_kernels(), *this, ref, len_, read, count_, max_cost);
}

int vector_sw::vect_sw_diff_gap(const int8_t* ref, int len_, const int8_t* read, int count_) {
    return sw_score_with(chosen_lane_kernels(), *this, ref, len_, read, count_);
}

int nw_score_with(const lane_kernels& kernels, vector_sw& v, const int8_t* ref, int len, const int8_t* read,
                  int count, int max_cost) {
    if (count <= 0) return -1;
    // The rows were sized for v.len at setup, so a longer window would run past them.
    if (!ref || !read || !v.h_row || !v.e_row || !v.lane_ref || len < 0 || len > v.len) return VECTOR_SW_REFUSED;
    // Costs are measured against a full match, which costs 0: match 2 and mismatch -6 give 8. The
    // difference is taken in 64 bits so that extreme int scores cannot overflow.
    const int64_t mism = int64_t(v.match) - v.mismatch;
    if (v.open_f < 0 || v.ext_f < 0 || v.open_e < 0 || v.ext_e < 0 || v.match < 0 || mism < 0) return VECTOR_SW_REFUSED;
    const int8_t* window = ref + VECTOR_SW_PAD;
    const size_t cols = lane_columns(v.len);
    bool forced = false;
    // The forcing row starts at an offset set by the setup length, not by this window's length.
    const int kept = lay_out_window(window, len, LANE_PAD, true, v.lane_ref, v.lane_ref + cols, forced);
    if (kept == 0) return -1;  // no column a read could end in
    const lane_window w{v.lane_ref, forced ? v.lane_ref + cols : nullptr, kept, read, count, v.h_row, v.e_row};
    nw_lane_costs c;
    c.ext_f = clamp_cost(v.ext_f);
    c.open_ext_f = clamp_cost(int64_t(v.open_f) + v.ext_f);
    c.ext_e = clamp_cost(int64_t(v.ext_e) + v.match);
    // The match score is folded into both E costs: with match 2, open_e 5 and ext_e 3, the first
    // gap base costs 10 and each further one 5.
    c.open_ext_e = clamp_cost(int64_t(v.open_e) + v.ext_e + v.match);
    c.mism = clamp_cost(mism);
    c.lead_open = v.open_f;
    c.lead_step = int64_t(v.match) + v.ext_f;
    c.max_cost = std::min(max_cost, LANE_MAX_COST);
    const int cost = kernels.nw(w, c);
    // A negative lane result is final only if the lanes could search up to the caller's own limit.
    // With a larger max_cost it leaves the question open, and the wide routine repeats the work on
    // the full window with unclamped scores, using h_row as its work row.
    if (cost >= 0 || max_cost <= LANE_MAX_COST) return cost;
    // Above the lanes' range: decide in 64 bits.
    return nw_wide(window, len, read, count, max_cost, v.open_f, v.ext_f, v.open_e, v.ext_e, v.match, v.mismatch,
                   reinterpret_cast<int64_t*>(v.h_row));
}

int sw_score_with(const lane_kernels& kernels, vector_sw& v, const int8_t* ref, int len, const int8_t* read,
                  int count) {
    if (count <= 0) return 0;
    if (!ref || !read || !v.h_row || !v.e_row || !v.lane_ref || len < 0 || len > v.len) return VECTOR_SW_REFUSED;
    if (len == 0) return 0;
    const int8_t* window = ref + VECTOR_SW_PAD;
    const int64_t mism = std::max<int64_t>(v.mismatch, -32768);
    // Scores that fail these tests are not refused as in the global case; they skip the lanes and
    // go straight to the wide routine. Match 1 with mismatch -32767 does so, because the gain of
    // 32768 exceeds 16 bits.
    const bool lanes_fit = v.open_f >= 0 && v.ext_f >= 0 && v.open_e >= 0 && v.ext_e >= 0 && v.mismatch <= 0 &&
                           fits16(v.match) && fits16(v.match - mism);
    if (lanes_fit) {
        bool forced = false;
        lay_out_window(window, len, LANE_PAD, false, v.lane_ref, nullptr, forced);
        const lane_window w{v.lane_ref, nullptr, len, read, count, v.h_row, v.e_row};
        sw_lane_scores s;
        s.mism = static_cast<int16_t>(mism);
        // The gain is what turns a mismatch score into a match score: for match 2 and mismatch -6
        // it is 8, and -6 + 8 gives 2 again.
        s.match_gain = static_cast<int16_t>(v.match - mism);
        s.ext_f = clamp_score(v.ext_f);
        s.open_ext_f = clamp_score(int64_t(v.open_f) + v.ext_f);
        s.ext_e = clamp_score(v.ext_e);
        s.open_ext_e = clamp_score(int64_t(v.open_e) + v.ext_e);
        const int score = kernels.sw(w, s);
        // A score at or above the cap may have been held down by the 16-bit range, so only a lower
        // one is returned directly.
        if (score < LANE_SCORE_CAP) return score;
    }
    const int64_t score = sw_wide(window, len, read, count, v.open_f, v.ext_f, v.open_e, v.ext_e, v.match, v.mismatch,
                                  reinterpret_cast<int64_t*>(v.h_row));
    return score < 0 ? VECTOR_SW_REFUSED : static_cast<int>(score);
}
