#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Path codes of one alignment column. Paths are stored last column first.
constexpr uint8_t PATH_MATCH = 0;
constexpr uint8_t PATH_INS = 1;  // read base against a gap
constexpr uint8_t PATH_DEL = 2;  // reference base against a gap
constexpr uint8_t PATH_MISMATCH = 3;

// Summary of one placed alignment.
struct mm_gap_t {
    int32_t mm = 0;
    int32_t gap_open = 0;
    int32_t gap_ext = 0;
    int32_t edge = 0;
};

// The band of a read of L bases that bounds as much as band O does. Every cell
// (i, k) has -W <= i - k <= L, so a band wider than the read admits nothing
// more; cut to L, the band arithmetic (i - O, L - W - O) stays in 32 bits for
// every band an int can hold.
inline int usable_band(int O, int L) { return O > L ? L : O; }

// A value held within the int range, however large the scoring options make it.
inline int clamp_to_int(int64_t v) {
    return static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Reference bases a CIGAR covers (M, D, N, = and X).
int64_t cigar_reference_span(const std::string& cigar);

// Entry x: the number of non-zero 2-bit groups of x. The caller owns the array.
uint8_t* gen_mm_table();

// Texts of the numbers 0..n-1 for assembling CIGAR and MD text without formatting.
std::vector<std::string> make_num_strings(int n);
// Appends the decimal text of `value`, from the table when it holds it.
void append_number(std::string& out, const std::vector<std::string>& num_strings, uint64_t value);

// Path code -> CIGAR operation: default and extended (=/X) forms.
constexpr char CIGAR_OPS[4] = {'M', 'I', 'D', 'M'};
constexpr char CIGAR_OPS_EXT[4] = {'=', 'I', 'D', 'X'};
