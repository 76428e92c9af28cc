/*
 * Feeds word lists to the option parser and checks the result code, the error text and the stored
 * values together. The result is 0 when the words are used up, otherwise the 1-based position of
 * the word where parsing stopped, be it a bad option or the first plain word. Flags are stored as
 * a line end, and options read before the stop stay stored.
 */
#include "common/param_reader.h"

#include <gtest/gtest.h>

namespace {

struct parsed {
    int result;
    std::string err;
    std::map<std::string, std::string> params;
};

parsed parse(const std::vector<std::string>& words) {
    // The letters u, f, a and s are flags, which take no argument; the second list holds the
    // accepted letters, flags included.
    param_reader reader("ufas", "12ufapnroehbimsygldc", {"pg", "cigar14"}, {"pg", "cigar14", "qual"});
    testing::internal::CaptureStderr();
    int result = reader.add_params(words);
    return {result, testing::internal::GetCapturedStderr(), reader.params};
}

}  // namespace

TEST(ParamReader, Cases) {
    using M = std::map<std::string, std::string>;
    struct Case {
        std::vector<std::string> words;
        int result;
        std::string err;
        M params;
    };
    // A letter that needs an argument must close its group: -up 4 works, -pu 4 fails. A repeated
    // option keeps its first value, and -p takes the next word even if it starts with a dash, as
    // -3 does.
    const std::vector<Case> cases = {
        {{}, 0, "", {}},
        {{"-u"}, 0, "", {{"u", "\n"}}},
        {{"-us"}, 0, "", {{"u", "\n"}, {"s", "\n"}}},
        {{"-up", "4"}, 0, "", {{"u", "\n"}, {"p", "4"}}},
        {{"-pu", "4"}, 1, "Option needs Argument: p\n", {}},
        {{"-u", "-p"}, 2, "Option needs Argument: p\n", {{"u", "\n"}}},
        {{"-p", "-3"}, 0, "", {{"p", "-3"}}},
        {{"-p", "4", "-p", "8"}, 0, "", {{"p", "4"}}},
        {{"--pg"}, 0, "", {{"pg", "\n"}}},
        {{"--qual", "sanger"}, 0, "", {{"qual", "sanger"}}},
        {{"--qual"}, 1, "Option needs Argument: qual\n", {}},
        {{"--nosuch"}, 1, "Option doesn't exist: nosuch\n", {}},
        {{"--"}, 1, "Option doesn't exist: \n", {}},
        {{"-z"}, 1, "Option doesn't exist: z\n", {}},
        {{"-uz"}, 1, "Option doesn't exist: z\n", {{"u", "\n"}}},
        {{"-p", "4", "reads.fq"}, 3, "", {{"p", "4"}}},
        {{"-"}, 1, "", {}},
        {{"-p", "4", "-p"}, 3, "Option needs Argument: p\n", {{"p", "4"}}},
    };
    for (const Case& c : cases) {
        parsed p = parse(c.words);
        std::string words;
        for (const auto& w : c.words) words += w + " ";
        EXPECT_EQ(p.result, c.result) << words;
        EXPECT_EQ(p.err, c.err) << words;
        EXPECT_EQ(p.params, c.params) << words;
    }
}

TEST(ParamReader, GetValAndFlagOnlyInFlagList) {
    // x and only_flag appear just in the flag lists, so the parser must reject them as unknown.
    param_reader reader("x", "p", {"only_flag"}, {"name"});
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.add_params({"-p", "7", "--name", "v"}), 0);
    EXPECT_EQ(reader.add_params({"-x"}), 1);
    EXPECT_EQ(reader.add_params({"--only_flag"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Option doesn't exist: x\nOption doesn't exist: only_flag\n");
    EXPECT_EQ(reader.get_val("p"), "7");
    EXPECT_EQ(reader.get_val("name"), "v");
    EXPECT_EQ(reader.get_val("q"), "");
}
