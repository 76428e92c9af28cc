#pragma once
// Allocation-free views of the fields of one text line, and number conversion
// of such views by the same rules as strTo (formatted stream extraction).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Fields between delimiters, as split(text, delimiter) cuts them: empty inner
// fields are kept, a delimiter at the very end adds no field, "" gives none.
void split_fields(std::string_view text, char delimiter, std::vector<std::string_view>& fields);
// Blank-separated words, as split(text) cuts them.
void split_words(std::string_view text, std::vector<std::string_view>& words);

// Field `index` of `text` cut at `delimiter` (split_fields rules), and whether
// the text has more than `index` fields.
bool nth_field(std::string_view text, char delimiter, size_t index, std::string_view& field);

// strTo<int64_t> and strTo<int> of the text: leading white space skipped, an
// optional sign, the longest run of digits; out-of-range values saturate.
int64_t word_to_int64(std::string_view word);
int word_to_int(std::string_view word);
