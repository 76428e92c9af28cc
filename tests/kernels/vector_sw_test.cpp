#include "kernels/vector_sw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "kernels/vector_sw_lanes.h"

namespace {

using codes_t = std::vector<int8_t>;

struct penalties {
    int open_f, ext_f, open_e, ext_e, match, mismatch;
};
// The same in 64 bits, so that the references never overflow.
struct wide_pen {
    int64_t open_f, ext_f, open_e, ext_e, match, mismatch;
    wide_pen(const penalties& p)
        : open_f(p.open_f), ext_f(p.ext_f), open_e(p.open_e), ext_e(p.ext_e), match(p.match), mismatch(p.mismatch) {}
};
constexpr penalties DEFAULT_PEN{40, 2, 40, 2, 5, -15};

// The global recurrence cell by cell, on whole matrices, with a true infinity.
constexpr int64_t INF = int64_t(1) << 50;

// Smallest H of each stripe's tested row (all stripes but the last) and of the
// read's last row; the kernel's answer for any ceiling follows from them.
struct nw_reference {
    std::vector<int64_t> tested_rows;
    int64_t last_row = INF;
    int64_t answer(int64_t max_cost) const {
        for (int64_t m : tested_rows)
            if (max_cost < m) return -1;
        return last_row <= max_cost ? last_row : -1;
    }
};

nw_reference scalar_nw(const codes_t& win, const codes_t& read, const wide_pen& p) {
    const int n = static_cast<int>(read.size()), len = static_cast<int>(win.size());
    std::vector<std::vector<int64_t>> H(n + 1, std::vector<int64_t>(len + 1, INF)), E = H, F = H;
    auto lim = [](int64_t v) { return std::min(v, INF); };
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= len; ++k) {
            F[i][k] = k == 1 ? INF : lim(std::min(F[i][k - 1] + p.ext_f, H[i][k - 1] + p.open_f + p.ext_f));
            E[i][k] = i == 1 ? INF
                             : lim(std::min(E[i - 1][k] + p.ext_e + p.match,
                                            H[i - 1][k] + p.open_e + p.ext_e + p.match));
            int64_t diag;
            if (i == 1) diag = 0;
            else if (k == 1) diag = p.open_f + int64_t(i - 1) * (p.match + p.ext_f);
            else diag = H[i - 1][k - 1];
            const int64_t x = win[k - 1] == read[i - 1] ? 0 : int64_t(p.match) - p.mismatch;
            H[i][k] = win[k - 1] == -2 ? INF : lim(std::min({E[i][k], diag + x, F[i][k]}));
        }
    auto row_min = [&](int i) { return len == 0 ? INF : *std::min_element(H[i].begin() + 1, H[i].end()); };
    nw_reference out;
    const int stripes = (n + 7) / 8, e = (n - 1) % 8;
    for (int s = 0; s + 1 < stripes; ++s) out.tested_rows.push_back(row_min(8 * s + e + 1));
    out.last_row = row_min(n);
    return out;
}

int64_t scalar_sw(const codes_t& win, const codes_t& read, const wide_pen& p) {
    const int n = static_cast<int>(read.size()), len = static_cast<int>(win.size());
    std::vector<std::vector<int64_t>> H(n + 1, std::vector<int64_t>(len + 1, 0)), E = H, F = H;
    int64_t best = 0;
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= len; ++k) {
            F[i][k] = k == 1 ? H[i][k - 1] - p.open_f - p.ext_f
                             : std::max(F[i][k - 1] - p.ext_f, H[i][k - 1] - p.open_f - p.ext_f);
            E[i][k] = i == 1 ? H[i - 1][k] - p.open_e - p.ext_e
                             : std::max(E[i - 1][k] - p.ext_e, H[i - 1][k] - p.open_e - p.ext_e);
            const int64_t y = win[k - 1] == read[i - 1] ? p.match : p.mismatch;
            H[i][k] = std::max({int64_t(0), H[i - 1][k - 1] + y, E[i][k], F[i][k]});
            best = std::max(best, H[i][k]);
        }
    return best;
}

codes_t to_codes(const std::string& text) {
    codes_t c;
    for (char ch : text) c.push_back(static_cast<int8_t>(std::string("ACGT").find(ch)));
    return c;
}

std::string to_text(const codes_t& c) {
    std::string s;
    for (int8_t x : c) s += "ACGT"[x & 3];
    return s;
}

// A workspace for one read, set up as the aligner does, and released at the end.
struct workspace {
    vector_sw v;
    workspace(const codes_t& read, int len, const penalties& p) {
        MT_random rng;
        bit_DNA_t r0(to_text(read), rng, nullptr), r1 = r0;
        EXPECT_EQ(v.sw_vector_setup(len, r0, r1), 0);
        v.open_f = p.open_f;
        v.ext_f = p.ext_f;
        v.open_e = p.open_e;
        v.ext_e = p.ext_e;
        v.match = p.match;
        v.mismatch = p.mismatch;
    }
    ~workspace() { v.clear(); }
    void load(const codes_t& win, int8_t pad) {
        std::fill(v.ref_buf, v.ref_buf + v.len + 14, pad);
        std::copy(win.begin(), win.end(), v.ref_buf + 7);
    }
    // Through the members, or on a given build of the lane kernels.
    int nw(const codes_t& win, int max_cost, const lane_kernels* build = nullptr) {
        load(win, -2);
        const int len = static_cast<int>(win.size());
        int8_t* read = v.read_buf[0] + 7;
        return build ? nw_score_with(*build, v, v.ref_buf, len, read, v.count, max_cost)
                     : v.vect_nw_diff_gap(v.ref_buf, len, read, v.count, max_cost);
    }
    int sw(const codes_t& win, const lane_kernels* build = nullptr) {
        load(win, -1);
        const int len = static_cast<int>(win.size());
        int8_t* read = v.read_buf[0] + 7;
        return build ? sw_score_with(*build, v, v.ref_buf, len, read, v.count)
                     : v.vect_sw_diff_gap(v.ref_buf, len, read, v.count);
    }
};

// Every build of the lane kernels that this processor runs.
std::vector<const lane_kernels*> builds() {
    std::vector<const lane_kernels*> b = {&sse2_lane_kernels()};
    if (avx2_lane_kernels()) b.push_back(avx2_lane_kernels());
    return b;
}

int vector_nw(const std::string& win, const std::string& read, int max_cost, const penalties& p = DEFAULT_PEN) {
    EXPECT_EQ(scalar_nw(to_codes(win), to_codes(read), p).answer(max_cost), [&] {
        workspace w(to_codes(read), static_cast<int>(win.size()), p);
        return w.nw(to_codes(win), max_cost);
    }());
    workspace w(to_codes(read), static_cast<int>(win.size()), p);
    return w.nw(to_codes(win), max_cost);
}

int vector_sw_score(const std::string& win, const std::string& read, const penalties& p = DEFAULT_PEN) {
    EXPECT_EQ(scalar_sw(to_codes(win), to_codes(read), p), [&] {
        workspace w(to_codes(read), static_cast<int>(win.size()), p);
        return w.sw(to_codes(win));
    }());
    workspace w(to_codes(read), static_cast<int>(win.size()), p);
    return w.sw(to_codes(win));
}

}  // namespace

TEST(VectorSw, GlobalWorkedExamples) {
    struct example {
        const char* win;
        const char* read;
        int max_cost;
        int expected;
    };
    const example cases[] = {
        {"TTGACCGTAGGT", "ACCGTA", 0, 0},         // read equal to a stretch
        {"TTGACCGTAGGT", "ACCTTA", 20, 20},       // one mismatch: match - mismatch
        {"TTGACCGTAGGT", "ACCTTA", 19, -1},
        {"GACGTTACGATT", "CGTTACGA", 0, 0},       // eight bases: one stripe
        {"GACGTTACGATT", "CGTTACGAT", 0, 0},      // nine: two stripes, the last tests lane 0
        {"GACGTTACGATT", "CGTTACGAA", 19, -1},
        // Six C inserted before the window cost 40 + 6 x 7; the first stripe's
        // tested row (6) costs at least 95 in every real column.
        {"AAAAAAAA", "CCCCCCAAAAAAAA", 95, 82},
        {"AAAAAAAA", "CCCCCCAAAAAAAA", 1000, 82},
        {"AAAAAAAA", "CCCCCCAAAAAAAA", 94, -1},
        {"AAAAAAAA", "CCCCCCAAAAAAAA", 82, -1},
        {"ACGT", "A", -1, -1},                    // negative ceiling
    };
    for (const auto& c : cases) EXPECT_EQ(vector_nw(c.win, c.read, c.max_cost), c.expected) << c.win << " " << c.read << " " << c.max_cost;
}

TEST(VectorSw, LocalWorkedExamples) {
    const std::string win = "GATTACAGGCTTAACGGTCA";
    EXPECT_EQ(vector_sw_score("AAAAAAAAAA", "CCCGGT"), 0);
    EXPECT_EQ(vector_sw_score(win, "TTACAGGCTT"), 50);
    // The A between the two halves missing from the read: 22 x 5 - (40 + 2),
    // more than either half alone (55).
    EXPECT_EQ(vector_sw_score("GATTACAGTCCATGAACGGTCAT", "GATTACAGTCCTGAACGGTCAT"), 22 * 5 - 42);
}

TEST(VectorSw, EmptyAndRefusedCalls) {
    workspace w(to_codes("ACGTACGT"), 10, DEFAULT_PEN);
    const codes_t win = to_codes("ACGTACGTAA");
    w.load(win, -2);
    int8_t* read = w.v.read_buf[0] + 7;
    EXPECT_EQ(w.v.vect_nw_diff_gap(w.v.ref_buf, 10, read, 0, 100), -1);
    EXPECT_EQ(w.v.vect_sw_diff_gap(w.v.ref_buf, 10, read, 0), 0);
    EXPECT_EQ(w.v.vect_nw_diff_gap(w.v.ref_buf, 0, read, 8, 100), -1);
    EXPECT_EQ(w.v.vect_sw_diff_gap(w.v.ref_buf, 0, read, 8), 0);
    // A window longer than the workspace would run past its buffers.
    EXPECT_EQ(w.v.vect_nw_diff_gap(w.v.ref_buf, 11, read, 8, 100), VECTOR_SW_REFUSED);
    EXPECT_EQ(w.v.vect_sw_diff_gap(w.v.ref_buf, 11, read, 8), VECTOR_SW_REFUSED);
    // Negative costs have no meaning for the global kernel.
    for (int field = 0; field < 6; ++field) {
        vector_sw v = w.v;
        int* f[] = {&v.open_f, &v.ext_f, &v.open_e, &v.ext_e, &v.match, &v.mismatch};
        *f[field] = field == 5 ? 6 : -1;  // mismatch above match is a negative mismatch cost
        EXPECT_EQ(v.vect_nw_diff_gap(v.ref_buf, 10, read, 8, 100), VECTOR_SW_REFUSED) << field;
    }
    vector_sw empty;
    EXPECT_EQ(empty.vect_nw_diff_gap(w.v.ref_buf, 0, read, 8, 100), VECTOR_SW_REFUSED);
    EXPECT_EQ(empty.vect_sw_diff_gap(w.v.ref_buf, 0, read, 8), VECTOR_SW_REFUSED);
    empty.clear();
}

namespace {

codes_t random_codes(MT_random& rng, int n) {
    codes_t c(n);
    for (auto& x : c) x = static_cast<int8_t>(rng.random_base());
    return c;
}

// A read drawn from the window with substitutions, insertions and deletions,
// or an unrelated one.
codes_t draw_read(MT_random& rng, const codes_t& win, int n) {
    if (rng.uniform_index(4) == 0 || win.empty()) return random_codes(rng, n);
    codes_t read;
    size_t k = rng.uniform_index(win.size());
    const int rate = 1 + static_cast<int>(rng.uniform_index(30));  // edits per 100 bases
    while (static_cast<int>(read.size()) < n) {
        const int8_t base = k < win.size() ? win[k] : static_cast<int8_t>(rng.random_base());
        const int u = static_cast<int>(rng.uniform_index(100));
        if (u >= rate) read.push_back(base), ++k;
        else if (u % 3 == 0) read.push_back(static_cast<int8_t>((base + 1) & 3)), ++k;
        else if (u % 3 == 1) read.push_back(static_cast<int8_t>(rng.random_base()));
        else ++k;
    }
    return read;
}

int read_length(MT_random& rng) {
    // Short reads often (every lane position of the last stripe), long ones up to 300.
    return rng.uniform_index(3) == 0 ? 1 + static_cast<int>(rng.uniform_index(20))
                                     : 1 + static_cast<int>(rng.uniform_index(300));
}

}  // namespace

TEST(VectorSw, GlobalMatchesScalarRecurrence) {
    const penalties pens[] = {DEFAULT_PEN,          {10, 3, 25, 1, 2, -7}, {0, 0, 0, 0, 0, 0},
                              {0, 1, 0, 1, 1, -1},  {100, 0, 3, 7, 0, -4}, {7, 5, 11, 2, 3, -3}};
    MT_random rng;
    int stopped_by_stripe = 0, within = 0, above = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const penalties& p = pens[trial % 6];
        const int n = read_length(rng);
        const int band = static_cast<int>(rng.uniform_index(56));
        // Windows as the aligner cuts them, and some shorter than the read.
        const int len = rng.uniform_index(8) == 0 ? 1 + static_cast<int>(rng.uniform_index(n))
                                                  : n + 2 * band;
        codes_t win = random_codes(rng, len);
        const codes_t read = draw_read(rng, win, n);
        // Windows past the genome's end carry -2; any -2 is a column nothing ends in.
        if (rng.uniform_index(6) == 0) std::fill(win.end() - 1 - rng.uniform_index(len), win.end(), -2);
        if (rng.uniform_index(10) == 0) win[rng.uniform_index(len)] = -2;
        const nw_reference ref = scalar_nw(win, read, p);
        workspace w(read, len, p);
        std::vector<int64_t> ceilings = {-1, 0, 30999, 31000, 65536, 2147483647};
        for (int64_t m : {ref.last_row, ref.tested_rows.empty() ? INF : *std::max_element(ref.tested_rows.begin(), ref.tested_rows.end())})
            if (m < INF) ceilings.insert(ceilings.end(), {m - 1, m, m + 1});
        for (int64_t c : ceilings) {
            if (c < -1 || c > 2147483647) continue;
            const int64_t expected = ref.answer(c);
            for (const lane_kernels* b : builds())
                ASSERT_EQ(w.nw(win, static_cast<int>(c), b), expected)
                    << "trial " << trial << " n " << n << " len " << len << " ceiling " << c;
            if (expected >= 0) ++within;
            else if (ref.last_row <= c) ++stopped_by_stripe;
            else ++above;
        }
    }
    // The draws reach all three outcomes, including a stripe test that hides a
    // cost within the ceiling.
    EXPECT_GT(within, 100);
    EXPECT_GT(above, 100);
    EXPECT_GT(stopped_by_stripe, 10);
}

TEST(VectorSw, LocalMatchesScalarRecurrence) {
    const penalties pens[] = {DEFAULT_PEN, {3, 1, 5, 2, 2, -3}, {0, 0, 0, 0, 1, 0},
                              {12, 1, 30, 4, 3, -5}, {0, 0, 0, 0, 0, -1}};
    MT_random rng;
    for (int trial = 0; trial < 500; ++trial) {
        const penalties& p = pens[trial % 5];
        const int n = read_length(rng);
        const int len = 1 + static_cast<int>(rng.uniform_index(n + 110));
        const codes_t win = random_codes(rng, len);
        const codes_t read = draw_read(rng, win, n);
        workspace w(read, len, p);
        const int8_t pad = static_cast<int8_t>(rng.uniform_index(2) ? -1 : 0);  // padding bytes are never read
        for (const lane_kernels* b : builds()) {
            w.load(win, pad);
            ASSERT_EQ(sw_score_with(*b, w.v, w.v.ref_buf, len, w.v.read_buf[0] + 7, n), scalar_sw(win, read, p))
                << "trial " << trial << " n " << n << " len " << len;
        }
    }
}

// Costs and scores beyond the 16-bit lanes, and parameters whose low 16 bits
// alone would give other numbers, still come out exact.
TEST(VectorSw, BeyondTheLaneRange) {
    const penalties pens[] = {{40, 2, 40, 2, 5, -200},        {20000, 3000, 15000, 7000, 9000, -4000},
                              {65536 + 40, 2, 40, 65536 + 2, 5, -15}, {40, 2, 40, 2, 65536 + 5, -15},
                              {1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, -(1 << 30)}};
    MT_random rng;
    for (int trial = 0; trial < 40; ++trial) {
        const penalties& p = pens[trial % 5];
        const int n = 150 + static_cast<int>(rng.uniform_index(151));
        const int len = n + 110;
        const codes_t win = random_codes(rng, len);
        const codes_t read = draw_read(rng, win, n);
        const nw_reference ref = scalar_nw(win, read, p);
        workspace w(read, len, p);
        for (int64_t c : {int64_t(30999), int64_t(40000), ref.last_row - 1, ref.last_row, int64_t(2147483647)})
            if (c >= -1 && c <= 2147483647) {
                ASSERT_EQ(w.nw(win, static_cast<int>(c)), ref.answer(c)) << trial << " ceiling " << c;
            }
    }
    const penalties local_pens[] = {{40, 2, 40, 2, 200, -300}, {40, 2, 40, 2, 65536 + 5, -15},
                                    {-3, 1, 2, -1, 4, 2},  // gap rewards and a mismatch bonus
                                    {40, 2, 40, 2, 1 << 20, -15}};
    for (int trial = 0; trial < 20; ++trial) {
        const penalties& p = local_pens[trial % 4];
        const int n = 150 + static_cast<int>(rng.uniform_index(151));
        const int len = n + 110;
        const codes_t win = random_codes(rng, len);
        const codes_t read = draw_read(rng, win, n);
        workspace w(read, len, p);
        ASSERT_EQ(w.sw(win), scalar_sw(win, read, p)) << trial;
    }
    // A score that no int holds is refused rather than wrapped.
    penalties huge{0, 0, 0, 0, 1 << 30, -1};
    workspace w(to_codes("ACGTACGT"), 8, huge);
    EXPECT_EQ(w.sw(to_codes("ACGTACGT")), VECTOR_SW_REFUSED);
}

TEST(VectorSw, SetupLaysOutBothStrands) {
    MT_random rng;
    bit_DNA_t r0("ACGTTGCA", rng, nullptr), r1("TGCAACGTAA", rng, nullptr);
    vector_sw v;
    ASSERT_EQ(v.sw_vector_setup(5, r1, r0), 0);  // a used workspace is set up again below
    ASSERT_EQ(v.sw_vector_setup(20, r0, r1), 0);
    EXPECT_EQ(v.len, 20);
    EXPECT_EQ(v.count, 8);
    const codes_t strand0(v.read_buf[0], v.read_buf[0] + 22), strand1(v.read_buf[1], v.read_buf[1] + 22);
    const codes_t pad(7, -2);
    auto expect_layout = [&](const codes_t& buf, const std::string& bases) {
        EXPECT_EQ(codes_t(buf.begin(), buf.begin() + 7), pad);
        EXPECT_EQ(codes_t(buf.begin() + 7, buf.begin() + 15), to_codes(bases));
        EXPECT_EQ(codes_t(buf.begin() + 15, buf.end()), pad);
    };
    expect_layout(strand0, "ACGTTGCA");
    expect_layout(strand1, "TGCAACGT");  // as many bases as strand 0
    // Strand 1 is the read that the window holds.
    v.open_f = v.open_e = 40;
    v.ext_f = v.ext_e = 2;
    v.match = 5;
    v.mismatch = -15;
    std::fill(v.ref_buf, v.ref_buf + 34, -2);
    const codes_t win = to_codes("GGGTGCAACGTGGGGGGGGG");
    std::copy(win.begin(), win.end(), v.ref_buf + 7);
    EXPECT_EQ(v.vect_nw_diff_gap(v.ref_buf, 20, v.read_buf[1] + 7, 8, 0), 0);
    EXPECT_EQ(v.vect_nw_diff_gap(v.ref_buf, 20, v.read_buf[0] + 7, 8, 0), -1);
    EXPECT_EQ(v.vect_sw_diff_gap(v.ref_buf, 20, v.read_buf[1] + 7, 8), 40);
    v.clear();
    v.clear();
    EXPECT_EQ(v.ref_buf, nullptr);
    EXPECT_EQ(v.h_row, nullptr);
}
