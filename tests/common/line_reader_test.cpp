/*
 * Checks a reader that loads a file in blocks and hands out one line at a time without its line
 * feed. A caller opens it, calls next_line until that returns false, and then looks at failed,
 * since false stands for the end of input as well as for a read error.
 */
#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::vector<std::string> all_lines(const std::string& content, bool& failed) {
    test_support::temp_dir dir;
    test_support::write_file(dir.file("in"), content);
    line_reader_t in;
    EXPECT_TRUE(open_line_reader(in, dir.file("in")));
    std::vector<std::string> lines;
    std::string_view line;
    while (next_line(in, line)) lines.emplace_back(line);
    failed = in.failed;
    return lines;
}

}  // namespace

TEST(LineReader, SplitsAtLineFeedsOnly) {
    const std::string long_line(3u << 20, 'x');  // longer than one block: the block grows
    struct row {
        std::string content;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},  // a last line without a line feed still counts
        {"a\r\n b \n", {"a\r", " b "}},
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
        {"h\n" + long_line + "\nt", {"h", long_line, "t"}},
    };
    for (const row& r : rows) {
        // Starts as true, so the check below passes only if the reader really reported false.
        bool failed = true;
        EXPECT_EQ(all_lines(r.content, failed), r.lines) << r.content.substr(0, 20);
        EXPECT_FALSE(failed);
    }
}

TEST(LineReader, LinesAcrossBlockBordersAndCopies) {
    // Lines of 1000 bytes do not divide the block: some cross its border.
    std::string content;
    // The letter changes from line to line, so a lost, repeated or shifted line shows up at its
    // number.
    for (int i = 0; i < 3000; ++i) content += std::string(999, char('a' + i % 26)) + "\n";
    test_support::temp_dir dir;
    test_support::write_file(dir.file("in"), content);
    line_reader_t in;
    ASSERT_TRUE(open_line_reader(in, dir.file("in")));
    std::string line;
    int count = 0;
    // This loop fills a std::string, whereas all_lines above reads into a view.
    while (next_line(in, line)) {
        ASSERT_EQ(line, std::string(999, char('a' + count % 26))) << count;
        ++count;
    }
    EXPECT_EQ(count, 3000);
    EXPECT_FALSE(in.failed);
}

TEST(LineReader, ReadErrorIsNotTheEndOfInput) {
    test_support::temp_dir dir;
    line_reader_t missing;
    // A missing file already fails on opening; the folder below opens and fails only on the first
    // read.
    EXPECT_FALSE(open_line_reader(missing, dir.file("missing")));
    line_reader_t folder;
    ASSERT_TRUE(open_line_reader(folder, dir.path));  // opens, but reading a folder fails
    std::string_view line;
    EXPECT_FALSE(next_line(folder, line));
    EXPECT_TRUE(folder.failed);
}
