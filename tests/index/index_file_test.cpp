/*
 * Checks the index format from both ends: the library's writer produces an index, its staged
 * reader loads it back, and the tests compare the fields. Three tests share one small sample:
 * write_sample returns its unpacked bytes, which are cut or patched, compressed again and passed
 * to load_index. Those edits use fixed byte offsets, so a change to the sample or the layout means
 * recomputing them. The other tests cover code ranges, a large index written with one and three
 * threads, and a full disk.
 */
#include "index/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct loaded_index {
    index_header_t header;
    bit_DNA_t genome;
    std::vector<std::pair<std::string, int64_t>> dictionary;
    index_params_t params;
    std::vector<std::pair<uint64_t, std::vector<uint32_t>>> groups;
    bool at_end = false;
};

// Runs the stages in stream order, since the later ones need the header or parameters already
// read. The first result other than ok skips the rest and is returned. A failed open also comes
// back as truncated.
index_check load_index(const std::string& path, loaded_index& out) {
    index_reader in;
    if (open_index_reader(in, path) != index_open_status::ok) return index_check::truncated;
    index_check r = read_index_preamble(in, out.header);
    if (r == index_check::ok) r = read_index_genome(in, out.header, out.genome);
    if (r == index_check::ok) r = read_index_dictionary(in, out.header, out.dictionary);
    if (r == index_check::ok) r = read_index_params(in, out.header, out.params);
    if (r == index_check::ok) {
        index_group_cursor cursor = start_index_groups(out.header, out.params);
        bool more = true;
        uint64_t code;
        std::vector<uint32_t> positions;
        while (r == index_check::ok) {
            // An ok result with more set to false marks the end of the groups, so that call adds
            // no entry.
            r = read_index_group(in, cursor, more, code, positions);
            if (r != index_check::ok || !more) break;
            out.groups.emplace_back(code, positions);
        }
        out.at_end = index_at_end(in);
    }
    close_index_reader(in);
    return r;
}

// A small index written by the library: two sequences, three groups in mode 1.
std::string write_sample(const std::string& path) {
    MT_random rng;
    bit_DNA_t genome("ACGTACGTAAC", rng, nullptr);
    // The map orders by name, so a is written before b although b starts earlier in the genome.
    std::map<std::string, int64_t> starts = {{"a", 9}, {"b", 1}};
    // Records are ordered by code, then position. The two with code 7 form one group, so four
    // records give three groups.
    std::vector<twoint3_hash> sorted = {{5, 2}, {7, 1}, {7, 3}, {12, 1}};
    index_writer out;
    EXPECT_TRUE(open_index_writer(out, path));
    write_index_genome(out, 1, 11, genome, starts);
    write_index_records(out, sorted, count_groups(sorted), 10, 4, 26);
    EXPECT_TRUE(close_index_writer(out));
    std::string raw;
    // gzread undoes the compression, so offsets into the returned string follow the index layout,
    // not the file on disk.
    gzFile f = gzopen(path.c_str(), "rb");
    char buf[4096];
    int got;
    while ((got = gzread(f, buf, sizeof buf)) > 0) raw.append(buf, static_cast<size_t>(got));
    gzclose(f);
    return raw;
}

// Overwrites sizeof(T) bytes in the machine's byte order. Callers spell out T because it sets the
// field width, and the bytes must lie within raw. memcpy permits unaligned offsets, such as the
// 8-byte start at 60.
template <typename T>
void patch(std::string& raw, size_t at, T value) {
    std::memcpy(&raw[at], &value, sizeof value);
}

}  // namespace

TEST(IndexFile, WriterAndReaderAgree) {
    test_support::temp_dir dir;
    std::string raw = write_sample(dir.file("x.tarv"));
    EXPECT_EQ(raw.size(), 40u + 3 + 8 + (8 + 1 + 8) * 2 + 8 + 8 + 12 + 3 * 12 + 4 * 4);
    loaded_index idx;
    ASSERT_EQ(load_index(dir.file("x.tarv"), idx), index_check::ok);
    EXPECT_EQ(idx.header.index_mode, 1);
    EXPECT_EQ(idx.header.genome_len, 11);
    EXPECT_EQ(idx.genome.bits, 22u);
    // Two bits per letter, first letter lowest: ACGT gives 0 + 4 + 32 + 192 = 0xE4. The final AAC
    // puts C's 1 at bit 4, giving 0x10, and leaves the top two bits unused.
    EXPECT_EQ(idx.genome.bytes, (std::vector<uint8_t>{0xE4, 0xE4, 0x10}));
    EXPECT_EQ(idx.dictionary, (std::vector<std::pair<std::string, int64_t>>{{"a", 9}, {"b", 1}}));
    EXPECT_EQ(idx.params.record_count, 4u);
    EXPECT_EQ(idx.params.group_count, 3u);
    EXPECT_EQ(idx.params.kmer_span, 10);
    EXPECT_EQ(idx.params.seed_gap, 4);
    EXPECT_EQ(idx.params.bucket_bits, 26);
    using group = std::pair<uint64_t, std::vector<uint32_t>>;
    EXPECT_EQ(idx.groups, (std::vector<group>{{5, {2}}, {7, {1, 3}}, {12, {1}}}));
    EXPECT_TRUE(idx.at_end);
}

TEST(IndexFile, EveryTruncationIsRejected) {
    test_support::temp_dir dir;
    std::string raw = write_sample(dir.file("x.tarv"));
    // Cuts fall inside fields as well as between them. Each is compressed as a complete gzip file,
    // so what ends early is the index content, not the compression.
    for (size_t len = 0; len < raw.size(); ++len) {
        test_support::write_gzip(dir.file("cut"), raw.substr(0, len));
        loaded_index idx;
        ASSERT_EQ(load_index(dir.file("cut"), idx), index_check::truncated) << len;
    }
    // Not gzip at all: read as plain data, which fails the magic number.
    test_support::write_file(dir.file("plain"), "hello world, not an index");
    loaded_index idx;
    EXPECT_EQ(load_index(dir.file("plain"), idx), index_check::wrong_format);
}

TEST(IndexFile, DamagedValuesAreRejected) {
    test_support::temp_dir dir;
    const std::string raw = write_sample(dir.file("x.tarv"));
    const size_t params = 40 + 3 + 8 + 34;  // record count
    // A group holds its code at +0, its count at +8 and its positions from +12. Codes 5, 7 and 12
    // therefore begin at +0, +16 and +36, and +32 is the second position of code 7.
    const size_t groups = params + 28;
    struct mutation {
        const char* what;
        std::function<void(std::string&)> apply;
        index_check expect;
    };
    // Several values sit just past a limit: 23 bits where 11 letters take 22, or five groups for
    // four records. Repeating the previous code or position is damage too, so both must strictly
    // rise. 0x50 keeps the last genome letter but sets bit 6, which no letter uses.
    const mutation cases[] = {
        {"magic", [](std::string& r) { patch<int32_t>(r, 0, 315); }, index_check::wrong_format},
        {"version", [](std::string& r) { patch<int32_t>(r, 4, 5); }, index_check::wrong_version},
        {"parameter count", [](std::string& r) { patch<int32_t>(r, 8, 2); }, index_check::wrong_param_count},
        {"mode", [](std::string& r) { patch<int32_t>(r, 12, 5); }, index_check::damaged},
        {"bit count", [](std::string& r) { patch<uint64_t>(r, 24, 23); }, index_check::damaged},
        {"unused bits", [](std::string& r) { r[42] = static_cast<char>(0x50); }, index_check::damaged},
        {"start", [](std::string& r) { patch<int64_t>(r, 40 + 3 + 8 + 9, 13); }, index_check::damaged},
        {"groups over records", [&](std::string& r) { patch<uint64_t>(r, params + 8, 5); }, index_check::damaged},
        {"record sum", [&](std::string& r) { patch<uint64_t>(r, params, 5); }, index_check::damaged},
        {"span", [&](std::string& r) { patch<int32_t>(r, params + 16, 33); }, index_check::damaged},
        // Span 30 with 26 bucket bits leaves 34 key bits: keys no longer tell codes apart.
        {"key wider than 32 bits", [&](std::string& r) { patch<int32_t>(r, params + 16, 30); }, index_check::damaged},
        {"bucket bits",
         [&](std::string& r) {
             // A span of 24 gives 48-bit codes. With 26 bucket bits 22 key bits would remain; with
             // 14 there are 34, too many for a 32-bit key.
             patch<int32_t>(r, params + 16, 24);
             patch<int32_t>(r, params + 24, 14);
         },
         index_check::damaged},
        {"code order", [&](std::string& r) { patch<uint64_t>(r, groups + 16, 5); }, index_check::damaged},
        {"code too wide", [&](std::string& r) { patch<uint64_t>(r, groups + 36, uint64_t(1) << 20); },
         index_check::damaged},
        {"empty group", [&](std::string& r) { patch<uint32_t>(r, groups + 8, 0); }, index_check::damaged},
        {"position order", [&](std::string& r) { patch<uint32_t>(r, groups + 32, 1); }, index_check::damaged},
        {"position past genome", [&](std::string& r) { patch<uint32_t>(r, groups + 12, 12); }, index_check::damaged},
    };
    for (const mutation& m : cases) {
        std::string bad = raw;
        m.apply(bad);
        test_support::write_gzip(dir.file("bad"), bad);
        loaded_index idx;
        EXPECT_EQ(load_index(dir.file("bad"), idx), m.expect) << m.what;
    }
    test_support::write_gzip(dir.file("long"), raw + "x");
    loaded_index idx;
    EXPECT_EQ(load_index(dir.file("long"), idx), index_check::ok);
    EXPECT_FALSE(idx.at_end);
}

// In modes 2 to 4 the span includes the gap, so span 14 with gap 4 keeps 10 letters, or 20 bits,
// and spaced codes add a marker at bit 20. Mode 2 thus accepts 2^20 and refuses 2^20 - 1, while
// mode 3 takes both kinds but not 3 << 20, where bit 21 is also set. Span 32 uses all 64 bits, so
// any code fits.
TEST(IndexFile, CodesThatFitTheMode) {
    struct fit {
        uint64_t code;
        int mode, span;
        bool fits;
    };
    const fit cases[] = {
        {(uint64_t(1) << 20) - 1, 0, 10, true}, {uint64_t(1) << 20, 1, 10, false},
        {~uint64_t(0), 0, 32, true},            {uint64_t(1) << 20, 2, 14, true},
        {(uint64_t(1) << 20) - 1, 2, 14, false}, {(uint64_t(1) << 20) - 1, 3, 14, true},
        {uint64_t(3) << 20, 3, 14, false},       {uint64_t(1) << 21, 4, 14, false},
    };
    for (const fit& f : cases) EXPECT_EQ(code_fits_index(f.code, f.mode, f.span, 4), f.fits) << f.code << " " << f.mode;
}

TEST(IndexFile, ALargeIndexReadsBackTheSameWithAnyThreads) {
    // A packed genome and groups larger than a block, so that values and the
    // genome's bytes are cut across blocks.
    test_support::temp_dir dir;
    MT_random rng;
    std::string text(2500001, 'A');
    for (char& c : text) c = "ACGT"[rng.uniform_index(4)];
    bit_DNA_t genome(text, rng, nullptr);
    std::map<std::string, int64_t> starts = {{"chrA", 1}, {"chrB", 1000000}};
    std::vector<twoint3_hash> sorted;
    // Codes and the positions within a code rise by at least 1, the strict order the reader
    // demands. Even 400 steps of 50 end at position 20000, well inside the genome.
    for (uint64_t code = 0; sorted.size() < 400000; code += 1 + rng.uniform_index(1000)) {
        uint32_t pos = 0;
        for (size_t n = 1 + rng.uniform_index(rng.uniform_index(8) == 0 ? 400 : 3); n > 0; --n)
            sorted.push_back({code, pos += 1 + static_cast<uint32_t>(rng.uniform_index(50))});
    }
    std::string first;
    // One thread has to come first: its compressed file is the reference the other must match byte
    // for byte.
    for (unsigned threads : {1u, 3u}) {
        const std::string path = dir.file("x" + std::to_string(threads) + ".tarv");
        index_writer out;
        ASSERT_TRUE(open_index_writer(out, path, threads));
        write_index_genome(out, 0, static_cast<int64_t>(text.size()), genome, starts);
        write_index_records(out, sorted, count_groups(sorted), 20, 4, 26);
        ASSERT_TRUE(close_index_writer(out));
        loaded_index idx;
        ASSERT_EQ(load_index(path, idx), index_check::ok);
        EXPECT_TRUE(idx.genome.bytes == genome.bytes);
        EXPECT_EQ(idx.dictionary, (std::vector<std::pair<std::string, int64_t>>(starts.begin(), starts.end())));
        std::vector<twoint3_hash> read_back;
        for (const auto& g : idx.groups)
            for (uint32_t pos : g.second) read_back.push_back({g.first, pos});
        EXPECT_TRUE(read_back == sorted);
        EXPECT_TRUE(idx.at_end);
        const std::string file = test_support::read_file(path);
        if (threads == 1) first = file;
        EXPECT_TRUE(file == first);
    }
}

// On Linux /dev/full opens normally but fails writes for lack of space. Eight bytes may still sit
// in a buffer after put_u64, so the close has to report the loss.
TEST(IndexFile, AFullDiskFailsTheClose) {
    index_writer out;
    ASSERT_TRUE(open_index_writer(out, "/dev/full"));
    put_u64(out, 1);
    EXPECT_FALSE(close_index_writer(out));
}
