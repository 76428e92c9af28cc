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

// Complement of every byte: A<->T, C<->G and the IUPAC pairs R<->Y, K<->M,
// B<->V, D<->H in either case; S, W, N and all other bytes are their own.
struct complement_table_t {
    char of[256];
    constexpr complement_table_t() : of() {
        for (int c = 0; c < 256; ++c) of[c] = static_cast<char>(c);
        const char from[] = "ACGTRYKMBVDHacgtrykmbvdh";
        const char to[] = "TGCAYRMKVBHDtgcayrmkvbhd";
        for (int i = 0; from[i] != '\0'; ++i) of[static_cast<unsigned char>(from[i])] = to[i];
    }
};
inline constexpr complement_table_t COMPLEMENT;
