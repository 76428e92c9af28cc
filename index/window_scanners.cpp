#include "index/window_scanners.h"

#include "index/kmer_code.h"

namespace {

// One pass over the sequence: `code_of` turns the rolling code of a complete
// window into the stored code, `keep` decides on that code.
template <typename CodeOf, typename Keep>
int64_t scan_windows(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int window,
                     bool store, CodeOf code_of, Keep keep) {
    const char* letters = seq.data();
    const size_t n = seq.size();
    const int shift = 2 * window - 2;
    const uint64_t first_pos = static_cast<uint64_t>(offset) + 1 - static_cast<uint64_t>(window) + 1;
    int run = 0;
    uint64_t code = 0;
    int64_t kept = 0;
    store = store && list != nullptr;
    for (size_t i = 0; i < n; ++i) {
        int c = base_code(letters[i]);
        if (c < 0) {
            run = 0;
            code = 0;
            continue;
        }
        code = (code >> 2) + (static_cast<uint64_t>(c) << shift);
        if (run < window) ++run;
        if (run < window) continue;
        uint64_t value = code_of(code);
        if (!keep(value)) continue;
        ++kept;
        if (store) list->push_back({value, static_cast<uint32_t>(first_pos + i)});
    }
    return kept;
}

}  // namespace

int64_t normal_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int mode,
                     bool store) {
    auto same = [](uint64_t c) { return c; };
    if (mode == INDEX_ALL_KMERS) return scan_windows(seq, offset, list, k, store, same, [](uint64_t) { return true; });
    return scan_windows(seq, offset, list, k, store, same, is_sampled);
}

int64_t spaced_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int gap,
                     int mode, bool store) {
    auto spaced = [k, gap](uint64_t c) { return spaced_code(c, k, gap); };
    if (mode == INDEX_ALL_SPACED)
        return scan_windows(seq, offset, list, k + gap, store, spaced, [](uint64_t) { return true; });
    return scan_windows(seq, offset, list, k + gap, store, spaced, is_sampled);
}
