/*
 * Brings plain text and packed sequences to the same banded global alignment. zo_affine hands over
 * the bytes of its strings as they are, while zo_affine_bit first unpacks both sequences to one
 * code per byte. Both end in run_text_global, which rejects a read that cannot fit the band,
 * allocates a matrix for this one call and converts the cost to the signed result.
 */
#include "kernels/text_global.h"

#include <vector>

#include "kernels/banded_global_core.h"

namespace {

int run_text_global(std::string& path, const uint8_t* read, const uint8_t* ref, int L, int W, bool anchor_left,
                    bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len) {
    // Each cell of the last row has i - k of at least L - W, so the read can end inside the band
    // only if L - W <= O. With L = 10, W = 6 and O = 3 the difference is 4 and the call stops
    // before allocating the matrix.
    if (O < 0 || L - W > O) {
        path.clear();
        return -1;
    }
    std::vector<uint32_t> matrix(3 * (static_cast<size_t>(L) + 1) * (static_cast<size_t>(W) + 1));
    const nw_costs c{static_cast<uint32_t>(mat), static_cast<uint32_t>(mm), static_cast<uint32_t>(open),
                     static_cast<uint32_t>(ext)};
    uint32_t cost = banded_global_path(matrix.data(), read, ref, L, W, O, c, anchor_left, anchor_right, max_cost,
                                       end_len, W, path);
    // The core's marker for an exceeded ceiling becomes -1, which a caller can tell from a cost by
    // its sign.
    return cost == NW_CEILING_EXCEEDED ? -1 : static_cast<int>(cost);
}

std::vector<uint8_t> codes_of(const bit_DNA_t& seq) {
    std::vector<uint8_t> codes(seq.length());
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = seq.base(i);
    return codes;
}

}  // namespace

int zo_affine(std::string& path, const std::string& ref, const std::string& read, bool anchor_left,
              bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len) {
    return run_text_global(path, reinterpret_cast<const uint8_t*>(read.data()),
                           reinterpret_cast<const uint8_t*>(ref.data()), static_cast<int>(read.size()),
                           static_cast<int>(ref.size()), anchor_left, anchor_right, O, mat, mm, open, ext, max_cost,
                           end_len);
}

int zo_affine_bit(std::string& path, const bit_DNA_t& ref, const bit_DNA_t& read, bool anchor_left,
                  bool anchor_right, int O, int mat, int mm, int open, int ext, unsigned max_cost, int end_len) {
    const std::vector<uint8_t> read_codes = codes_of(read), ref_codes = codes_of(ref);
    return run_text_global(path, read_codes.data(), ref_codes.data(), static_cast<int>(read_codes.size()),
                           static_cast<int>(ref_codes.size()), anchor_left, anchor_right, O, mat, mm, open, ext,
                           max_cost, end_len);
}
