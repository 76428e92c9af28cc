#pragma once
// Packed sequences and a ready sw_nw workspace for the kernel tests.
#include <memory>
#include <string>

#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "kernels/kernel_types.h"
#include "kernels/sw_nw.h"

namespace kernel_fixture {

struct packer {
    MT_random rng;
    std::unique_ptr<uint8_t[]> table{gen_mm_table()};
    bit_DNA_t pack(const std::string& text) { return bit_DNA_t(text, rng, table.get()); }
};

// Random text of ACGT from the given generator.
inline std::string random_dna(MT_random& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "ACGT"[rng.random_base()];
    return s;
}

// A workspace for one read with the default global and local scores.
inline void setup(sw_nw& ws, packer& p, const std::string& read, int W, int O) {
    ws.nw_mat = 5;
    ws.nw_mm = 15;
    ws.nw_open = 42;
    ws.nw_ext = 2;
    ws.sw_match = 5;
    ws.sw_mismatch = 15;
    ws.sw_open = 40;
    ws.sw_ext = 2;
    bit_DNA_t r = p.pack(read);
    ws.setup_read_reference(r, r, W, O);
}

// A path written in alignment order ("MMXID") as kernels store it (last column first).
inline std::string path_of(const std::string& columns) {
    std::string path;
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        switch (*it) {
            case 'M': path += '\0'; break;
            case 'I': path += '\1'; break;
            case 'D': path += '\2'; break;
            case 'X': path += '\3'; break;
            default: path += static_cast<char>(*it - '0'); break;
        }
    }
    return path;
}

}  // namespace kernel_fixture
