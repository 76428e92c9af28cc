/*
 * Feeds small FASTA texts to three readers that share their parsing rules but store the genome as
 * a map of sequences, one joined string, or packed bases. Each also fills a map of 1-based start
 * offsets in the joined genome and a total length. The status separates success (0), a duplicate
 * name (2), nothing read (3) and a failing stream; capture pairs it with the messages printed on
 * the way.
 */
#include "common/genome_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

struct genome_read {
    int status;
    std::string err;
};

// f must return the status as an int. Calls must not be nested, because googletest allows one
// capture of stderr at a time.
template <typename F>
genome_read capture(F f) {
    testing::internal::CaptureStderr();
    int status = f();
    return {status, testing::internal::GetCapturedStderr()};
}

}  // namespace

TEST(GenomeReader, TwoSequencesAllThreeForms) {
    // Text before the first header is ignored, a name ends at the first blank, and carriage
    // returns, trailing blanks and empty lines add no bases.
    const std::string fa = "junk before\n>a desc\nACGTA\r\nCGTAC  \n\n>b\nGGGTT\n";
    std::map<std::string, int64_t> offsets;
    int64_t total = -1;

    std::istringstream in1(fa);
    std::map<std::string, std::string> genome;
    auto r = capture([&] { return read_genome(in1, genome, offsets, total); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Found a\nFound b\n");
    EXPECT_EQ(genome["a"], "ACGTACGTAC");
    EXPECT_EQ(genome["b"], "GGGTT");
    // Sequence a has 10 bases, so b starts at 11.
    EXPECT_EQ(offsets, (std::map<std::string, int64_t>{{"a", 1}, {"b", 11}}));
    EXPECT_EQ(total, 15);

    std::istringstream in2(fa);
    std::string text;
    EXPECT_EQ(read_genome_str(in2, text, offsets, total), 0);
    EXPECT_EQ(text, "ACGTACGTACGGGTT");

    std::istringstream in3(fa);
    MT_random rng;
    bit_DNA_t packed;
    EXPECT_EQ(read_genome_str_bit(in3, packed, offsets, total, rng), 0);
    EXPECT_EQ(packed.length(), 15u);
    // Packed bases are indexed from 0, unlike the offsets: index 10 is the first G of b, and A, C,
    // G, T are stored as 0 to 3.
    EXPECT_EQ(packed.base(10), 2);
    EXPECT_EQ(total, 15);
    EXPECT_EQ(offsets.at("b"), 11);
}

TEST(GenomeReader, EmptyNamesZeroLengthAndHeaderOnly) {
    std::istringstream in(">x\n>y\nAC\n> z\nTTTT\n>w\n");
    std::map<std::string, std::string> genome;
    std::map<std::string, int64_t> offsets;
    int64_t total;
    auto r = capture([&] { return read_genome(in, genome, offsets, total); });
    EXPECT_EQ(r.status, 0);
    // The header "> z" has a blank right after the sign, so its name is empty. The warning about x
    // appears once the next header arrives; w, the last one, gets none.
    EXPECT_EQ(r.err, "Found x\nWarning: Zero length chromosome: x\nFound y\nFound \nFound w\n");
    EXPECT_EQ(genome.size(), 3u);
    // x adds no bases, so y starts at 1 as well. w starts at 3, after AC, because the four bases
    // under the empty name are left out of the offsets and the total.
    EXPECT_EQ(offsets, (std::map<std::string, int64_t>{{"w", 3}, {"x", 1}, {"y", 1}}));
    EXPECT_EQ(total, 2);

    std::istringstream headers(">a\n>b\n");
    std::string text;
    r = capture([&] { return read_genome_str(headers, text, offsets, total); });
    // Headers without bases are a failure for the joined string, whereas read_genome below accepts
    // the same text with status 0.
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Warning: Zero length chromosome: a\nDid not read any chromosomes! :(\n");
    std::istringstream headers2(">a\n>b\n");
    std::map<std::string, std::string> g2;
    std::map<std::string, int64_t> o2;
    EXPECT_EQ(capture([&] { return read_genome(headers2, g2, o2, total); }).status, 0);
}

TEST(GenomeReader, NothingReadAndDuplicates) {
    // The three inputs are an empty file, bases without a header, and bases under an empty name.
    for (const char* fa : {"", "ACGT\nACGT\n", "> a\nACGT\n"}) {
        std::istringstream in(fa);
        std::map<std::string, std::string> genome;
        std::map<std::string, int64_t> offsets;
        int64_t total;
        auto r = capture([&] { return read_genome(in, genome, offsets, total); });
        EXPECT_EQ(r.status, 3) << fa;
        EXPECT_NE(r.err.find("Did not read any chromosomes! :(\n"), std::string::npos);
    }
    std::istringstream dup(">a\nAC\n>A\nGG\n>a\nTT\n");
    MT_random rng;
    bit_DNA_t packed;
    std::map<std::string, int64_t> offsets;
    int64_t total;
    auto r = capture([&] { return read_genome_str_bit(dup, packed, offsets, total, rng); });
    EXPECT_EQ(r.status, 2);
    // The packed reader prints no "Found" lines, so the error is the whole message.
    EXPECT_EQ(r.err, "ERROR: duplicate chromosome (a) in file \nPlease ensure that all genome files are unique.\n");
}

TEST(GenomeReader, AStreamThatFailsIsAReadErrorNotAnEmptyGenome) {
    // mkdtemp writes the final name over the X letters, so this must be a writable array.
    char templ[] = "/tmp/kelvora-genome-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::ifstream dir(templ);  // opens, but every read fails
    std::map<std::string, std::string> genome;
    std::map<std::string, int64_t> offsets;
    int64_t total;
    auto r = capture([&] { return read_genome(dir, genome, offsets, total); });
    EXPECT_EQ(r.status, GENOME_READ_ERROR);
    // The reader prints nothing in this case, so the status is the caller's only sign of the
    // error.
    EXPECT_EQ(r.err, "");
    std::ifstream again(templ);
    MT_random rng;
    bit_DNA_t packed;
    EXPECT_EQ(read_genome_str_bit(again, packed, offsets, total, rng), GENOME_READ_ERROR);
    rmdir(templ);
}

TEST(GenomeReader, PackedDrawsOncePerOtherLetter) {
    // Both generators start in the same state, so ref can foretell the draws made while reading.
    MT_random rng, ref;
    std::istringstream in(">a\nANNa\n>b\nnT\n");
    bit_DNA_t packed;
    std::map<std::string, int64_t> offsets;
    int64_t total;
    ASSERT_EQ(read_genome_str_bit(in, packed, offsets, total, rng), 0);
    // The joined letters are A N N a n T. Indexes 1, 2 and 4 take one draw each, in file order,
    // across the border between sequences; the lower-case a takes none.
    uint8_t n1 = ref.random_base(), n2 = ref.random_base(), n3 = ref.random_base();
    EXPECT_EQ(packed.base(1), n1);
    EXPECT_EQ(packed.base(2), n2);
    EXPECT_EQ(packed.base(4), n3);
    EXPECT_EQ(packed.base(5), 3);
    // Equal next values show that exactly three draws were made.
    EXPECT_EQ(rng.genrand64_int64(), ref.genrand64_int64());
}
