/*
 * Small text helpers for number conversion, trimming, splitting, comparison and output. The
 * trimming functions without a return value and the append functions change the caller's string,
 * while the others return new values or write to a stream. No state is shared between them.
 */
#include "common/string_utils.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/bases.h"

// These definitions match the extern template declarations in the header; a further type used with
// strTo is instantiated where it is used.
template int strTo<int>(std::string);
template double strTo<double>(std::string);
template unsigned int strTo<unsigned int>(std::string);
template float strTo<float>(std::string);

std::string toStr(int value) { return std::to_string(value); }
std::string toStr(unsigned int value) { return std::to_string(value); }

void append_decimal(std::string& out, int64_t value) {
    // A 64-bit number needs at most 20 characters, sign included. to_chars writes no terminating
    // zero, so the returned pointer marks the end.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void append_decimal_u(std::string& out, uint64_t value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void compleseq(std::string& dna) {
    std::reverse(dna.begin(), dna.end());
    // The cast keeps bytes above 127 from becoming negative indexes. With the reversal, AACG
    // becomes CGTT.
    for (char& c : dna) c = COMPLEMENT.of[static_cast<unsigned char>(c)];
}

static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void ltrim(std::string& text) {
    size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    text.erase(0, i);
}

void rtrim(std::string& text) {
    size_t n = text.size();
    while (n > 0 && is_space(text[n - 1])) --n;
    text.resize(n);
}

void trim2(std::string& text) {
    ltrim(text);
    rtrim(text);
}

// The result points into the caller's characters and is valid only as long as they are. Text of
// blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    // The C-locale set spelled out: this runs on every line of large inputs.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t lo = 0, hi = text.size();
    while (lo < hi && blank(text[lo])) ++lo;
    while (hi > lo && blank(text[hi - 1])) --hi;
    return text.substr(lo, hi - lo);
}

std::string str_toupper(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Case is ignored: "acG" against "ACT" gives 1, and 0 means equal.
int str_icmp(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return -1;
    int diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            ++diff;
    return diff;
}

// Bytes are compared exactly, so 'a' and 'A' count as a difference here, unlike in str_icmp.
int str_nicmp(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return -1;
    int diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) ++diff;
    return diff;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Empty fields between delimiters are kept, but none is added after a final one: "a,,b," split at
// ',' gives "a", "" and "b". Empty text gives no fields.
std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, delimiter)) fields.push_back(field);
    return fields;
}

void output_percentage(std::ostream& out, uint64_t total, uint64_t part) {
    // Tested before the zero case, so 0 of 0 prints as 100.0% and the division below never sees a
    // zero total.
    if (part == total) {
        out << "(100.0%)";
    } else if (part == 0) {
        out << "(0.0%)";
    } else {
        out << " (";
        out.precision(6);
        out << 100.0 * static_cast<double>(part) / static_cast<double>(total);
        out.unsetf(std::ios_base::fixed);
        out << "%)";
    }
}

std::ostream& write_sam_aln(std::ostream& out, const std::string& name, uint16_t flag,
                            const std::string& ref, uint32_t pos, uint8_t mapq) {
    // Without the cast the stream would print mapq as a character instead of a number.
    out << name << '\t' << flag << '\t' << ref << '\t' << pos << '\t' << static_cast<unsigned>(mapq) << '\n';
    return out;
}
