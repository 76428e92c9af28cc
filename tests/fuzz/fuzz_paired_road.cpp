// One input, after its first byte, is the text of two read files separated by
// the first zero byte (without one, both files hold the whole text): every pair
// goes through the paired road (both mates' stages, pairing, mate rescue,
// mapping quality, the pair's records) against the fixture genome. The first
// byte chooses the option set and the index mode.
#include <cstring>

#include "fuzz_support.h"

using namespace fuzz_support;

namespace {

const std::vector<variant_t>& paired_variants() {
    static const std::vector<variant_t> v = {
        {1, {}},
        {3, {"-u"}},
        {1, {"-s"}},
        {0, {"-i", "100", "-m", "50", "-f"}},
        {2, {"-a", "-i", "100000000", "-m", "100000000", "-d", "1000000", "-c", "100"}},
        {4, {"-b", "3", "--trim", "20", "-l", "0", "-c", "0", "-d", "0"}},
        {3, {"-y", work_dir() + "/side_pair"}},
        {1, {"--nw_ext", "0", "--nw_mat", "0", "--nw_sub", "0", "--sw_mat", "0", "--sw_gap", "0", "-r", "0",
             "-o", "0"}},
        // The scores and the extension at their bounds; -o 0 keeps the band, and the time per pair, small.
        {0, {"--sw_mat", "1000", "--sw_sub", "1000", "--sw_gap", "1000", "--sw_ext", "1000", "-e", "1000", "-o", "0",
             "-r", "40", "--phase_seq_trim", "--cigar14", "-n", "1"}},
    };
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::unique_ptr<road_t>> roads = make_roads(paired_variants(), true);
    if (size == 0) return 0;
    road_t& r = *roads[data[0] % roads.size()];
    const uint8_t* text = data + 1;
    const size_t n = size - 1;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(text, 0, n));
    if (zero == nullptr) {
        r.reads[0].set(text, n);
        r.reads[1].set(text, n);
    } else {
        r.reads[0].set(text, static_cast<size_t>(zero - text));
        r.reads[1].set(zero + 1, n - static_cast<size_t>(zero - text) - 1);
    }
    run_batches(r);
    return 0;
}
