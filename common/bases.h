#pragma once
#include <cstdint>

// Letter of each 2-bit base code.
constexpr char BASE_LETTERS[4] = {'A', 'C', 'G', 'T'};

// Code of A/C/G/T in either case, or -1 for any other byte.
constexpr int8_t base_code_of(unsigned char c) {
    switch (c) {
        case 'A': case 'a': return 0;
        case 'C': case 'c': return 1;
        case 'G': case 'g': return 2;
        case 'T': case 't': return 3;
        default: return -1;
    }
}
