#pragma once
#include <cstdint>

namespace qual {
// Entry i: the Phred score of Solexa score i - 5, 10 log10(1 + 10^(S/10)) rounded.
constexpr uint8_t solexa2phred32_table[68] = {
    1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  7,  8,  9,  10, 10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
}  // namespace qual
