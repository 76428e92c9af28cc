// One input, after its first byte, is the text of a read file: every record in
// it goes through the whole single-end road (preparation, k-mers, the three
// stages, mapping quality, the record text) against the fixture genome. The
// first byte chooses the option set and the index mode.
#include "fuzz_support.h"

using namespace fuzz_support;

namespace {

const std::vector<variant_t>& single_variants() {
    static const std::vector<variant_t> v = {
        {1, {}},
        {3, {"-u"}},
        {0, {"-f", "-r", "0", "-o", "0"}},
        {2, {"-a", "--trim", "20", "-b", "4", "-l", "0"}},
        {4, {"--phase_seq_trim", "--cigar14", "--pg", "--rg", "g1", "--pu", "u"}},
        {1, {"-r", "0.01", "-o", "3", "-e", "60", "-n", "1", "-l", "0"}},
        {3, {"-y", work_dir() + "/side_single"}},
        {1, {"--nw_ext", "0", "--nw_mat", "0", "--nw_sub", "0", "-h", "0", "--trim", "0"}},
        // The scores and the extension at their bounds; -o 0 keeps the band, and the time per read, small.
        {0, {"--sw_mat", "1000", "--sw_sub", "1000", "--sw_gap", "1000", "--sw_ext", "1000", "--nw_gap", "1000",
             "--nw_ext", "1000", "-e", "1000", "-o", "0", "-r", "40", "-h", "1000000", "--max_occ", "0"}},
    };
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::unique_ptr<road_t>> roads = make_roads(single_variants(), false);
    if (size == 0) return 0;
    road_t& r = *roads[data[0] % roads.size()];
    r.reads[0].set(data + 1, size - 1);
    run_batches(r);
    return 0;
}
