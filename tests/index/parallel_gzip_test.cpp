#include "index/parallel_gzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/parallel_inflate.h"
#include "support/test_support.h"

namespace {

// Content that deflate both shrinks and cannot shrink: text-like runs, copies
// of earlier stretches (some reaching back across block ends) and random bytes.
std::string mixed_content(size_t size) {
    MT_random rng;
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        size_t kind = rng.uniform_index(3);
        size_t n = 1000 + rng.uniform_index(60000);
        if (kind == 0) {
            for (size_t i = 0; i < n; ++i) s += "ACGT"[rng.uniform_index(4)];
        } else if (kind == 1 && s.size() > 40000) {
            // The copy starts 1 to 30000 bytes before the end, which the 40000 minimum keeps
            // inside s. As s grows by one byte per step, s.size() - from stays above i and the
            // source byte already exists. With a start 10 bytes back, the last 10 bytes repeat
            // over and over.
            size_t from = s.size() - 1 - rng.uniform_index(30000);
            for (size_t i = 0; i < n; ++i) s += s[from + i % (s.size() - from)];
        } else {
            // Also taken for kind 1 while s is still too short to copy from.
            for (size_t i = 0; i < n; ++i) s += static_cast<char>(rng.uniform_index(256));
        }
    }
    // The last stretch usually overshoots, so it is cut to the exact size the callers compare
    // against.
    s.resize(size);
    return s;
}

// Writes `content` in pieces of the given sizes (cycled), each piece handed
// over as a block once the block is full.
bool write_stream(const std::string& path, const std::string& content, unsigned threads,
                  const std::vector<size_t>& pieces = {GZIP_BLOCK}) {
    parallel_gzip_t gz;
    if (!open_parallel_gzip(gz, path, threads)) return false;
    size_t at = 0, used = 0, piece = 0;
    while (at < content.size()) {
        // A piece is cut short by the end of the content or by the room left in the block, and the
        // rest of a cut piece is dropped in favour of the next size. Sizes must be above zero or
        // the loop would not advance.
        size_t take = std::min({pieces[piece++ % pieces.size()], content.size() - at, GZIP_BLOCK - used});
        // The block space is asked for again at each piece, because a submit in the previous round
        // hands the old block over.
        std::memcpy(gzip_block_space(gz) + used, content.data() + at, take);
        used += take;
        at += take;
        if (used == GZIP_BLOCK) {
            submit_gzip_block(gz, used);
            used = 0;
        }
    }
    // Content that is empty or a whole number of blocks arrives here with used at 0, so the close
    // must cope with an empty last block.
    return close_parallel_gzip(gz, used);
}

// The members of a file, each inflated alone; empty when the file is not a
// series of sized members that ends exactly at the end of the file.
std::vector<std::string> inflate_members(const std::string& file) {
    std::vector<std::string> members;
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < SIZED_MEMBER_HEADER) return {};
        const uint32_t len = sized_member_length(reinterpret_cast<const uint8_t*>(file.data() + at));
        if (len == 0 || at + len > file.size()) return {};
        z_stream s{};
        if (inflateInit2(&s, 16 + 15) != Z_OK) return {};
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
        s.avail_in = len;
        std::string content;
        std::vector<char> out(1 << 16);
        int status = Z_OK;
        while (status == Z_OK) {
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = static_cast<uInt>(out.size());
            status = inflate(&s, Z_NO_FLUSH);
            content.append(out.data(), out.size() - s.avail_out);
        }
        const bool whole = status == Z_STREAM_END && s.avail_in == 0;
        inflateEnd(&s);
        if (!whole) return {};
        members.push_back(content);
        at += len;
    }
    return members;
}

}  // namespace

TEST(ParallelGzip, SizedMembersOfTheContentWhateverTheThreads) {
    test_support::temp_dir dir;
    struct sample {
        const char* what;
        size_t size;
        std::vector<size_t> pieces;
    };
    const sample samples[] = {
        {"empty", 0, {GZIP_BLOCK}},
        {"short", 1000, {GZIP_BLOCK}},
        {"one block", GZIP_BLOCK, {GZIP_BLOCK}},
        {"one block and a byte", GZIP_BLOCK + 1, {GZIP_BLOCK}},
        {"many blocks, odd pieces", 9 * GZIP_BLOCK + 12345, {7, 100000, 1, 3 * GZIP_BLOCK}},
    };
    for (const sample& s : samples) {
        const std::string content = mixed_content(s.size);
        std::string first;
        for (unsigned threads : {1u, 2u, 5u}) {
            const std::string path = dir.file("t" + std::to_string(threads) + ".gz");
            ASSERT_TRUE(write_stream(path, content, threads, s.pieces)) << s.what;
            const std::string file = test_support::read_file(path);
            const std::vector<std::string> members = inflate_members(file);
            ASSERT_FALSE(members.empty()) << s.what << ", " << threads << " threads";
            std::string got;
            for (const std::string& m : members) {
                EXPECT_LE(m.size(), GZIP_BLOCK);
                got += m;
            }
            // A full block is handed over at once, so the close adds a member, empty or not.
            EXPECT_EQ(members.size(), s.size / GZIP_BLOCK + 1) << s.what;
            EXPECT_TRUE(got == content) << s.what << ", " << threads << " threads";
            // The blocks and their bytes depend on the content alone.
            if (threads == 1) first = file;
            EXPECT_TRUE(file == first) << s.what << ", " << threads << " threads";
        }
    }
}

TEST(ParallelGzip, GzipReadsItAndTheSizeIsZlibs) {
    test_support::temp_dir dir;
    const std::string content = mixed_content(6 * GZIP_BLOCK + 777);
    ASSERT_TRUE(write_stream(dir.file("x.gz"), content, 4));
    test_support::write_file(dir.file("x"), content);
    EXPECT_EQ(std::system(("gzip -dc " + dir.file("x.gz") + " | cmp -s - " + dir.file("x")).c_str()), 0);
    // Within two percent of zlib deflating the whole content at its default level
    // (this content refers back across block ends more than an index does).
    uLongf whole = compressBound(static_cast<uLong>(content.size()));
    std::vector<Bytef> out(whole);
    ASSERT_EQ(compress2(out.data(), &whole, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    const double size = static_cast<double>(test_support::read_file(dir.file("x.gz")).size());
    EXPECT_LT(size, 1.02 * static_cast<double>(whole));
}

TEST(ParallelGzip, AFullDiskFailsTheClose) {
    const std::string content = mixed_content(5 * GZIP_BLOCK);
    for (unsigned threads : {1u, 3u}) {
        EXPECT_FALSE(write_stream("/dev/full", content, threads)) << threads;
        // Even an empty gzip file has a header and a trailer to write, so the full device is
        // noticed without content.
        EXPECT_FALSE(write_stream("/dev/full", "", threads)) << threads;
    }
    parallel_gzip_t gz;
    EXPECT_FALSE(open_parallel_gzip(gz, "/no/such/folder/x.gz"));
}

// Submits eight blocks and then leaves without a close, so the destructor of gz has to end the
// helpers. Because gz is declared after dir, it is destroyed first.
TEST(ParallelGzip, AnAbandonedStreamStopsItsThreads) {
    test_support::temp_dir dir;
    parallel_gzip_t gz;
    ASSERT_TRUE(open_parallel_gzip(gz, dir.file("x.gz"), 4));
    for (int b = 0; b < 8; ++b) {
        std::memset(gzip_block_space(gz), 'a' + b, GZIP_BLOCK);
        submit_gzip_block(gz, GZIP_BLOCK);
    }
    EXPECT_EQ(gz.helpers.size(), 4u);
}
