/*
 * Builds indexes with the kelvora program, loads them in process and compares the filled parameter
 * record with an independent reading of the same bytes. parse_raw walks the uncompressed file and
 * notes the offset of fields; load() runs open_index and then load_index with both output streams
 * captured. The good-index tests compare records, buckets, genome, names and header with that
 * reading, with fixed values or with a reference load. The damage tests edit bytes at the noted
 * offsets, compress them again and check status and message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aligner/index_loader.h"
#include "aligner/run_params.h"
#include "index/index_file.h"
#include "kernels/kernel_types.h"
#include "support/test_support.h"

using test_support::read_file;
using test_support::read_gzip;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;
using test_support::write_gzip;

namespace {

// The uncompressed index, field by field, with the offsets that the damage cases edit.
struct raw_index {
    std::string bytes;
    int32_t mode = 0;
    int64_t genome_len = 0;
    std::vector<std::pair<std::string, int64_t>> entries;
    // Runs parallel to entries: entry_start_at[e] is the byte offset of the start position stored
    // for entries[e].
    std::vector<size_t> entry_start_at;
    size_t record_count_at = 0, group_count_at = 0, span_at = 0, bucket_bits_at = 0, groups_at = 0;
    uint64_t record_count = 0;
    int32_t span = 0, gap = 0, bucket_bits = 0;
    struct group {
        uint64_t code;
        std::vector<uint32_t> positions;
        // The positions follow the count directly, so position j of the group lies at count_at + 4
        // + 4 * j.
        size_t code_at, count_at;
    };
    std::vector<group> groups;

    // Reads a value in host byte order and moves `at` past it, so the order of the calls in
    // parse_raw is the file layout. memcpy is needed because names of odd length leave later
    // fields unaligned. The offset is not compared with the size: the bytes must be a complete
    // index.
    template <typename T>
    T get(size_t& at) const {
        T v{};
        std::memcpy(&v, bytes.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    // Overwrites in place and changes neither the length nor the parsed fields, so an edit leaves
    // all other offsets valid.
    template <typename T>
    void put(size_t at, T v) {
        std::memcpy(&bytes[at], &v, sizeof v);
    }
};

// Expects a good index. Layout: three 4-byte header values, mode, genome length, bit count, byte
// count and packed genome, then the named starts, the two counts, span, gap, bucket bits and the
// groups. The fixed part before the genome takes 12 + 4 + 8 + 8 + 8 = 40 bytes, an offset the
// tests below use directly.
raw_index parse_raw(const std::string& bytes) {
    raw_index r;
    r.bytes = bytes;
    size_t at = 12;
    r.mode = r.get<int32_t>(at);
    r.genome_len = r.get<int64_t>(at);
    at += 8;  // bit count
    const uint64_t n = r.get<uint64_t>(at);
    at += n;
    uint64_t s = r.get<uint64_t>(at);
    for (uint64_t e = 0; e < s; ++e) {
        uint64_t len = r.get<uint64_t>(at);
        std::string name = bytes.substr(at, len);
        at += len;
        r.entry_start_at.push_back(at);
        r.entries.emplace_back(name, r.get<int64_t>(at));
    }
    r.record_count_at = at;
    r.record_count = r.get<uint64_t>(at);
    r.group_count_at = at;
    uint64_t g = r.get<uint64_t>(at);
    r.span_at = at;
    r.span = r.get<int32_t>(at);
    r.gap = r.get<int32_t>(at);
    r.bucket_bits_at = at;
    r.bucket_bits = r.get<int32_t>(at);
    r.groups_at = at;
    for (uint64_t i = 0; i < g; ++i) {
        raw_index::group grp;
        grp.code_at = at;
        grp.code = r.get<uint64_t>(at);
        grp.count_at = at;
        uint32_t c = r.get<uint32_t>(at);
        for (uint32_t j = 0; j < c; ++j) grp.positions.push_back(r.get<uint32_t>(at));
        r.groups.push_back(grp);
    }
    // Ending exactly at the last byte shows that the layout was followed; a change of format fails
    // here before the offsets mislead a damage case.
    EXPECT_EQ(at, bytes.size());
    return r;
}

// The record after a load, owning what the driver would free.
struct loaded {
    int status = -1;
    std::string out, err;
    std::unique_ptr<ferro_params_t> p = std::make_unique<ferro_params_t>();
    std::unique_ptr<uint8_t[]> table;
};

// The words serve twice: load_index gets them for the command line in the @PG record, and the
// thread count is picked from them here, since no argument parser runs. Without -p the record
// keeps its default. With another sam_out, `out` does not hold the header.
loaded load(const std::string& path, const std::vector<std::string>& words = {"-1", "r.fq", "-p", "4"},
            FILE* sam_out = stdout) {
    loaded l;
    l.p->sam_out = sam_out;
    l.table.reset(gen_mm_table());
    l.p->mm_table = l.table.get();
    l.p->pen = std::make_unique<pen_tester>();
    // The members are inflated on as many threads as -p gives.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "-p") l.p->num_threads = std::stoi(words[i + 1]);
    index_reader in;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The two steps share the reader, which stays at the place where the header checks ended. The
    // second runs only after the first succeeds, so `status` is that of the first step to fail.
    l.status = open_index(*l.p, in, path);
    if (l.status == 0) l.status = load_index(*l.p, in, words);
    l.err = testing::internal::GetCapturedStderr();
    l.out = testing::internal::GetCapturedStdout();
    return l;
}

// The C++ standard fixes the output of mt19937 for a given seed, and the modulo is plain
// arithmetic, so the genomes are the same with any standard library.
std::string random_dna(std::mt19937& rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "ACGT"[rng() % 4];
    return s;
}

// Three sequences, listed out of name order, with a segment repeated across them.
std::string random_genome_fasta() {
    std::mt19937 rng(12);
    std::string repeat = random_dna(rng, 150);
    std::string s2 = random_dna(rng, 1400) + repeat + random_dna(rng, 1450);
    std::string s10 = repeat + random_dna(rng, 850);
    std::string s1 = random_dna(rng, 900) + repeat + repeat + random_dna(rng, 800);
    return ">s2\n" + s2 + "\n>s10 other words\n" + s10 + "\n>s1\n" + s1 + "\n";
}

// The genome file is overwritten by each call, while the index is named after mode and k: the same
// pair built again in one directory replaces the earlier index. A failed build is reported, but
// the path is still returned.
std::string build_index(const temp_dir& dir, const std::string& fasta, int mode, int k) {
    const std::string g = dir.file("g.fa");
    write_file(g, fasta);
    const std::string out = dir.file("m" + std::to_string(mode) + "k" + std::to_string(k) + ".idx");
    auto r = run_kelvora({"index", "-I", std::to_string(mode), g, std::to_string(k), out});
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
}

// Empty lines inside the text are kept. A final newline adds no empty line, and a last line
// without one still counts.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The records of a code through the bucket table: lower bound of its key in
// the bucket, then the run of equal keys, never past the bucket's end.
std::vector<uint32_t> look_up(const ferro_params_t& p, uint64_t code) {
    std::vector<uint32_t> found;
    uint64_t lo = 0, hi = 0;
    // The high bits of the code choose the bucket and the low bits are the key. With k 14 in mode
    // 0 a code has 28 bits: the shift of 2 leaves 26 for the bucket, and the mask 3 keeps the
    // other two. An empty bucket makes range() return false.
    if (!p.bucket_table.range(static_cast<uint32_t>(code >> p.bucket_shift), lo, hi)) return found;
    const uint32_t key = static_cast<uint32_t>(code & p.key_mask);
    auto first = std::lower_bound(p.index_records.begin() + lo, p.index_records.begin() + hi, key,
                                  [](const twoint3_search& r, uint32_t k) { return r.key < k; });
    for (auto it = first; it != p.index_records.begin() + hi && it->key == key; ++it) found.push_back(it->pos);
    return found;
}

TEST(IndexLoader, EveryModeLoadsRecordsBucketsAndGenome) {
    temp_dir dir;
    const std::string fasta = random_genome_fasta();
    struct mode_case {
        int mode, k, span, shift;
        uint64_t mask;
    };
    // The shift is the code width less the 26 bucket bits, and the mask covers the bits shifted
    // out. Modes 0 and 1 have 2k bits: k 20 gives 40 - 26 = 14. The spaced modes add the gap of 4
    // to the span and count 2(k + 1) bits, with room for the marker: k 14 gives 30 - 26 = 4. With
    // k 12 the 24 bits fit into the bucket number, so shift and mask are 0 and the keys carry
    // nothing.
    const std::vector<mode_case> cases = {
        {0, 14, 14, 2, 3},     {1, 14, 14, 2, 3},     {2, 14, 18, 4, 15},      {3, 14, 18, 4, 15},
        {4, 14, 18, 4, 15},    {0, 20, 20, 14, 16383}, {1, 20, 20, 14, 16383}, {2, 20, 24, 16, 65535},
        {0, 12, 12, 0, 0},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " k " + std::to_string(c.k));
        const std::string path = build_index(dir, fasta, c.mode, c.k);
        const raw_index raw = parse_raw(read_gzip(path));
        loaded l = load(path);
        ASSERT_EQ(l.status, 0) << l.err;
        const ferro_params_t& p = *l.p;
        EXPECT_EQ(p.index_mode, c.mode);
        EXPECT_EQ(p.kmer_span, c.span);
        EXPECT_EQ(p.seed_gap, 4);
        EXPECT_EQ(p.bucket_bits, 26);
        EXPECT_EQ(p.num_buckets, 1 << 26);
        EXPECT_EQ(p.bucket_shift, c.shift);
        EXPECT_EQ(p.key_mask, c.mask);

        // The genome: bases as in the file, the bit count kept, zero bytes after it.
        const int64_t len = 3000 + 1000 + 2000;
        EXPECT_EQ(p.genome_len, len);
        EXPECT_EQ(p.genome.bits, uint64_t(2 * len));
        // Four bases share a byte: 6000 bases take 1500 bytes, and the zero padding comes on top.
        // The rounding up matters for lengths that are not a multiple of four.
        ASSERT_EQ(p.genome.bytes.size(), size_t((len + 3) / 4) + GENOME_PAD_BYTES);
        EXPECT_EQ(0, std::memcmp(p.genome.bytes.data(), raw.bytes.data() + 40, size_t((len + 3) / 4)));
        EXPECT_TRUE(std::all_of(p.genome.bytes.end() - GENOME_PAD_BYTES, p.genome.bytes.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(p.genome.mm_table, p.mm_table);

        // Records in file order, and every code's records found through its bucket.
        ASSERT_EQ(p.index_records.size(), raw.record_count);
        // One running index over all groups: the records have to be the groups' positions laid end
        // to end, with no gap or reordering between groups.
        size_t i = 0;
        std::vector<uint32_t> buckets;
        for (const auto& g : raw.groups) {
            for (uint32_t pos : g.positions) {
                EXPECT_EQ(p.index_records[i].key, uint32_t(g.code & c.mask));
                EXPECT_EQ(p.index_records[i].pos, pos);
                ++i;
            }
            EXPECT_EQ(look_up(p, g.code), g.positions) << "code " << g.code;
            buckets.push_back(static_cast<uint32_t>(g.code >> c.shift));
        }
        // Only the buckets of the codes hold records; the others are empty.
        size_t occupied = 0;
        for (uint64_t w : p.bucket_table.occupied) occupied += static_cast<size_t>(__builtin_popcountll(w));
        // The codes ascend in the file, so equal bucket numbers are neighbours and unique() needs
        // no sort first. back() is then the highest bucket in use, and the one after it must be
        // empty.
        buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
        EXPECT_EQ(occupied, buckets.size());
        uint64_t lo = 0, hi = 0;
        EXPECT_FALSE(p.bucket_table.range(buckets.back() + 1, lo, hi));
        // Codes that are not in the file find nothing.
        std::mt19937_64 rng(5);
        // Random codes are mostly absent at these genome sizes, but some may occur, so each is
        // first looked for in the parsed groups. An absent code may share its bucket with a
        // present one; the key comparison then has to turn it away.
        for (int t = 0; t < 2000; ++t) {
            uint64_t code = rng() & ((uint64_t(1) << (2 * c.k)) - 1);
            if (c.mode >= 2) code |= uint64_t(1) << (2 * c.k);  // the marker bit of spaced codes
            bool present = std::any_of(raw.groups.begin(), raw.groups.end(),
                                       [&](const raw_index::group& g) { return g.code == code; });
            if (!present) {
                EXPECT_TRUE(look_up(p, code).empty()) << code;
            }
        }

        // The dictionary: name order in the maps, start order in the list.
        EXPECT_EQ(p.seq_starts.at("s2"), 1);
        EXPECT_EQ(p.seq_starts.at("s10"), 3001);
        EXPECT_EQ(p.seq_starts.at("s1"), 4001);
        ASSERT_EQ(p.sequences.size(), 3u);
        EXPECT_EQ(p.sequences[0].name, "s2");
        EXPECT_EQ(p.sequences[0].start, 1);
        EXPECT_EQ(p.sequences[0].end, 3000);
        EXPECT_EQ(p.sequences[1].name, "s10");
        EXPECT_EQ(p.sequences[1].end, 4000);
        EXPECT_EQ(p.sequences[2].name, "s1");
        EXPECT_EQ(p.sequences[2].start, 4001);
        EXPECT_EQ(p.sequences[2].end, 6000);

        EXPECT_EQ(l.out,
                  "@HD\tVN:1.4\n@SQ\tSN:s2\tLN:3000\n@SQ\tSN:s10\tLN:1000\n@SQ\tSN:s1\tLN:2000\n"
                  "@PG\tID:kelvora\tPN:kelvora\tCL:kelvora align -1 r.fq -p 4 \tVN:0.5-r117\n");
        // The messages in the middle vary in number with the read lengths listed, so the last
        // three lines are addressed from the end. The check of at least six lines comes first
        // because the indexing below depends on it.
        std::vector<std::string> err = lines_of(l.err);
        ASSERT_GE(err.size(), 6u);
        EXPECT_EQ(err[0], "Loading genome...");
        EXPECT_EQ(err[1], "Record size: 8 bytes");
        EXPECT_EQ(err[2], "k-mer size: " + std::to_string(c.span));
        EXPECT_EQ(err[3].substr(0, std::to_string(c.span).size() + 5), std::to_string(c.span) + "bp - ");
        EXPECT_EQ(err[err.size() - 3], "480bp - 500bp reads: max mismatch = 27");
        EXPECT_EQ(err[err.size() - 2], "Loading index...");
        // The time taken differs from run to run, so just the 26 characters before it and the unit
        // after it are compared.
        EXPECT_EQ(err.back().substr(0, 26), "Total index loading time: ");
        EXPECT_EQ(err.back().substr(err.back().size() - 2), "s.");
    }
}

TEST(IndexLoader, MembersOnSeveralThreadsLoadAsOneStreamOnOne) {
    temp_dir dir;
    std::mt19937 rng(5);
    // Several members: the genome alone fills three.
    const std::string path = build_index(dir, ">a\n" + random_dna(rng, 4000000) + "\n>b\n" + random_dna(rng, 1000) + "\n", 1, 16);
    const std::string stream = dir.file("stream.idx");
    // The same content is written again by the test helper, giving a second file with other
    // compression but equal bytes inside. Its load on one thread is the reference for all six
    // combinations of file and thread count.
    write_gzip(stream, read_gzip(path));
    ASSERT_GT(read_file(path).size(), 3 * GZIP_BLOCK / 4);
    const loaded reference = load(stream, {"-1", "r.fq", "-p", "1"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    for (const std::string& file : {path, stream})
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(file + " on " + threads + " threads");
            const loaded l = load(file, {"-1", "r.fq", "-p", threads});
            ASSERT_EQ(l.status, 0) << l.err;
            // The full headers differ, because the thread count is part of the command line in
            // @PG. Forty characters cover @HD, the whole line of a and the name of b.
            EXPECT_EQ(l.out.substr(0, 40), reference.out.substr(0, 40));
            EXPECT_TRUE(l.p->genome.bytes == reference.p->genome.bytes);
            ASSERT_EQ(l.p->index_records.size(), reference.p->index_records.size());
            // Comparing raw memory also checks the order of the records, which the bucket table
            // depends on.
            EXPECT_EQ(std::memcmp(l.p->index_records.data(), reference.p->index_records.data(),
                                  l.p->index_records.size() * sizeof(twoint3_search)),
                      0);
            EXPECT_TRUE(l.p->bucket_table.first == reference.p->bucket_table.first);
            EXPECT_TRUE(l.p->bucket_table.occupied == reference.p->bucket_table.occupied);
        }
}

TEST(IndexLoader, HeaderOfAnEmptySequenceAndOfTheSpanTooSmall) {
    temp_dir dir;
    // aa_empty shares chrA's start and comes first in name order, so it names the line.
    const std::string fasta = ">chrB desc\n" + std::string(61, 'A') + "CGT\n>aa_empty\n>chrA\n" +
                              std::string(40, 'C') + "GGTTA\n";
    loaded l = load(build_index(dir, fasta, 0, 12), {"-1", "r.fq"});
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.out,
              "@HD\tVN:1.4\n@SQ\tSN:chrB\tLN:64\n@SQ\tSN:aa_empty\tLN:45\n"
              "@PG\tID:kelvora\tPN:kelvora\tCL:kelvora align -1 r.fq \tVN:0.5-r117\n");
    // chrB has 61 + 3 = 64 letters, so both the empty sequence and chrA start at 65. Looking up by
    // name knows both, looking up by start gives the first name in order, and the list has one
    // entry for the shared start, ending at 64 + 45 = 109.
    EXPECT_EQ(l.p->seq_starts.at("chrA"), 65);
    EXPECT_EQ(l.p->seq_names.at(65), "aa_empty");
    ASSERT_EQ(l.p->sequences.size(), 2u);
    EXPECT_EQ(l.p->sequences[1].end, 109);

    // k = 11 passes the header checks and writes the SAM header, then fails.
    loaded small = load(build_index(dir, fasta, 0, 11), {"-1", "r.fq"});
    EXPECT_EQ(small.status, 3);
    // The equal header shows that the span is checked after the header is written. A caller can
    // therefore find a complete header on the output although the load returned 3.
    EXPECT_EQ(small.out, l.out);
    EXPECT_NE(small.err.find("k-mer size: 11\nERROR: k-mer size too small, should be at least: 12\n"),
              std::string::npos)
        << small.err;
    EXPECT_TRUE(small.p->index_records.empty());
}

TEST(IndexLoader, AnOutputThatCannotTakeTheHeaderStopsTheLoad) {
    temp_dir dir;
    const std::string path = build_index(dir, random_genome_fasta(), 1, 14);
    // /dev/full can be opened, but writes to it fail. A header this short first stays in the stdio
    // buffer, so the load sees the error only if it flushes the stream before it goes on to the
    // records.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    loaded l = load(path, {"-1", "r.fq", "-p", "4"}, full);
    std::fclose(full);
    EXPECT_EQ(l.status, 1);
    EXPECT_TRUE(l.p->index_records.empty());
}

TEST(IndexLoader, ReadGroupAndProgramLines) {
    // No index is loaded here: sam_header works from the record and the words alone. Lengths come
    // from the inclusive ends, so 1001 to 1500 gives LN:500.
    ferro_params_t p;
    p.genome_len = 1500;
    p.sequences = {{1, 1000, "one"}, {1001, 1500, "two"}};
    const std::string sq = "@HD\tVN:1.4\n@SQ\tSN:one\tLN:1000\n@SQ\tSN:two\tLN:500\n";
    const std::string pg = "@PG\tID:kelvora\tPN:kelvora\tCL:kelvora align -1 r.fq --rg g1 \tVN:0.5-r117\n";
    const std::vector<std::string> words = {"-1", "r.fq", "--rg", "g1"};
    // Without --rg the other fields make no line.
    p.has_lb = true;
    p.lb = "lib";
    EXPECT_EQ(sam_header(p, words), sq + pg);
    p.has_rg = true;
    p.rg = "g1";
    p.has_pu = true;
    p.pu = "unit";
    // The fields stand in a fixed order, not in the order they were set: the library was filled in
    // first, yet comes after the unit.
    EXPECT_EQ(sam_header(p, words), sq + "@RG\tID:g1\tPU:unit\tLB:lib\n" + pg);
    p.has_pl = p.has_sm = p.has_cn = p.has_ds = true;
    p.pl = "ILLUMINA";
    p.sm = "s";
    p.cn = "c";
    p.ds = "d";
    EXPECT_EQ(sam_header(p, words), sq + "@RG\tID:g1\tPU:unit\tPL:ILLUMINA\tSM:s\tCN:c\tLB:lib\tDS:d\n" + pg);
}

// One damaged form of a good index: the uncompressed bytes edited, then compressed again.
struct damage_case {
    const char* what;
    // A plain function pointer, so the edits in the table are lambdas without captures and take
    // all offsets from the raw_index they are given.
    void (*edit)(raw_index&);
    int status;
    // Searched for as a part of the error output, so a common beginning such as DAMAGED is enough
    // where the rest of the line may differ.
    const char* message;  // a line the error output must hold
};

const char* const DAMAGED = "ERROR: Index file is damaged";
const char* const ENDS_EARLY = "ERROR: Index file ends early or cannot be decompressed";

// Each entry changes one thing in an otherwise good index, so the check meant for it has to catch
// it. A group count one too high makes the loader want a group past the end, hence ENDS_EARLY. A
// code equal to the one before it already counts as out of order. Span 11 returns 3 although the
// codes were made for 14, so that check comes before the groups are read.
const damage_case DAMAGE[] = {
    {"magic", [](raw_index& r) { r.put<int32_t>(0, 315); }, 1, "Hash file is of the wrong format\n"},
    {"version", [](raw_index& r) { r.put<int32_t>(4, 5); }, 1, "Hash file is of the wrong version\n"},
    {"parameter count", [](raw_index& r) { r.put<int32_t>(8, 2); }, 1,
     "Incorrect number of parameters in index: 2\nPlease check that index file is correct or re-build it\n"},
    {"mode 5", [](raw_index& r) { r.put<int32_t>(12, 5); }, 1, DAMAGED},
    {"mode -1", [](raw_index& r) { r.put<int32_t>(12, -1); }, 1, DAMAGED},
    {"genome length", [](raw_index& r) { r.put<int64_t>(16, r.genome_len + 1); }, 1, DAMAGED},
    {"start past the genome", [](raw_index& r) { r.put<int64_t>(r.entry_start_at[0], r.genome_len + 2); }, 1,
     DAMAGED},
    {"no sequence at 1",
     [](raw_index& r) {
         // The entry is searched for by its start, so the case does not depend on the order in
         // which the file lists the names.
         for (size_t e = 0; e < r.entries.size(); ++e)
             if (r.entries[e].second == 1) r.put<int64_t>(r.entry_start_at[e], 2);
     },
     1, "no sequence starts at position 1"},
    {"record count high", [](raw_index& r) { r.put<uint64_t>(r.record_count_at, r.record_count + 1); }, 1, DAMAGED},
    {"record count low", [](raw_index& r) { r.put<uint64_t>(r.record_count_at, r.record_count - 1); }, 1, DAMAGED},
    {"group count high", [](raw_index& r) { r.put<uint64_t>(r.group_count_at, r.groups.size() + 1); }, 1,
     ENDS_EARLY},
    {"group count low", [](raw_index& r) { r.put<uint64_t>(r.group_count_at, r.groups.size() - 1); }, 1, DAMAGED},
    {"bucket bits 31", [](raw_index& r) { r.put<int32_t>(r.bucket_bits_at, 31); }, 1, DAMAGED},
    {"bucket bits 0", [](raw_index& r) { r.put<int32_t>(r.bucket_bits_at, 0); }, 1, DAMAGED},
    {"span 40", [](raw_index& r) { r.put<int32_t>(r.span_at, 40); }, 1, DAMAGED},
    {"position 0", [](raw_index& r) { r.put<uint32_t>(r.groups[3].count_at + 4, 0); }, 1, DAMAGED},
    {"position past the genome",
     [](raw_index& r) {
         const auto& g = r.groups.back();
         // The count itself takes four bytes, so the last of n positions lies at count_at + 4 + 4
         // * (n - 1), which is count_at + 4 * n. The value is the first position behind the
         // genome.
         r.put<uint32_t>(g.count_at + 4 * g.positions.size(), static_cast<uint32_t>(r.genome_len + 1));
     },
     1, DAMAGED},
    {"codes out of order", [](raw_index& r) { r.put<uint64_t>(r.groups[2].code_at, r.groups[1].code); }, 1, DAMAGED},
    {"code too wide", [](raw_index& r) { r.put<uint64_t>(r.groups.back().code_at, uint64_t(1) << 40); }, 1, DAMAGED},
    {"group count 0", [](raw_index& r) { r.put<uint32_t>(r.groups[0].count_at, 0); }, 1, DAMAGED},
    {"group count huge", [](raw_index& r) { r.put<uint32_t>(r.groups[0].count_at, 0xFFFFFFFFu); }, 1, DAMAGED},
    {"data after the last group", [](raw_index& r) { r.bytes += 'x'; }, 1, "data after the last k-mer group"},
    {"span 11", [](raw_index& r) { r.put<int32_t>(r.span_at, 11); }, 3,
     "ERROR: k-mer size too small, should be at least: 12\n"},
};

// The index is built and parsed once, as the program run is the same for each test. The shared
// copy must stay unchanged: tests edit a copy of raw_ or cut a new string from its bytes.
class DamagedIndex : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new temp_dir;
        good_ = build_index(*dir_, random_genome_fasta(), 1, 14);
        raw_ = new raw_index(parse_raw(read_gzip(good_)));
    }
    static void TearDownTestSuite() {
        delete raw_;
        delete dir_;
    }
    // Compressing the edited bytes again gives a valid stream with a matching check sum, so the
    // load gets past decompression and meets the damage in the content. Each call overwrites the
    // same file.
    static loaded load_raw(const std::string& bytes) {
        const std::string path = dir_->file("damaged.idx");
        write_gzip(path, bytes);
        return load(path);
    }
    static temp_dir* dir_;
    static std::string good_;
    static raw_index* raw_;
};
temp_dir* DamagedIndex::dir_ = nullptr;
std::string DamagedIndex::good_;
raw_index* DamagedIndex::raw_ = nullptr;

TEST_F(DamagedIndex, EachDamageHasItsMessageAndStatus) {
    for (const damage_case& c : DAMAGE) {
        raw_index r = *raw_;
        c.edit(r);
        loaded l = load_raw(r.bytes);
        EXPECT_EQ(l.status, c.status) << c.what << "\n" << l.err;
        EXPECT_NE(l.err.find(c.message), std::string::npos) << c.what << "\n" << l.err;
    }
}

TEST_F(DamagedIndex, WrongFilesAreRefusedAtTheHeader) {
    loaded missing = load(dir_->file("no_such.idx"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Could not open hash file: " + dir_->file("no_such.idx") + "\n");

    const std::string plain = dir_->file("plain.idx");
    // Text that was never compressed still gets as far as the first header value and fails there,
    // while the empty file below has no value to read and counts as ending early.
    write_file(plain, "this is not an index at all\n");
    loaded text = load(plain);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "Hash file is of the wrong format\n");

    write_file(plain, "");
    loaded empty = load(plain);
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find(ENDS_EARLY), std::string::npos) << empty.err;
    EXPECT_EQ(empty.out, "");
}

TEST_F(DamagedIndex, EveryTruncationOfTheContentIsRefused) {
    const size_t size = raw_->bytes.size();
    std::vector<size_t> cuts;
    // Each byte up to 64 past the start of the groups is tried as an end, which covers cuts inside
    // every fixed field, the names and the first groups. Cut 0 is a valid stream without content.
    // Further on the groups repeat, so steps of 37 are enough; being odd, they fall on changing
    // places within the fields.
    for (size_t at = 0; at < raw_->groups_at + 64; ++at) cuts.push_back(at);
    for (size_t at = raw_->groups_at + 64; at < size; at += 37) cuts.push_back(at);
    cuts.push_back(size - 1);
    for (size_t at : cuts) {
        // The 1500 genome bytes lie at 40 to 1539 and are read as one block. Multiples of 97 leave
        // 15 cuts there in place of 1500 loads.
        if (at >= 40 && at < 40 + size_t((raw_->genome_len + 3) / 4) && at % 97 != 0) continue;  // genome bytes: a sample
        loaded l = load_raw(raw_->bytes.substr(0, at));
        EXPECT_EQ(l.status, 1) << "cut at " << at;
        EXPECT_NE(l.err.find(ENDS_EARLY), std::string::npos) << "cut at " << at << "\n" << l.err;
    }
}

TEST_F(DamagedIndex, CutOrFlippedCompressedBytesNeverLoadSomethingElse) {
    const std::string gz = read_file(good_);
    const loaded reference = load(good_);
    ASSERT_EQ(reference.status, 0);
    const std::string path = dir_->file("cut.idx");
    // The last bytes hold the check sum and the length: a stream cut there is complete in content.
    for (size_t keep : {gz.size() - 1, gz.size() - 4, gz.size() - 8, gz.size() / 2, size_t(20)}) {
        write_file(path, gz.substr(0, keep));
        loaded l = load(path);
        EXPECT_EQ(l.status, 1) << "kept " << keep << "\n" << l.err;
    }
    int flips = 0, refused = 0;
    // Starts behind the ten fixed bytes of the gzip header and spreads about 150 flips over the
    // rest. The step is at least 1, as a file under 150 bytes would otherwise never advance.
    for (size_t at = 10; at < gz.size(); at += std::max<size_t>(1, gz.size() / 150)) {
        ++flips;
        // A new copy for each flip, so one bit at a time is wrong and a result belongs to that bit
        // alone.
        std::string flipped = gz;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        write_file(path, flipped);
        loaded l = load(path);
        if (l.status == 0) {
            // Only a bit that the stream ignores may flip without notice.
            EXPECT_EQ(l.p->genome.bytes, reference.p->genome.bytes) << at;
            EXPECT_EQ(l.p->index_records.size(), reference.p->index_records.size()) << at;
        } else {
            ++refused;
            EXPECT_EQ(l.status, 1) << "flip at " << at << "\n" << l.err;
        }
    }
    // Guards the branch above: if flips mostly loaded without an error, the equal-content checks
    // could pass while the check sum was not looked at.
    EXPECT_GT(refused, flips * 9 / 10);
}

}  // namespace
