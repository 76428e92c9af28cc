#pragma once
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Number from a word by formatted stream extraction: leading white space is
// skipped, trailing text ignored, and a word without a number gives 0.
template <typename T>
T strTo(std::string text) {
    std::istringstream in(text);
    T value = T();
    in >> value;
    return value;
}
extern template int strTo<int>(std::string);
extern template double strTo<double>(std::string);
extern template unsigned int strTo<unsigned int>(std::string);
extern template float strTo<float>(std::string);

std::string toStr(int value);
std::string toStr(unsigned int value);

// Decimal text of a number appended to a buffer, without padding.
void append_decimal(std::string& out, int64_t value);
void append_decimal_u(std::string& out, uint64_t value);

// Reverse complement in place, IUPAC letters exchanged too; bytes that are
// no base letter (., digits, ...) only move.
void compleseq(std::string& dna);

void ltrim(std::string& text);
void rtrim(std::string& text);
void trim2(std::string& text);
// The text with white space removed at both ends (trim2 rules), without a copy.
std::string_view trimmed(std::string_view text);
std::string str_toupper(const std::string& text);

// -1 for different lengths, else the number of differing positions.
int str_icmp(const std::string& a, const std::string& b);
int str_nicmp(const std::string& a, const std::string& b);

std::vector<std::string> split(const std::string& text);
std::vector<std::string> split(const std::string& text, char delimiter);

// The percentage text of the statistics lines: "(100.0%)", "(0.0%)" or " (x%)".
void output_percentage(std::ostream& out, uint64_t total, uint64_t part);

std::ostream& write_sam_aln(std::ostream& out, const std::string& name, uint16_t flag,
                            const std::string& ref, uint32_t pos, uint8_t mapq);
