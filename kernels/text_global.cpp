#include "kernels/text_global.h"

#include <vector>

#include "kernels/banded_global_core.h"

namespace {

template <class Same>
int run_text_global(std::string& path, int L, int W, bool anchor_left, bool anchor_right, int O, int mat, int mm,
                    int open, int ext, unsigned max_cost, int end_len, Same same) {
    if (O < 0 || L - W > O) {
        path.clear();
        return -1;
    }
    std::vector<uint32_t> matrix(3 * (static_cast<size_t>(L) + 1) * (static_cast<size_t>(W) + 1));
    const nw_costs c{static_cast<uint32_t>(mat), static_cast<uint32_t>(mm), static_cast<uint32_t>(open),
                     static_cast<uint32_t>(ext)};
    uint32_t cost =
        banded_global_path(matrix.data(), L, W, O, c, anchor_left, anchor_right, max_cost, end_len, W, same, path);
    return cost == NW_CEILING_EXCEEDED ? -1 : static_cast<int>(cost);
}

}  // namespace

int zo_affine(std::string& path, const std::string& ref, const std::string& read, bool anchor_left,
              bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len) {
    const char* r = ref.data();
    const char* q = read.data();
    auto same = [r, q](int i, int k) { return q[i - 1] == r[k - 1]; };
    return run_text_global(path, static_cast<int>(read.size()), static_cast<int>(ref.size()), anchor_left,
                           anchor_right, O, mat, mm, open, ext, max_cost, end_len, same);
}

int zo_affine_bit(std::string& path, const bit_DNA_t& ref, const bit_DNA_t& read, bool anchor_left,
                  bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len) {
    auto same = [&ref, &read](int i, int k) { return read.base(i - 1) == ref.base(k - 1); };
    return run_text_global(path, static_cast<int>(read.length()), static_cast<int>(ref.length()), anchor_left,
                           anchor_right, O, mat, mm, open, ext, max_cost, end_len, same);
}
