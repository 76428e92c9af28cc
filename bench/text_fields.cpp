/*
 * Cuts a line of text into fields or words and turns such pieces into saturated integers. The
 * pieces are views into the caller's text and must not outlive it. The vector-filling functions
 * clear and refill the caller's vector, so its storage can serve line after line.
 */
#include "bench/text_fields.h"

#include <limits>

static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void split_fields(std::string_view text, char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    size_t start = 0;
    // A delimiter in last place moves start to text.size() and ends the loop, so "a,,b," cut at
    // ',' gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void split_words(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
}

bool nth_field(std::string_view text, char delimiter, size_t index, std::string_view& field) {
    size_t start = 0;
    for (size_t k = 0; start < text.size(); ++k) {
        size_t end = text.find(delimiter, start);
        // Treating the end of the text as a delimiter pushes start past text.size() below, which
        // ends the search. When the result is false, field is left untouched.
        if (end == std::string_view::npos) end = text.size();
        if (k == index) {
            field = text.substr(start, end - start);
            return true;
        }
        start = end + 1;
    }
    return false;
}

int64_t word_to_int64(std::string_view word) {
    size_t i = 0;
    while (i < word.size() && is_space(word[i])) ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    // A negative magnitude may reach 2^63, one more than int64_t can hold as a positive number,
    // hence the separate return for that value below.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t value = 0;
    bool overflow = false;
    size_t first = i;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        uint64_t digit = static_cast<uint64_t>(word[i] - '0');
        // Testing before multiplying keeps value from wrapping. With the positive limit,
        // 922337203685477580 accepts a 7, but an 8 sets overflow, which stays set while the
        // remaining digits are passed.
        if (value > (limit - digit) / 10) overflow = true;
        else value = value * 10 + digit;
    }
    if (i == first) return 0;
    if (overflow) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (negative) return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

int word_to_int(std::string_view word) {
    int64_t v = word_to_int64(word);
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}
