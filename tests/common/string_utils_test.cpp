/*
 * Pins the exact results of the string helpers for parsing and formatting numbers, complementing,
 * trimming, splitting and comparing text, and writing percentages and SAM columns. Helpers that
 * edit in place are checked through the variable they were given, the stream writers through an
 * ostringstream read back as text. The tests share no state, so they can run in any order.
 */
#include "common/string_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

TEST(StrTo, ReadsLeadingNumberAndIgnoresTheRest) {
    EXPECT_EQ(strTo<int>(" 42abc"), 42);
    // Text that does not start with a number gives 0, as does empty text, so a caller cannot tell
    // either from a real "0".
    EXPECT_EQ(strTo<int>("abc"), 0);
    EXPECT_EQ(strTo<int>(""), 0);
    EXPECT_EQ(strTo<int>("3.9"), 3);
    EXPECT_EQ(strTo<int>("-17"), -17);
    EXPECT_DOUBLE_EQ(strTo<double>("1e-3"), 0.001);
    EXPECT_FLOAT_EQ(strTo<float>("\t2.5x"), 2.5f);
    EXPECT_EQ(strTo<unsigned int>("7"), 7u);
}

TEST(ToStr, DecimalForm) {
    EXPECT_EQ(toStr(-12), "-12");
    EXPECT_EQ(toStr(0), "0");
    // 4000000000 is above the largest 32-bit signed int; a detour through int would lose the
    // value.
    EXPECT_EQ(toStr(4000000000u), "4000000000");
}

TEST(AppendDecimal, SignedAndUnsignedExtremes) {
    std::string s = "x";
    append_decimal(s, -12);
    append_decimal(s, 0);
    append_decimal(s, 9223372036854775807LL);
    EXPECT_EQ(s, "x-1209223372036854775807");
    std::string u;
    // INT64_MIN has no positive counterpart in int64_t, so a formatter that simply negates its
    // argument would overflow here.
    append_decimal(u, INT64_MIN);
    u += ' ';
    append_decimal_u(u, UINT64_MAX);
    EXPECT_EQ(u, "-9223372036854775808 18446744073709551615");
}

TEST(Compleseq, ReversesAndComplementsOnlyBases) {
    std::string s = "ACGTNacgtn";
    compleseq(s);
    EXPECT_EQ(s, "nacgtNACGT");
    std::string odd = "AC.G1";
    compleseq(odd);
    // Reversing gives "1G.CA", then G and C are exchanged and A becomes T; the dot and the digit
    // only change place.
    EXPECT_EQ(odd, "1C.GT");
    std::string empty;
    compleseq(empty);
    EXPECT_EQ(empty, "");
}

TEST(Compleseq, ExchangesIupacPairsInEitherCase) {
    // Every letter of a pair turns into the other, case kept; S, W and N are their own complements.
    const char* pairs[][2] = {{"A", "T"}, {"C", "G"}, {"R", "Y"}, {"K", "M"}, {"B", "V"}, {"D", "H"},
                              {"a", "t"}, {"c", "g"}, {"r", "y"}, {"k", "m"}, {"b", "v"}, {"d", "h"},
                              {"S", "S"}, {"W", "W"}, {"N", "N"}, {"s", "s"}, {"w", "w"}, {"n", "n"}};
    for (auto& pair : pairs) {
        std::string one = pair[0], other = pair[1];
        compleseq(one);
        compleseq(other);
        EXPECT_EQ(one, pair[1]);
        EXPECT_EQ(other, pair[0]);
    }
    std::string read = "YYYR";
    compleseq(read);
    EXPECT_EQ(read, "YRRR");
    // Bytes that are no base letter keep their value and only move.
    std::string others;
    // strchr also finds the terminating zero of its string, so without the test for c == 0 the
    // zero byte would be left out.
    for (int c = 0; c < 256; ++c)
        if (!std::strchr("ACGTRYKMBVDHacgtrykmbvdh", c) || c == 0) others += static_cast<char>(c);
    std::string turned = others;
    compleseq(turned);
    EXPECT_EQ(turned, std::string(others.rbegin(), others.rend()));
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
    std::string s = " \t\r\nx y\r\n \t";
    trim2(s);
    EXPECT_EQ(s, "x y");
    std::string l = "  a ";
    ltrim(l);
    EXPECT_EQ(l, "a ");
    std::string r = "  a \r";
    rtrim(r);
    EXPECT_EQ(r, "  a");
    std::string blank = " \t ";
    trim2(blank);
    EXPECT_EQ(blank, "");
}

TEST(Split, WhiteSpaceAndDelimiter) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split("   a   b  "), (V{"a", "b"}));
    EXPECT_EQ(split("  "), V{});
    EXPECT_EQ(split("a\tb\t\tc", '\t'), (V{"a", "b", "", "c"}));
    EXPECT_EQ(split("a,,b", ','), (V{"a", "", "b"}));
    // A delimiter at the end opens no further field, yet "," still yields the one empty field
    // before it.
    EXPECT_EQ(split("a,b,", ','), (V{"a", "b"}));
    EXPECT_EQ(split(",", ','), (V{""}));
    EXPECT_EQ(split("", ','), V{});
}

TEST(Compare, CaseInsensitiveAndSensitiveCounts) {
    // With case ignored, t sorts after A, giving 1; "acg" is a proper prefix of "ACGA", giving -1.
    EXPECT_EQ(str_icmp("acgt", "ACGA"), 1);
    EXPECT_EQ(str_nicmp("acgt", "ACGA"), 4);
    EXPECT_EQ(str_icmp("acg", "ACGA"), -1);
    EXPECT_EQ(str_nicmp("", ""), 0);
    EXPECT_EQ(str_toupper("acGt-n1"), "ACGT-N1");
}

TEST(OutputPercentage, ExactTexts) {
    struct Case {
        uint64_t total, part;
        const char* text;
    };
    // A part equal to the total prints 100.0%, even for 0 of 0, and a zero part of a nonzero total
    // prints 0.0%. Only the values between them get a leading space and the stream's six
    // significant digits.
    const Case cases[] = {{200, 50, " (25%)"}, {3, 1, " (33.3333%)"}, {0, 0, "(100.0%)"},
                          {5, 5, "(100.0%)"}, {5, 0, "(0.0%)"},       {3, 2, " (66.6667%)"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        output_percentage(out, c.total, c.part);
        EXPECT_EQ(out.str(), c.text) << c.total << " " << c.part;
    }
}

TEST(OutputPercentage, ClearsFixedNotation) {
    std::ostringstream out;
    out << std::fixed;
    output_percentage(out, 3, 1);
    // Under std::fixed this would print 2.500000; plain 2.5 shows that the call left the stream
    // without that flag.
    out << " " << 2.5;
    EXPECT_EQ(out.str(), " (33.333333%) 2.5");
}

TEST(WriteSamAln, FiveColumns) {
    std::ostringstream out;
    write_sam_aln(out, "r1", 16, "chr1", 100, 60);
    EXPECT_EQ(out.str(), "r1\t16\tchr1\t100\t60\n");
}
