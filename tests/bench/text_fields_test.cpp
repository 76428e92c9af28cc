/*
 * Compares the fast converters and splitters with the older helpers strTo and split on awkward
 * inputs. The helpers' results serve as the expected values, so what is fixed here is equal
 * behaviour, also for junk, empty words and overflow, and not particular numbers.
 */
#include "bench/text_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/string_utils.h"

TEST(TextFields, NumbersConvertLikeStreamExtraction) {
    // The large values sit on both sides of the 32-bit and 64-bit limits: 2147483647 still fits an
    // int, 2147483648 does not.
    const std::vector<std::string> words = {
        "42",   " 42abc", "\t-17x", "+5",   "-",    "+-5",  "abc",  "",     "3.9",   "0x10", "007",
        "-0",   " \r\n8", "2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "99999999999999999999999"};
    for (const std::string& w : words) {
        EXPECT_EQ(word_to_int64(w), strTo<long long>(w)) << "'" << w << "'";
        EXPECT_EQ(word_to_int(w), strTo<int>(w)) << "'" << w << "'";
    }
}

TEST(TextFields, SplittingMatchesTheStringHelpers) {
    const std::vector<std::string> texts = {"a;b;c", "a;;b", "a;b;", ";", "", ";a", "a", "  a  b\t c ", "\t"};
    // One vector serves all calls, so entries left over from an earlier text would show up as
    // extra fields.
    std::vector<std::string_view> views;
    for (const std::string& t : texts) {
        split_fields(t, ';', views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), split(t, ';')) << t;
        split_words(t, views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), split(t)) << t;
        std::vector<std::string> fields = split(t, ';');
        // The index runs one past the last field, where nth_field must return false.
        for (size_t i = 0; i <= fields.size(); ++i) {
            std::string_view field;
            ASSERT_EQ(nth_field(t, ';', i, field), i < fields.size()) << t << " " << i;
            if (i < fields.size()) {
                EXPECT_EQ(field, fields[i]);
            }
        }
    }
    EXPECT_EQ(trimmed(" \t x y\r\n"), "x y");
    EXPECT_EQ(trimmed(" \r\n"), "");
}
