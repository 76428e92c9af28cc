#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bases.h"
#include "common/mt_random.h"

// The four bases from 0-based index g of a packed sequence of `size` bytes,
// packed as one byte of a sequence starting there is.
inline uint8_t packed_byte_at(const uint8_t* bytes, size_t size, uint64_t g) {
    const size_t idx = static_cast<size_t>(g >> 2);
    const unsigned off = static_cast<unsigned>(g & 3) << 1;
    if (off == 0) return bytes[idx];
    unsigned v = bytes[idx] >> off;
    if (idx + 1 < size) v |= static_cast<unsigned>(bytes[idx + 1]) << (8 - off);
    return static_cast<uint8_t>(v);
}

// A DNA sequence packed two bits per base, base i in bits 2(i mod 4)..2(i mod 4)+1
// of byte i/4. Letters other than ACGT become random bases when packed.
class bit_DNA_t {
public:
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    const uint8_t* mm_table = nullptr;  // mismatch-count table, not owned

    bit_DNA_t() = default;
    bit_DNA_t(const std::string& text, MT_random& rng, const uint8_t* table);

    // The append step shared by every packer.
    void append(char letter, MT_random& rng) {
        int8_t code = base_code_of(static_cast<unsigned char>(letter));
        uint8_t c = code >= 0 ? static_cast<uint8_t>(code) : rng.random_base();
        if (bits + 1 >= 8 * static_cast<uint64_t>(bytes.size())) bytes.push_back(0);
        bytes[bits / 8] = static_cast<uint8_t>(bytes[bits / 8] + (c << (bits & 7)));
        bits += 2;
    }
    uint8_t base(uint64_t i) const { return (bytes[i / 4] >> (2 * (i % 4))) & 3; }
    uint64_t length() const { return bits / 2; }
    // 1-based read positions of the first two mismatches of `read` placed from
    // genome base `pos`, and of the last two placed to end on genome base `end`
    // (0, 0 and R, R stand where fewer are found); the single-indel placement's scan.
    void extend_one_del(int& left1, int& left2, int& right1, int& right2, const bit_DNA_t& read, unsigned pos,
                        unsigned end) const;
    // No bases; capacity and table pointer kept.
    void clear() {
        bytes.clear();
        bits = 0;
    }
};
