// The global score kernel against a plain scalar loop of the same recurrence,
// for 100- and 150-base reads against windows of read length + 2 x 55, as the
// gapped stage cuts them. Counters give cells (read bases x window columns)
// per second; run pinned to one core for per-core figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "kernels/vector_sw.h"
#include "kernels/vector_sw_lanes.h"

namespace {

constexpr int BAND = 55;
constexpr int CEILING = 10000;  // high enough that no stripe test ends a window early

struct fixture {
    std::vector<int8_t> window;
    std::vector<int8_t> read;
};

// A read taken from the middle of its window with a few substitutions.
fixture make_fixture(int n) {
    MT_random rng;
    fixture f;
    const int len = n + 2 * BAND;
    for (int k = 0; k < len; ++k) f.window.push_back(static_cast<int8_t>(rng.random_base()));
    f.read.assign(f.window.begin() + BAND, f.window.begin() + BAND + n);
    for (int i = 7; i < n; i += 37) f.read[i] = static_cast<int8_t>((f.read[i] + 1) & 3);
    return f;
}

// The recurrence of the global kernel, row by row, in plain scalar code.
int scalar_nw(const int8_t* win, int len, const int8_t* read, int n, int max_cost, std::vector<int>& h,
              std::vector<int>& e) {
    constexpr int inf = 1 << 28;
    const int open = 40, ext = 2, mat = 5, mism = 20;
    const int stripes = (n + 7) / 8, tested = (n - 1) % 8;
    int best = inf;
    for (int i = 1; i <= n; ++i) {
        const int8_t code = read[i - 1];
        int f = inf, h_left = inf;
        int diag = i == 1 ? 0 : open + (i - 1) * (mat + ext);
        best = inf;
        for (int k = 0; k < len; ++k) {
            const int up = i == 1 ? inf : h[k];
            const int ev = std::min(i == 1 ? inf : e[k] + ext + mat, up + open + ext + mat);
            f = std::min(f + ext, h_left + open + ext);
            const int hv = std::min({ev, diag + (win[k] == code ? 0 : mism), f});
            diag = i == 1 ? 0 : up;
            h[k] = hv;
            e[k] = ev;
            h_left = hv;
            best = std::min(best, hv);
        }
        if ((i - 1) / 8 < stripes - 1 && (i - 1) % 8 == tested && max_cost < best) return -1;
    }
    return best <= max_cost ? best : -1;
}

void set_cells(benchmark::State& state, int n) {
    state.counters["cells/s"] = benchmark::Counter(double(n) * (n + 2 * BAND), benchmark::Counter::kIsIterationInvariantRate);
}

// A workspace set up for the fixture's read and window at the default
// penalties, the window padded with `pad`; false when set-up failed.
bool setup_workspace(benchmark::State& state, const fixture& f, vector_sw& v, int8_t pad) {
    const int len = static_cast<int>(f.window.size());
    std::string text;
    for (int8_t c : f.read) text += "ACGT"[c];
    MT_random rng;
    bit_DNA_t strand(text, rng, nullptr);
    if (v.sw_vector_setup(len, strand, strand) != 0) {
        state.SkipWithError("setup failed");
        return false;
    }
    v.open_f = v.open_e = 40;
    v.ext_f = v.ext_e = 2;
    v.match = 5;
    v.mismatch = -15;
    std::fill(v.ref_buf, v.ref_buf + len + 14, pad);
    std::copy(f.window.begin(), f.window.end(), v.ref_buf + 7);
    return true;
}

// The kernel through the member (the build chosen for this processor), or on
// the plain SSE2 build.
template <bool SSE2_ONLY>
void BM_vect_nw_diff_gap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fixture f = make_fixture(n);
    const int len = static_cast<int>(f.window.size());
    vector_sw v;
    if (!setup_workspace(state, f, v, -2)) return;
    int cost = 0;
    for (auto _ : state) {
        cost = SSE2_ONLY ? nw_score_with(sse2_lane_kernels(), v, v.ref_buf, len, v.read_buf[0] + 7, n, CEILING)
                         : v.vect_nw_diff_gap(v.ref_buf, len, v.read_buf[0] + 7, n, CEILING);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["cost"] = cost;
    set_cells(state, n);
    v.clear();
}

void BM_scalar_nw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fixture f = make_fixture(n);
    const int len = static_cast<int>(f.window.size());
    std::vector<int> h(len), e(len);
    int cost = 0;
    for (auto _ : state) {
        cost = scalar_nw(f.window.data(), len, f.read.data(), n, CEILING, h, e);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["cost"] = cost;
    set_cells(state, n);
}

void BM_vect_sw_diff_gap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fixture f = make_fixture(n);
    const int len = static_cast<int>(f.window.size());
    vector_sw v;
    if (!setup_workspace(state, f, v, -1)) return;
    int score = 0;
    for (auto _ : state) {
        score = v.vect_sw_diff_gap(v.ref_buf, len, v.read_buf[0] + 7, n);
        benchmark::DoNotOptimize(score);
    }
    state.counters["score"] = score;
    set_cells(state, n);
    v.clear();
}

}  // namespace

BENCHMARK_TEMPLATE(BM_vect_nw_diff_gap, false)->Name("BM_vect_nw_diff_gap")->Arg(100)->Arg(150);
BENCHMARK_TEMPLATE(BM_vect_nw_diff_gap, true)->Name("BM_vect_nw_diff_gap_sse2")->Arg(100)->Arg(150);
BENCHMARK(BM_scalar_nw)->Arg(100)->Arg(150);
BENCHMARK(BM_vect_sw_diff_gap)->Arg(100)->Arg(150);

BENCHMARK_MAIN();
