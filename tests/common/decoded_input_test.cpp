/*
 * Writes sound, damaged and unreadable inputs to a temporary folder and decodes each through the
 * open, read and close calls of decoded_input_t. Sound files must give the same bytes as the
 * read_gzip helper, whatever size of piece is asked for. Damaged ones must report failure, yet
 * still give a true beginning of the text that is no shorter in whole records than what zcat
 * recovers.
 */
#include "common/decoded_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "common/mt_random.h"
#include "support/test_support.h"

using test_support::gzip_text;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// bytes can hold data even when failed is true: whatever came out before the damage.
struct decoded {
    std::string bytes;
    bool failed;
};

// Everything a file decodes to, asked for in pieces of `piece` bytes.
decoded decode_file(const std::string& path, size_t piece) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    decoded_input_t src;
    open_decoded_input(src, fd);
    // The buffer is reused, so just the first got bytes of it count after a read; the rest is left
    // from earlier ones.
    std::string buf(piece, '\0'), out;
    for (;;) {
        const size_t got = read_decoded(src, reinterpret_cast<unsigned char*>(&buf[0]), piece);
        out.append(buf, 0, got);
        // A short count ends the loop for sound and damaged files alike. When the decoded size is
        // a multiple of piece, the last read gives 0.
        if (got < piece) break;
    }
    // Nothing more comes after the end or the damage.
    EXPECT_EQ(read_decoded(src, reinterpret_cast<unsigned char*>(&buf[0]), piece), 0u);
    // Taken before the source is closed. The descriptor was opened in this function and is closed
    // here too, once the source is done with it.
    const bool failed = src.failed;
    close_decoded_input(src);
    ::close(fd);
    return {out, failed};
}

// The generator starts from the same seed on each call, so equal counts give equal text. Random
// bases keep the compressed form large: 8000 records hold 8000 * 150 / 4 = 300000 bytes of bases
// at two bits each.
std::string fastq_text(size_t records) {
    MT_random rng;
    std::string text;
    for (size_t i = 0; i < records; ++i)
        text += "@r" + std::to_string(i) + "\n" + rand_mer(150, rng) + "\n+\n" + std::string(150, 'F') + "\n";
    return text;
}

}  // namespace

TEST(DecodedInput, SoundFilesDecodeAsGzreadReadsThem) {
    const std::string text = fastq_text(8000);  // over a megabyte, several input buffers
    const std::string gz = gzip_text(text);
    std::string zlib_stream(compressBound(text.size()), '\0');
    uLongf zlib_size = zlib_stream.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&zlib_stream[0]), &zlib_size,
                       reinterpret_cast<const Bytef*>(text.data()), text.size()),
              Z_OK);
    // compressBound gave room for the worst case; without the cut, the unused zero bytes would
    // follow the stream in the file.
    zlib_stream.resize(zlib_size);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"plain", text},
        {"empty", ""},
        {"one byte", "@"},
        {"the first magic byte alone", "\x1f"},
        {"gzip", gz},
        {"two members", gz + gzip_text("@x\nAC\n+\nII\n")},
        {"an empty member first", gzip_text("") + gz},
        {"text after the last member is ignored", gz + "@tail\nACGT\n+\nIIII\n"},
        {"one byte after the last member", gz + "\x1f"},
        {"a zlib stream is not gzip: read as it is", zlib_stream},
    };
    temp_dir dir;
    for (const Case& c : cases) {
        write_file(dir.file("in"), c.bytes);
        const std::string expected = test_support::read_gzip(dir.file("in"));
        for (size_t piece : {size_t{1} << 16, size_t{4093}, size_t{3}, size_t{1} << 20}) {
            if (piece < 4096 && c.bytes.size() > 100000) continue;  // byte-sized pieces: small files only
            decoded got = decode_file(dir.file("in"), piece);
            EXPECT_FALSE(got.failed) << c.what << ", pieces of " << piece;
            EXPECT_EQ(got.bytes.size(), expected.size()) << c.what << ", pieces of " << piece;
            // EXPECT_EQ on the strings themselves would print megabytes on a failure.
            EXPECT_TRUE(got.bytes == expected) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(DecodedInput, DamageComesAfterEveryByteInflatedBeforeIt) {
    const std::string text = fastq_text(3000);
    temp_dir dir;
    for (const test_support::damaged_file& d : test_support::damaged_gzips(text)) {
        write_file(dir.file("in.gz"), d.bytes);
        const decoded got = decode_file(dir.file("in.gz"), size_t{1} << 16);
        EXPECT_TRUE(got.failed) << d.what;
        // The output must be a prefix of the text. Output longer than the text fails as well,
        // since compare then sees two different lengths.
        EXPECT_EQ(text.compare(0, got.bytes.size(), got.bytes), 0) << d.what;
        // At least all that zcat writes before its own error.
        const size_t lines = static_cast<size_t>(std::count(got.bytes.begin(), got.bytes.end(), '\n'));
        // Four lines make a record, and the division drops an unfinished one: 4003 lines count as
        // 1000 records.
        EXPECT_GE(lines / 4, test_support::zcat_complete_records(dir.file("in.gz"))) << d.what;
    }
}

TEST(DecodedInput, AFileThatCannotBeReadFails) {
    temp_dir dir;
    const decoded got = decode_file(dir.path, 4096);  // a folder opens, but read(2) refuses it
    EXPECT_TRUE(got.failed);
    EXPECT_EQ(got.bytes, "");
}
