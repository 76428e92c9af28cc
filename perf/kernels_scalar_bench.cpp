// Scalar kernels: the ungapped placement's mismatch count and the banded global
// alignment with traceback.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "kernels/kernel_types.h"
#include "kernels/banded_global_lanes.h"
#include "kernels/sw_nw.h"
#include "kernels/ungapped_placement.h"

namespace {

std::string random_dna(MT_random& rng, size_t n) {
    std::string s(n, 'A');
    for (char& c : s) c = "ACGT"[rng.random_base()];
    return s;
}

// A 100-base read against every start of a 1 Mb genome in turn, with the
// benchmark's argument as the mismatch limit.
template <class Count>
void run_mismatch_count(benchmark::State& state, Count count) {
    MT_random rng;
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    const size_t G = 1 << 20;
    bit_DNA_t genome(random_dna(rng, G), rng, table.get());
    bit_DNA_t read(random_dna(rng, 100), rng, table.get());
    const int limit = static_cast<int>(state.range(0));
    uint64_t start = 0;
    int64_t total = 0;
    for (auto _ : state) {
        total += count(read, genome, start, limit);
        if (++start == G - 200) start = 0;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The machine-word count; limit 100 counts in full (no early stop).
void BM_MismatchCount100(benchmark::State& state) {
    run_mismatch_count(state, count_mismatches);
}
BENCHMARK(BM_MismatchCount100)->Arg(100)->Arg(8)->ArgName("limit");

// The same count one table look-up per packed byte throughout, for comparison
// with the machine-word count above.
int count_by_bytes(const bit_DNA_t& read, const bit_DNA_t& genome, uint64_t g0, int limit) {
    const uint8_t* table = genome.mm_table;
    const uint8_t* rb = read.bytes.data();
    const uint8_t* gp = genome.bytes.data() + (g0 >> 2);
    const size_t whole = static_cast<size_t>(read.length() >> 2);
    const unsigned off = static_cast<unsigned>(g0 & 3) << 1;
    int count = 0;
    for (size_t b = 0; b < whole; ++b) {
        const unsigned g = off == 0 ? gp[b] : ((gp[b] >> off) | (gp[b + 1] << (8 - off))) & 0xFF;
        count += table[rb[b] ^ g];
        if (count > limit) return count;
    }
    const unsigned rem = static_cast<unsigned>(read.length() & 3);
    if (rem != 0)
        count += table[(rb[whole] ^ packed_byte_at(genome.bytes.data(), genome.bytes.size(), g0 + 4 * whole)) &
                       ((1u << (2 * rem)) - 1)];
    return count;
}

void BM_MismatchCount100ByteTable(benchmark::State& state) {
    run_mismatch_count(state, count_by_bytes);
}
BENCHMARK(BM_MismatchCount100ByteTable)->Arg(100)->Arg(8)->ArgName("limit");

// The whole ungapped placement over a range of 1000 starts.
void BM_MmAlignBit100(benchmark::State& state) {
    MT_random rng;
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    const std::string gtext = random_dna(rng, 5000);
    bit_DNA_t genome(gtext, rng, table.get());
    bit_DNA_t read(gtext.substr(2500, 100), rng, table.get());
    for (auto _ : state) {
        unsigned pos = 1500;
        benchmark::DoNotOptimize(mm_align_bit(read, genome, pos, 2499, 10));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_MmAlignBit100);

// nw_path with traceback, band 55, window of L + 110 columns holding the read
// with a few mismatches and a 3-base deletion, under the ceiling 200 the
// aligner would give such a read, on each kernel: 0 the scalar one, 1 the
// SSE2 lanes, 2 the AVX2 lanes (skipped without AVX2).
void BM_NwPath(benchmark::State& state) {
    const int L = static_cast<int>(state.range(0)), O = 55, W = L + 2 * O;
    const band_lanes_fn kernels[] = {nullptr, sse2_band_lanes(), avx2_band_lanes()};
    const int which = static_cast<int>(state.range(1));
    if (which == 2 && !kernels[2]) {
        state.SkipWithError("no AVX2");
        return;
    }
    MT_random rng;
    std::unique_ptr<uint8_t[]> table(gen_mm_table());
    const std::string read_text = random_dna(rng, static_cast<size_t>(L));
    std::string window = random_dna(rng, O) + read_text.substr(0, L / 2) + "ACG" + read_text.substr(L / 2);
    window += random_dna(rng, static_cast<size_t>(W) - window.size());
    for (int k = O + 10; k < O + L; k += 37) window[k] = window[k] == 'A' ? 'C' : 'A';
    bit_DNA_t genome(window, rng, table.get());
    bit_DNA_t read(read_text, rng, table.get());
    sw_nw ws;
    ws.nw_mat = 5, ws.nw_mm = 15, ws.nw_open = 42, ws.nw_ext = 2;
    ws.setup_read_reference(read, read, W, O);
    std::string path;
    for (auto _ : state)
        benchmark::DoNotOptimize(nw_path_with(kernels[which], ws, path, genome, 1, 0, false, false, 200, 0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["path_len"] = static_cast<double>(path.size());
}
BENCHMARK(BM_NwPath)->ArgsProduct({{100, 150}, {0, 1, 2}})->ArgNames({"read_len", "kernel"});

}  // namespace

BENCHMARK_MAIN();
