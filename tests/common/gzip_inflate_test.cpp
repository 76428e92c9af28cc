/*
 * Checks that gzip files read through read_gzip_stream come out as zlib's gzread reads them, on
 * each backend and with several piece and buffer sizes. The tests build gzip bytes in memory, cut
 * or flip them, write them to a temporary folder and read that file back. inflate_file and
 * gzread_file return the same outcome type, so content and error of the readers can be set side by
 * side. On broken files the backends must also agree on the bytes that come before the error.
 */
#include "common/gzip_inflate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/mt_random.h"
#include "gzip_fixture.h"
#include "support/test_support.h"

namespace {

using gzip_fixture::backends;
using gzip_fixture::member;
using gzip_fixture::name_of;
using test_support::temp_dir;

// Text that deflate shrinks, then bytes it cannot.
std::string sample_content(size_t size, uint64_t skip = 0) {
    MT_random rng;
    // Throwing away `skip` draws starts the text at another point of the generator's sequence, so
    // that two samples do not repeat each other.
    for (uint64_t i = 0; i < skip; ++i) rng.genrand64_int64();
    std::string s;
    while (s.size() < size) {
        if (rng.uniform_index(2) == 0)
            for (int i = 0; i < 300; ++i) s += "ACGTN\n@+"[rng.uniform_index(8)];
        else
            for (int i = 0; i < 300; ++i) s += static_cast<char>(rng.uniform_index(256));
    }
    // The runs of 300 bytes overshoot: for 70000 bytes 234 runs make 70200, and the last 200 are
    // cut off.
    s.resize(size);
    return s;
}

struct outcome {
    std::string content;
    gzip_error error = gzip_error::none;
};

// The whole content, read `piece` bytes at a time with an input buffer of `input` bytes.
outcome inflate_file(const std::string& path, inflate_backend backend, size_t piece = 1 << 16,
                     size_t input = 1 << 17) {
    outcome o;
    int fd = ::open(path.c_str(), O_RDONLY);
    gzip_stream_t s;
    open_gzip_stream(s, fd, backend, input);
    std::string buf(piece, '\0');
    // A read shorter than `piece` marks the end or an error, so content that fills its last piece
    // needs one more read that gives 0: 300000 bytes in pieces of 1000 take 301 reads.
    for (;;) {
        size_t got = read_gzip_stream(s, &buf[0], piece);
        o.content.append(buf, 0, got);
        if (got < piece) break;
    }
    o.error = s.error;
    ::close(fd);
    return o;
}

// What zlib's gzread makes of the file: the content and whether it ended in an error.
outcome gzread_file(const std::string& path) {
    outcome o;
    gzFile f = gzopen(path.c_str(), "rb");
    char buf[1 << 16];
    int got;
    while ((got = gzread(f, buf, sizeof buf)) > 0) o.content.append(buf, static_cast<size_t>(got));
    // gzread returns 0 at the end and -1 on an error, and both stop the loop, so gzerror has to
    // tell them apart. It must be asked before gzclose, which frees the state it looks at.
    int err = Z_OK;
    gzerror(f, &err);
    o.error = err == Z_OK ? gzip_error::none : err == Z_BUF_ERROR ? gzip_error::truncated : gzip_error::data;
    gzclose(f);
    return o;
}

// XOR with a nonzero `x` changes the byte whatever it held. The string is taken by value, so the
// caller's copy stays whole for the next case.
std::string with_byte(std::string s, size_t at, uint8_t x) {
    s[at] = static_cast<char>(static_cast<uint8_t>(s[at]) ^ x);
    return s;
}

}  // namespace

TEST(GzipInflate, FilesAsZlibReadsThem) {
    temp_dir dir;
    const std::string a = sample_content(300000), b = sample_content(70000, 5);
    const std::string ma = member(a), mb = member(b);
    struct sample {
        const char* what;
        std::string file;
        std::string content;
        gzip_error error;
    };
    // A gzip header has 10 fixed bytes, with the method at 2 and the flags at 3; the trailer has
    // four bytes of check sum, then four of length. So size - 6 hits the check sum and size - 2
    // the length. The name "n" and its zero fill bytes 10 and 11, which puts the header CRC at 12.
    const std::vector<sample> samples = {
        {"one member", ma, a, gzip_error::none},
        {"stored, not compressed", member(a, 0), a, gzip_error::none},
        {"members in a row, one empty", ma + member("") + mb, a + b, gzip_error::none},
        {"name, extra field and header CRC", member(b, 6, "reads.fq", true, "XY\x02\0ab"), b, gzip_error::none},
        {"plain text", "@r\nACGT\n+\nIIII\n", "@r\nACGT\n+\nIIII\n", gzip_error::none},
        {"plain, one magic byte", "\x1f", "\x1f", gzip_error::none},
        {"empty file", "", "", gzip_error::none},
        {"trailing bytes after a member", ma + "garbage", a, gzip_error::none},
        {"one trailing magic byte", ma + "\x1f", a, gzip_error::none},
        {"trailing magic without a header", ma + "\x1f\x8b", a, gzip_error::truncated},
        {"cut in the trailer", ma.substr(0, ma.size() - 3), a, gzip_error::truncated},
        {"cut in the header", ma.substr(0, 7), "", gzip_error::truncated},
        {"bad check sum", with_byte(ma, ma.size() - 6, 1), a, gzip_error::data},
        {"bad length", with_byte(ma, ma.size() - 2, 1), a, gzip_error::data},
        {"second member with a bad length", ma + with_byte(mb, mb.size() - 1, 4), a + b, gzip_error::data},
        {"unknown method", with_byte(ma, 2, 1), "", gzip_error::data},
        {"reserved flag", with_byte(ma, 3, 0x20), "", gzip_error::data},
        {"bad header CRC", with_byte(member(b, 6, "n", true), 12, 1), "", gzip_error::data},
    };
    for (const sample& s : samples) {
        const std::string path = dir.file("f.gz");
        test_support::write_file(path, s.file);
        const outcome zlib_reads = gzread_file(path);
        EXPECT_EQ(zlib_reads.error == gzip_error::none, s.error == gzip_error::none) << s.what;
        if (s.error == gzip_error::none) {
            EXPECT_TRUE(zlib_reads.content == s.content) << s.what;
        }
        for (inflate_backend backend : backends()) {
            for (size_t piece : {size_t(1) << 16, size_t(1000), size_t(1) << 20}) {
                // Pieces of 1000 go with an input buffer of 64 bytes, so that compressed data
                // straddles many refills. A piece of 1 << 20 exceeds the longest content, 370000
                // bytes, and can take it in one call.
                const outcome got = inflate_file(path, backend, piece, piece == 1000 ? 64 : 1 << 17);
                EXPECT_TRUE(got.content == s.content) << s.what << ", " << name_of(backend) << ", pieces of " << piece
                                                      << ": " << got.content.size() << " bytes";
                EXPECT_EQ(static_cast<int>(got.error), static_cast<int>(s.error))
                    << s.what << ", " << name_of(backend) << ", pieces of " << piece;
            }
        }
    }
}

TEST(GzipInflate, ACutMemberGivesWhatWasDecodedThenTheError) {
    temp_dir dir;
    const std::string a = sample_content(200000, 9);
    const std::string ma = member(a);
    // The cuts lie close together near the header and spread out further on: 10, 12, 14, 17 and so
    // on. `keep` stays below the full size, so some of the member is missing in each round.
    for (size_t keep = 10; keep < ma.size(); keep += 1 + keep / 7) {
        const std::string path = dir.file("cut.gz");
        test_support::write_file(path, ma.substr(0, keep));
        std::vector<outcome> got;
        for (inflate_backend backend : backends()) got.push_back(inflate_file(path, backend));
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(static_cast<int>(got[i].error), static_cast<int>(gzip_error::truncated)) << keep;
            EXPECT_EQ(a.compare(0, got[i].content.size(), got[i].content), 0) << keep;
            // Both backends hand out the same bytes before the cut.
            EXPECT_EQ(got[i].content.size(), got[0].content.size()) << keep << " " << name_of(backends()[i]);
        }
    }
}

TEST(GzipInflate, ADamagedMemberGivesTheSameBytesOnBothBackends) {
    temp_dir dir;
    const std::string a = sample_content(200000, 3);
    const std::string ma = member(a) + member("after");
    const std::string path = dir.file("flip.gz");
    int errors = 0;
    // Starts behind the first header and flips one bit per round, in a fresh copy of the sound
    // file.
    for (size_t at = 10; at < ma.size(); at += 977) {
        test_support::write_file(path, with_byte(ma, at, 0x40));
        const bool zlib_fails = gzread_file(path).error != gzip_error::none;
        std::vector<outcome> got;
        for (inflate_backend backend : backends()) got.push_back(inflate_file(path, backend));
        for (const outcome& o : got) {
            EXPECT_EQ(o.error != gzip_error::none, zlib_fails) << at;
            EXPECT_TRUE(o.content == got[0].content) << at << ": " << o.content.size() << " bytes";
            EXPECT_EQ(static_cast<int>(o.error), static_cast<int>(got[0].error)) << at;
        }
        errors += zlib_fails;
    }
    // If few flips led to errors, the comparisons above would say little about damage.
    EXPECT_GT(errors, 100);
}
