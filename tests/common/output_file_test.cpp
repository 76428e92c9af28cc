/*
 * Exercises buffered output to a file or to standard output: the caller appends to the buffer, a
 * chunk flush writes once enough has gathered, and the close writes the rest and reports the
 * result. The device /dev/full, where writes fail for lack of space, supplies the failures. A
 * failure is remembered, so later flushes and the close report it too.
 */
#include "common/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

TEST(OutputFile, WritesInChunksAndClosesTheFile) {
    test_support::temp_dir dir;
    output_file_t out;
    ASSERT_TRUE(open_output_file(out, dir.file("out")));
    EXPECT_EQ(out.name, dir.file("out"));
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        out.buffer += std::string(999, char('a' + i % 26)) + "\n";
        expected += std::string(999, char('a' + i % 26)) + "\n";
        ASSERT_TRUE(flush_output_chunk(out));
        // Less than one chunk may stay behind after a flush, however much was added before.
        ASSERT_LT(out.buffer.size(), OUTPUT_CHUNK);
    }
    EXPECT_TRUE(close_output_file(out));
    EXPECT_EQ(out.fp, nullptr);
    EXPECT_EQ(test_support::read_file(dir.file("out")), expected);
}

TEST(OutputFile, FailureIsStickyAndReportedAtTheClose) {
    output_file_t full;
    ASSERT_TRUE(open_output_file(full, "/dev/full"));
    full.buffer = "x";
    EXPECT_TRUE(flush_output(full));  // stdio keeps one byte: the failure shows at the close
    EXPECT_FALSE(close_output_file(full));
    EXPECT_TRUE(full.failed);

    output_file_t big;
    ASSERT_TRUE(open_output_file(big, "/dev/full"));
    // A full chunk makes the flush write at once, so the error shows here and not at the close.
    big.buffer.assign(OUTPUT_CHUNK, 'x');
    EXPECT_FALSE(flush_output_chunk(big));
    big.buffer = "y";
    EXPECT_FALSE(flush_output_chunk(big));  // no further write is tried once one failed
    for (int i = 0; i < 3; ++i) {
        big.buffer.append(OUTPUT_CHUNK, 'z');
        EXPECT_FALSE(flush_output_chunk(big));
        EXPECT_TRUE(big.buffer.empty());  // a caller that goes on does not pile up the rest of its output
    }
    EXPECT_FALSE(close_output_file(big));

    test_support::temp_dir dir;
    output_file_t missing;
    EXPECT_FALSE(open_output_file(missing, dir.file("no/such/out")));
    // Closing after a failed open must fail too.
    EXPECT_FALSE(close_output_file(missing));
}

TEST(OutputFile, StandardOutputIsFlushedButLeftOpen) {
    output_file_t out;
    use_standard_output(out);
    EXPECT_EQ(out.name, "standard output");
    EXPECT_FALSE(out.owned);
    testing::internal::CaptureStdout();
    out.buffer = "text\n";
    // The result is stored so that the capture ends before any check can print.
    bool closed = close_output_file(out);
    std::string written = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(closed);
    EXPECT_EQ(written, "text\n");
    EXPECT_EQ(out.fp, stdout);
    EXPECT_NE(std::fputs("", stdout), EOF);
}
