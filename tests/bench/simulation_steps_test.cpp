/*
 * Tests the building blocks of the simulators directly: base substitution, window placement and
 * checks, FASTQ records and the byte tables. Window tests load a genome from text, build the start
 * table from it and pass both total length and table to place_window, which fills a window_t for
 * the copying and checking calls. Two generators started alike show how many draws a call makes:
 * if their next raw values agree, both have used the same number.
 */
#include "bench/simulation_steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "common/string_utils.h"
#include "support/test_support.h"

namespace {

// Loads a genome from FASTA text through a temporary file, as the commands do.
sim_genome_t load_text(const std::string& fasta) {
    // The folder lives only as long as this call; what the tests use afterwards is the genome held
    // in memory.
    test_support::temp_dir dir;
    test_support::write_file(dir.file("g.fa"), fasta);
    std::ifstream in;
    EXPECT_EQ(open_genome_file(dir.file("g.fa"), in), 0);
    sim_genome_t genome;
    EXPECT_EQ(load_genome(in, dir.file("g.fa"), genome), 0);
    return genome;
}

}  // namespace

TEST(BaseSubstitution, AlwaysChangesAcgtAndNeverYieldsTOrNForOtherBytes) {
    MT_random rng;
    for (char letter : std::string("ACGTacgt")) {
        std::set<char> seen;
        // Enough draws that missing one of three equally likely letters is practically impossible.
        for (int k = 0; k < 200; ++k) seen.insert(substitute_base(letter, rng));
        std::set<char> others;
        for (char b : std::string("ACGT"))
            if (b != std::toupper(letter)) others.insert(b);
        EXPECT_EQ(seen, others) << letter;
    }
    for (char letter : std::string("NnR.")) {
        std::set<char> seen;
        for (int k = 0; k < 200; ++k) seen.insert(substitute_base(letter, rng));
        // These bytes give the same letters as T does: with code 3, the offsets 1, 2 and 3 lead to
        // A, C and G.
        EXPECT_EQ(seen, (std::set<char>{'A', 'C', 'G'})) << letter;
    }
    // The new letter is the base letter of (code + offset) mod 4, one draw per substitution.
    MT_random a, b;
    const int64_t offset = b.uniform_int(1, 3);
    EXPECT_EQ(substitute_base('T', a), "ACGT"[(3 + offset) % 4]);
    EXPECT_EQ(a.genrand64_int64(), b.genrand64_int64());
}

TEST(WindowPlacement, SingleFittingWindowMakesNoDrawAndIsUpperCased) {
    sim_genome_t genome = load_text(">s\nacgtN\n");
    auto table = build_start_table(genome);
    MT_random rng, fresh;
    window_t w;
    // The window is as long as the whole genome, so 1 is the only possible position.
    ASSERT_TRUE(place_window(5, genome.total, table, rng, w));
    EXPECT_EQ(*w.name, "s");
    EXPECT_EQ(w.position, 1);
    std::string text;
    copy_window(w, 0, 5, text);
    EXPECT_EQ(text, "ACGTN");
    EXPECT_TRUE(window_is_acgt(w, 4));
    EXPECT_FALSE(window_is_acgt(w, 5));
    // The offset is 0-based within the window, and the text is replaced rather than added to.
    copy_window(w, 1, 2, text);
    EXPECT_EQ(text, "CG");
    EXPECT_EQ(rng.genrand64_int64(), fresh.genrand64_int64());
    EXPECT_FALSE(place_window(6, genome.total, table, rng, w));
}

// The 12 letters offer 10 starts for a window of 3. Six lie inside one sequence; the other four
// cross a border and must fail instead of being moved. Sequence a, with 2 letters, can never
// appear.
TEST(WindowPlacement, PositionsAreUniformOverFittingWindowsOfEverySequence) {
    // "e" is empty and shares its start with "z", which comes after it in byte order.
    sim_genome_t genome = load_text(">b\nAAAA\n>e\n>z\nCCCCCC\n>a\nGG\n");
    auto table = build_start_table(genome);
    // The empty sequence has no entry of its own, so a start shared by e and z must lead to z.
    ASSERT_EQ(table.size(), 3u);
    MT_random rng;
    window_t w;
    std::set<std::pair<std::string, int64_t>> placed;
    int failed = 0;
    for (int k = 0; k < 2000; ++k) {
        if (!place_window(3, genome.total, table, rng, w)) {
            ++failed;
            continue;
        }
        placed.emplace(*w.name, w.position);
    }
    const std::set<std::pair<std::string, int64_t>> expected = {{"b", 1}, {"b", 2}, {"z", 1}, {"z", 2},
                                                                {"z", 3}, {"z", 4}};
    EXPECT_EQ(placed, expected);
    EXPECT_GT(failed, 0);  // windows crossing a sequence end fail
}

TEST(WindowChecks, AcgtWindowsAndLongestSequence) {
    sim_genome_t genome = load_text(">a\nACGTNacgta\n>b\nNNNNNNNNNNNN\n");
    auto table = build_start_table(genome);
    // The longest run is the lower-case "acgta" with 5 letters; the N breaks it off from the 4
    // before, and the 12 N of b do not count.
    EXPECT_TRUE(has_acgt_window(table, 5));
    EXPECT_FALSE(has_acgt_window(table, 6));
    EXPECT_TRUE(has_acgt_window(table, 0));
    EXPECT_EQ(longest_sequence(table), 12);
    // Even a window of length 0 needs a sequence to stand in.
    EXPECT_FALSE(has_acgt_window({}, 0));
}

TEST(FastqRecord, QualityFollowsTheRequestedLengthButNeverOutrunsTheRead) {
    std::string out;
    begin_fastq_record(out);
    out += "1;s:1;0;0";
    end_fastq_record(out, "ACGT", quality_text(4));
    begin_fastq_record(out);
    out += "2";
    // The quality text has 4 letters but the read only 2, so it is cut to keep both lines equally
    // long.
    end_fastq_record(out, "AC", quality_text(4));
    begin_fastq_record(out);
    out += "3";
    end_fastq_record(out, "", quality_text(-2));
    EXPECT_EQ(out, "@1;s:1;0;0\nACGT\n+\nIIII\n@2\nAC\n+\nII\n@3\n\n+\n\n");
}

TEST(ByteTables, AgreeWithToupperAndCompleseqOnEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(upper_case(static_cast<char>(c)), static_cast<char>(std::toupper(c))) << c;
    // Odd lengths have a middle letter that swaps with nothing and must still be complemented. The
    // suffixes of 255 and 256 bytes are the ones that contain the base letters.
    for (size_t length : {0u, 1u, 2u, 3u, 255u, 256u}) {
        std::string by_table = all.substr(256 - length), by_helper = by_table;
        reverse_complement(by_table);
        compleseq(by_helper);
        EXPECT_EQ(by_table, by_helper) << length;
    }
}

TEST(WindowChecks, EveryByteValueInALongWindow) {
    // Windows of 40 letters go through the sixteen-at-a-time path and its tail.
    for (int b = 0; b < 256; ++b) {
        // 40 letters make two blocks of sixteen and a tail of 8. The places are both ends of the
        // first block, the start of the second, and two in the tail.
        for (size_t at : {0u, 15u, 16u, 33u, 39u}) {
            std::string seq = "acgtACGTacgtACGTacgtACGTacgtACGTacgtACGT";
            seq[at] = static_cast<char>(b);
            window_t w;
            w.seq = &seq;
            w.position = 1;
            const bool acgt = std::string("ACGTacgt").find(static_cast<char>(b)) != std::string::npos && b != 0;
            EXPECT_EQ(window_is_acgt(w, 40), acgt) << b << " at " << at;
            // The window that ends just before the changed byte must pass, so the check may not
            // read beyond its length. For at = 0 it is an empty window.
            EXPECT_TRUE(window_is_acgt(w, static_cast<int64_t>(at)));
        }
    }
}
