/*
 * Runs the shared window pass for contiguous or spaced codes and returns how many windows were
 * kept, with both entry points going through one helper.
 */
#include "index/window_scanners.h"

namespace {

int64_t scan(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int gap, int mode,
             bool spaced, bool store) {
    // With store false or a null list, windows are still counted but none is appended.
    if (store && list != nullptr)
        return for_each_kept_window(seq, offset, k, gap, mode, spaced,
                                    [list](uint64_t code, uint32_t pos) { list->push_back({code, pos}); });
    return for_each_kept_window(seq, offset, k, gap, mode, spaced, [](uint64_t, uint32_t) {});
}

}  // namespace

int64_t normal_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int mode,
                     bool store) {
    // Contiguous scans ignore the gap, hence 0.
    return scan(seq, offset, list, k, 0, mode, false, store);
}

int64_t spaced_index(const std::string& seq, uint32_t offset, std::vector<twoint3_hash>* list, int k, int gap,
                     int mode, bool store) {
    return scan(seq, offset, list, k, gap, mode, true, store);
}
