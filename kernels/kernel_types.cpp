/*
 * Builds the lookup tables for mismatch counts and decimal text, and measures how much reference a
 * CIGAR covers.
 */
#include "kernels/kernel_types.h"

uint8_t* gen_mm_table() {
    uint8_t* table = new uint8_t[256];
    for (int x = 0; x < 256; ++x) {
        int count = 0;
        // For x = 0x12 the groups from the low end are 2, 0, 1, 0, so the entry is 2.
        for (int shift = 0; shift < 8; shift += 2)
            if ((x >> shift) & 3) ++count;
        table[x] = static_cast<uint8_t>(count);
    }
    return table;
}

std::vector<std::string> make_num_strings(int n) {
    std::vector<std::string> table;
    table.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    for (int i = 0; i < n; ++i) table.push_back(std::to_string(i));
    return table;
}

void append_number(std::string& out, const std::vector<std::string>& num_strings, uint64_t value) {
    if (value < num_strings.size()) {
        out += num_strings[value];
        return;
    }
    char buf[24];
    int len = 0;
    // Digits come out lowest first and are reversed below; testing at the end lets 0 print one
    // digit.
    do {
        buf[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (len > 0) out += buf[--len];
}

int64_t cigar_reference_span(const std::string& cigar) {
    int64_t span = 0, n = 0;
    for (char ch : cigar) {
        if (ch >= '0' && ch <= '9') {
            n = n * 10 + (ch - '0');
            continue;
        }
        // Other operations only reset n, so 5S10M2D3I8M spans 20.
        if (ch == 'M' || ch == 'D' || ch == 'N' || ch == '=' || ch == 'X') span += n;
        n = 0;
    }
    return span;
}
