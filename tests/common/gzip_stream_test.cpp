/*
 * Reads plain, gzip and damaged input through the gzip stream on each backend and compares the
 * bytes with the original text or with what the test helpers make of the same file. decode_file
 * does the reading for most checks, while the pipe test runs its own loop beside a writer thread.
 * Sound input must decode in full without an error. Damaged input must give a correct beginning of
 * the text first and set the error only as the reading ends.
 */
#include "common/gzip_inflate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "common/mt_random.h"
#include "gzip_fixture.h"
#include "support/test_support.h"

using test_support::gzip_text;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// `bytes` holds what was decoded before the damage even when `failed` is set, so both are checked
// together.
struct decoded {
    std::string bytes;
    bool failed;
};

// Everything a file decodes to, asked for in pieces of `piece` bytes.
decoded decode_file(const std::string& path, size_t piece, inflate_backend backend) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    gzip_stream_t src;
    open_gzip_stream(src, fd, backend);
    std::string buf(piece, '\0'), out;
    for (;;) {
        const size_t got = read_gzip_stream(src, &buf[0], piece);
        out.append(buf, 0, got);
        if (got < piece) break;
    }
    // Nothing more comes after the end or the damage.
    EXPECT_EQ(read_gzip_stream(src, &buf[0], piece), 0u);
    // Taken after the extra read, so an error that only shows once the last bytes are handed out
    // still counts.
    const bool failed = src.error != gzip_error::none;
    ::close(fd);
    return {out, failed};
}

// Each record has exactly four lines, which the line count further down relies on. Record 0 takes
// 308 bytes: 4 for the header line, 150 letters, 3 for the plus line with its breaks, 150
// qualities and a line end.
std::string fastq_text(size_t records) {
    MT_random rng;
    std::string text;
    for (size_t i = 0; i < records; ++i)
        text += "@r" + std::to_string(i) + "\n" + rand_mer(150, rng) + "\n+\n" + std::string(150, 'F') + "\n";
    return text;
}

}  // namespace

TEST(GzipStream, SoundFilesDecodeAsGzreadReadsThem) {
    const std::string text = fastq_text(8000);  // over a megabyte, several input buffers
    const std::string gz = gzip_text(text);
    // compressBound gives room for the worst case, and compress then sets zlib_size to the bytes
    // it wrote. Its output is in zlib format, without the gzip magic, so it has to pass through
    // unchanged like plain text.
    std::string zlib_stream(compressBound(text.size()), '\0');
    uLongf zlib_size = zlib_stream.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(&zlib_stream[0]), &zlib_size,
                       reinterpret_cast<const Bytef*>(text.data()), text.size()),
              Z_OK);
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
        for (inflate_backend backend : gzip_fixture::backends())
            for (size_t piece : {size_t{1} << 16, size_t{4093}, size_t{3}, size_t{1} << 20}) {
                // The limit covers pieces of 4093 as well as 3, so files above 100000 bytes are
                // read only in pieces of 65536 and 1048576.
                if (piece < 4096 && c.bytes.size() > 100000) continue;  // byte-sized pieces: small files only
                decoded got = decode_file(dir.file("in"), piece, backend);
                SCOPED_TRACE(std::string(c.what) + ", " + gzip_fixture::name_of(backend) + ", pieces of " +
                             std::to_string(piece));
                EXPECT_FALSE(got.failed);
                // Sizes are compared on their own because a mismatch then prints two numbers; the
                // next check only says that the bytes differ.
                EXPECT_EQ(got.bytes.size(), expected.size());
                EXPECT_TRUE(got.bytes == expected);
            }
    }
}

TEST(GzipStream, DamageComesAfterEveryByteInflatedBeforeIt) {
    const std::string text = fastq_text(3000);
    temp_dir dir;
    for (const test_support::damaged_file& d : test_support::damaged_gzips(text)) {
        write_file(dir.file("in.gz"), d.bytes);
        std::vector<decoded> got;
        for (inflate_backend backend : gzip_fixture::backends()) {
            got.push_back(decode_file(dir.file("in.gz"), size_t{1} << 16, backend));
            SCOPED_TRACE(std::string(d.what) + ", " + gzip_fixture::name_of(backend));
            EXPECT_TRUE(got.back().failed);
            EXPECT_EQ(text.compare(0, got.back().bytes.size(), got.back().bytes), 0);
            // At least all that zcat writes before its own error.
            const size_t lines = static_cast<size_t>(std::count(got.back().bytes.begin(), got.back().bytes.end(), '\n'));
            // The division drops an unfinished record: 4002 line ends count as 1000 records.
            EXPECT_GE(lines / 4, test_support::zcat_complete_records(dir.file("in.gz")));
            // The same bytes on every backend.
            EXPECT_TRUE(got.back().bytes == got[0].bytes);
        }
    }
}

// A pipe cannot be read again after damage, yet gives the same bytes as the file it carries.
TEST(GzipStream, DamagedInputThroughAPipeGivesTheFilesBytes) {
    const std::string text = fastq_text(3000);
    temp_dir dir;
    for (const test_support::damaged_file& d : test_support::damaged_gzips(text)) {
        SCOPED_TRACE(d.what);
        write_file(dir.file("in.gz"), d.bytes);
        const decoded from_file = decode_file(dir.file("in.gz"), size_t{1} << 16, inflate_backend::zlib);
        for (inflate_backend backend : gzip_fixture::backends()) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            // A pipe holds only a limited amount, so writing everything before the first read
            // could block for good. The thread closes its end when done, which is how the reader
            // learns that the input is over.
            std::thread writer([&] {
                for (size_t at = 0; at < d.bytes.size();) {
                    const ssize_t n = ::write(ends[1], d.bytes.data() + at, d.bytes.size() - at);
                    if (n <= 0) break;
                    // write may take fewer bytes than it was offered, so the next round goes on
                    // from where it stopped.
                    at += static_cast<size_t>(n);
                }
                ::close(ends[1]);
            });
            gzip_stream_t src;
            open_gzip_stream(src, ends[0], backend);
            std::string buf(size_t{1} << 16, '\0'), out;
            for (size_t got; (got = read_gzip_stream(src, &buf[0], buf.size())) > 0;) out.append(buf, 0, got);
            // The writer has to finish before the read end is closed, since a write to a pipe
            // without a reader raises SIGPIPE. The join returns only when whatever the reader left
            // behind fits in the pipe.
            writer.join();
            ::close(ends[0]);
            EXPECT_NE(src.error, gzip_error::none) << gzip_fixture::name_of(backend);
            EXPECT_TRUE(out == from_file.bytes) << gzip_fixture::name_of(backend);
        }
    }
}

TEST(GzipStream, AFileThatCannotBeReadFails) {
    temp_dir dir;
    for (inflate_backend backend : gzip_fixture::backends()) {
        const decoded got = decode_file(dir.path, 4096, backend);  // a folder opens, but read(2) refuses it
        // An empty file gives no bytes either, so `failed` is what tells a refused read from it.
        EXPECT_TRUE(got.failed);
        EXPECT_EQ(got.bytes, "");
    }
}
