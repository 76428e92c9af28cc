/*
 * Compares reading a gzip file with several threads against reading it as one stream. read_all
 * collects the pieces of the parallel reader in order, and read_serial gives the content and error
 * expected for the same file. The samples mix members made by sized_member with ordinary ones,
 * plain data, cuts and a flipped bit, and the result must not depend on the thread count or the
 * backend. A last test closes a reader that still has most of its input ahead.
 */
#include "common/parallel_inflate.h"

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
using gzip_fixture::sized_member;
using test_support::temp_dir;

std::string random_text(size_t size, uint64_t seed) {
    MT_random rng;
    for (uint64_t i = 0; i < seed; ++i) rng.genrand64_int64();
    std::string s(size, ' ');
    // About a third of the bytes can have any value and the rest come from five characters, so the
    // text shrinks under deflate but not to almost nothing.
    for (char& c : s) c = rng.uniform_index(3) == 0 ? static_cast<char>(rng.uniform_index(256)) : "ACGT\n"[rng.uniform_index(5)];
    return s;
}

struct outcome {
    std::string content;
    gzip_error error = gzip_error::none;
};

outcome read_all(const std::string& path, unsigned threads, inflate_backend backend) {
    outcome o;
    parallel_inflate_t r;
    EXPECT_TRUE(open_parallel_inflate(r, path, threads, 1 << 16, backend));
    const uint8_t* data = nullptr;
    size_t len = 0;
    while (next_inflated_piece(r, data, len)) o.content.append(reinterpret_cast<const char*>(data), len);
    // The error has its final value only after next_inflated_piece has returned false.
    o.error = r.error;
    return o;
}

// The same file read as one stream.
outcome read_serial(const std::string& path) {
    outcome o;
    int fd = ::open(path.c_str(), O_RDONLY);
    gzip_stream_t s;
    open_gzip_stream(s, fd, inflate_backend::zlib);
    std::string buf(1 << 16, '\0');
    size_t got;
    while ((got = read_gzip_stream(s, &buf[0], buf.size())) > 0) o.content.append(buf, 0, got);
    o.error = s.error;
    ::close(fd);
    return o;
}

}  // namespace

TEST(ParallelInflate, AnyFileReadsAsOneStreamWould) {
    temp_dir dir;
    std::vector<std::string> parts;
    std::string members, content;
    for (int i = 0; i < 40; ++i) {
        // Sizes go round through 1000, 10000, 19000, 28000 and 37000, and part 7 is empty instead
        // of 19000 bytes long. The index doubles as the seed, so the parts differ.
        parts.push_back(random_text(i == 7 ? 0 : 1000 + 9000 * (i % 5), i));
        members += sized_member(parts.back());
        content += parts.back();
    }
    const std::string tail = random_text(5000, 99);
    std::string flipped = members;
    flipped[members.size() / 2] ^= 0x08;
    struct sample {
        const char* what;
        std::string file;
    };
    // The header cut keeps the first member and 11 bytes of the second, one more than the fixed
    // part of a gzip header.
    const std::vector<sample> samples = {
        {"sized members", members},
        {"then a member without the size", members + member(tail)},
        {"a plain stream", member(content)},
        {"then bytes that start no member", members + "garbage"},
        {"cut in a member", members.substr(0, members.size() - 1000)},
        {"cut in a header", members.substr(0, sized_member(parts[0]).size() + 11)},
        {"a flipped byte", flipped},
        {"plain data", content},
        {"empty", ""},
    };
    for (const sample& s : samples) {
        const std::string path = dir.file("f.gz");
        test_support::write_file(path, s.file);
        const outcome want = read_serial(path);
        for (inflate_backend backend : backends())
            for (unsigned threads : {1u, 2u, 5u}) {
                const outcome got = read_all(path, threads, backend);
                EXPECT_TRUE(got.content == want.content) << s.what << ", " << threads << " threads";
                EXPECT_EQ(static_cast<int>(got.error), static_cast<int>(want.error)) << s.what << ", " << threads;
            }
    }
    // The serial reader served as the yardstick above, so here it is itself held to the known
    // content, along with the helper's reading.
    test_support::write_file(dir.file("m.gz"), members);
    EXPECT_TRUE(read_serial(dir.file("m.gz")).content == content);
    EXPECT_EQ(test_support::read_gzip(dir.file("m.gz")), content);
}

TEST(ParallelInflate, ReadingStoppedEarlyEndsItsThreads) {
    temp_dir dir;
    std::string members;
    for (int i = 0; i < 64; ++i) members += sized_member(random_text(20000, i));
    test_support::write_file(dir.file("m.gz"), members);
    parallel_inflate_t r;
    ASSERT_TRUE(open_parallel_inflate(r, dir.file("m.gz"), 4));
    const uint8_t* data = nullptr;
    size_t len = 0;
    ASSERT_TRUE(next_inflated_piece(r, data, len));
    // The first piece is the whole content of the first member.
    EXPECT_EQ(len, 20000u);
    // 63 of the 64 members have not been asked for at this point, so closing has to end the
    // threads without the caller taking the remaining pieces.
    close_parallel_inflate(r);
    EXPECT_TRUE(r.threads.empty());
    EXPECT_FALSE(open_parallel_inflate(r, dir.file("missing.gz"), 4));
}
