// The lanes of sw_nw::nw_path against the scalar kernel, which stays the reference.
#include "kernels/banded_global_lanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "kernels/sw_nw.h"

namespace {

struct costs {
    int mat, mm, open, ext;
};

// Every build of the lanes this processor runs.
std::vector<std::pair<const char*, band_lanes_fn>> lane_builds() {
    std::vector<std::pair<const char*, band_lanes_fn>> b{{"sse2", sse2_band_lanes()}};
    if (avx2_band_lanes()) b.emplace_back("avx2", avx2_band_lanes());
    return b;
}

// A read of L bases from the genome at `at` with a few mismatches and indels,
// so that paths cross the band instead of running down one diagonal.
std::string mutated_read(MT_random& rng, const std::string& genome, int at, int L) {
    std::string r;
    int g = at;
    while (static_cast<int>(r.size()) < L) {
        const double u = rng.uniform_real();
        if (u < 0.04) r += "ACGT"[rng.random_base()];             // inserted base
        else if (u < 0.08) g += 1 + static_cast<int>(rng.uniform_index(3));  // deleted bases
        else if (u < 0.12) r += "ACGT"[rng.random_base()], ++g;  // substitution (or not)
        else r += g < static_cast<int>(genome.size()) ? genome[g++] : 'A';
    }
    return r;
}

}  // namespace

// Random reads, windows, bands, anchors, end lengths, ceilings and costs: every
// build returns the scalar kernel's cost and path, and for the aligner's kind
// of call the lanes decide it themselves.
TEST(BandedGlobalLanes, EqualTheScalarKernel) {
    kernel_fixture::packer p;
    MT_random rng;
    const costs cost_sets[] = {{5, 15, 42, 2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {5, 1, 42, 9}, {3, 7, 5, 0},
                               {4095, 4095, 4095, 4095}, {200, 300, 900, 400}};
    const int lengths[] = {1, 2, 7, 8, 9, 16, 17, 31, 50, 100};
    const int bands[] = {0, 1, 2, 5, 17, 60};
    long decided = 0;
    for (int round = 0; round < 6; ++round)
        for (int L : lengths)
            for (int O : bands) {
                const costs& cs = cost_sets[rng.uniform_index(std::size(cost_sets))];
                // Narrowest window the band allows, the read's own length, the aligner's L + 2 O, wider.
                const int widths[] = {L - O > 1 ? L - O : 1, L, L + 2 * O, L + 2 * O + 13};
                const int W = widths[rng.uniform_index(4)];
                const std::string genome = kernel_fixture::random_dna(rng, W + 40);
                const int at = static_cast<int>(rng.uniform_index(W + 20));
                const std::string read = rng.uniform_real() < 0.8 ? mutated_read(rng, genome, at, L)
                                                                  : kernel_fixture::random_dna(rng, L);
                sw_nw ws;
                ws.nw_mat = cs.mat, ws.nw_mm = cs.mm, ws.nw_open = cs.open, ws.nw_ext = cs.ext;
                const bit_DNA_t r = p.pack(read);
                ws.setup_read_reference(r, r, W, O);
                const bit_DNA_t g = p.pack(genome);
                // Windows inside the genome, and ones running past its end.
                const unsigned starts[] = {1, static_cast<unsigned>(1 + rng.uniform_index(40)),
                                           static_cast<unsigned>(genome.size() - W / 2)};
                const unsigned pos = starts[rng.uniform_index(3)];
                const int end_lens[] = {-3, 0, 1, 5, L, L + 4};
                const int end_len = end_lens[rng.uniform_index(6)];
                for (int anchors = 0; anchors < 4; ++anchors) {
                    const bool al = anchors & 1, ar = anchors & 2;
                    std::string want;
                    const uint32_t free_cost = nw_path_with(nullptr, ws, want, g, pos, 0, al, ar, 4294967295u, end_len);
                    // Ceilings: none the lanes take, their largest, around the cost, below anything.
                    const uint32_t ceilings[] = {4294967295u, BAND_LANE_MAX_COST, free_cost, free_cost - 1,
                                                 free_cost / 2, 0};
                    for (uint32_t ceiling : ceilings) {
                        std::string ref_path;
                        const uint32_t ref_cost = nw_path_with(nullptr, ws, ref_path, g, pos, 0, al, ar, ceiling, end_len);
                        for (const auto& [name, lanes] : lane_builds()) {
                            std::string path = "old";
                            const uint32_t cost = nw_path_with(lanes, ws, path, g, pos, 0, al, ar, ceiling, end_len);
                            ASSERT_EQ(cost, ref_cost) << name << " L " << L << " W " << W << " O " << O << " pos "
                                                      << pos << " end_len " << end_len << " anchors " << anchors
                                                      << " ceiling " << ceiling << " costs " << cs.mat << ' '
                                                      << cs.mm << ' ' << cs.open << ' ' << cs.ext;
                            ASSERT_EQ(path, ref_path) << name << " L " << L << " W " << W << " O " << O;
                        }
                        // Within the ceiling the lanes decide alone.
                        if (ceiling <= BAND_LANE_MAX_COST && band_lanes_fit(L, W, O) &&
                            (ref_cost <= ceiling || ref_cost == NW_CEILING_EXCEEDED)) {
                            const band_lane_job job{ws.codes[0], ws.window_codes, L, W, usable_band(O, L),
                                                    ws.load_window(g, pos), clamp_end_len(end_len, L),
                                                    nw_costs{uint32_t(cs.mat), uint32_t(cs.mm), uint32_t(cs.open),
                                                             uint32_t(cs.ext)},
                                                    al, ar, ceiling, ws.lane_scratch, ws.lane_dirs};
                            int state;
                            ++decided;
                            ASSERT_NE(sse2_band_lanes()(job, state), BAND_LANES_UNDECIDED);
                        }
                    }
                }
            }
    EXPECT_GT(decided, 3000);
}
// A final cost at the lanes' saturation while every row stays under the ceiling
// (the read matches the window's start, the anchored tail must be deleted and
// every base and gap costs thousands): the lanes hand the call to the scalar kernel.
TEST(BandedGlobalLanes, SaturatedFinalCostGoesToTheScalarKernel) {
    kernel_fixture::packer p;
    MT_random rng;
    sw_nw ws;
    ws.nw_mat = 5, ws.nw_mm = 4095, ws.nw_open = 4095, ws.nw_ext = 4095;
    const std::string read = kernel_fixture::random_dna(rng, 20);
    const bit_DNA_t r = p.pack(read);
    ws.setup_read_reference(r, r, 30, 2);
    const bit_DNA_t g = p.pack(read + kernel_fixture::random_dna(rng, 10));
    for (const auto& [name, lanes] : lane_builds()) {
        const band_lane_job job{ws.codes[0], ws.window_codes, 20, 30, 2, ws.load_window(g, 1), 0,
                                nw_costs{5, 4095, 4095, 4095}, false, true, BAND_LANE_MAX_COST, ws.lane_scratch,
                                ws.lane_dirs};
        int state;
        EXPECT_EQ(lanes(job, state), BAND_LANES_UNDECIDED) << name;
        std::string path, want;
        const uint32_t cost = nw_path_with(lanes, ws, path, g, 1, 0, false, true, BAND_LANE_MAX_COST, 0);
        EXPECT_GE(cost, uint32_t(BAND_LANE_INF)) << name;
        EXPECT_EQ(cost, nw_path_with(nullptr, ws, want, g, 1, 0, false, true, BAND_LANE_MAX_COST, 0)) << name;
        EXPECT_EQ(path, want) << name;
    }
}
