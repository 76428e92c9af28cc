/*
 * Runs the gap_reads command on small genomes written to a temporary folder and checks the printed
 * reads against the genome text itself. run_gaps parses the FASTQ output and turns reverse-strand
 * reads back, so the tests can compare with plain substrings of the forward strand. The position
 * in a read name is 1-based and marks the start of the window the read was cut from. Where the
 * draws matter, a test keeps its own generator in step with the command, which works because a
 * default MT_random gives the same stream in both.
 */
#include <gtest/gtest.h>

#include "common/mt_random.h"
#include "simulator_test_support.h"

using sim_test::fastq_record;
using sim_test::fields;
using sim_test::parse_fastq;
using sim_test::revcomp;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// position, count and strand are taken from the read name, which has the form
// @number;sequence:position;count;strand.
struct gap_read {
    fastq_record rec;
    int64_t position;
    int count, strand;
    std::string forward;  // the read as on the forward strand
};

// numbers holds read_len, num_reads, %_mismatch, num_gaps and gap_len, in that order. A non-zero
// status is recorded as a failure but does not stop the parsing.
std::vector<gap_read> run_gaps(const std::string& genome_file, const std::vector<std::string>& numbers) {
    std::vector<std::string> words = {"gap_reads", genome_file};
    words.insert(words.end(), numbers.begin(), numbers.end());
    auto r = run_kelvora(words);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<gap_read> reads;
    for (const fastq_record& rec : parse_fastq(r.out)) {
        auto f = fields(rec.name, ';');
        gap_read g{rec, std::stoll(fields(f[1], ':')[1]), std::stoi(f[2]), std::stoi(f[3]), rec.seq};
        // Strand 1 reads are printed reverse-complemented; undoing that lets a test index forward
        // like the genome.
        if (g.strand == 1) g.forward = revcomp(rec.seq);
        reads.push_back(g);
    }
    return reads;
}

std::string random_genome_text(size_t length) {
    MT_random letters;
    std::string seq;
    for (size_t k = 0; k < length; ++k) seq += "ACGT"[letters.random_base()];
    return seq;
}

}  // namespace

TEST(GapReads, WithoutGapsReadsAreWindows) {
    temp_dir dir;
    const std::string seq = random_genome_text(1000);
    write_file(dir.file("g.fa"), ">s\n" + seq + "\n");
    // gap_len 0, num_gaps 0 (also with the most negative gap_len), and a deletion not shorter than the read
    // make no gap.
    for (const auto& numbers : std::vector<std::vector<std::string>>{{"30", "40", "0", "5", "0"},
                                                                     {"30", "40", "0", "0", "4"},
                                                                     {"30", "40", "0", "0", "-2147483648"},
                                                                     {"30", "40", "0", "3", "30"}}) {
        auto reads = run_gaps(dir.file("g.fa"), numbers);
        ASSERT_EQ(reads.size(), 40u);
        for (size_t k = 0; k < reads.size(); ++k) {
            // The compared length is the digits of k + 1 plus 4 for "@" and ";s:"; for read 10
            // that is 6 characters, "@10;s:".
            EXPECT_EQ(reads[k].rec.name.substr(0, std::to_string(k + 1).size() + 4), "@" + std::to_string(k + 1) + ";s:");
            EXPECT_EQ(reads[k].forward, seq.substr(static_cast<size_t>(reads[k].position - 1), 30));
            EXPECT_EQ(reads[k].count, 0);
        }
    }
}

TEST(GapReads, DeletionsStopWhenTheGapNoLongerFitsAndTheTailIsRefilled) {
    temp_dir dir;
    const std::string seq = random_genome_text(3000);
    write_file(dir.file("g.fa"), ">s\n" + seq + "\n");
    // Deletions of 30 at lengths 100, 70 and 40; the fourth would not fit in 10 letters.
    for (const gap_read& r : run_gaps(dir.file("g.fa"), {"100", "30", "0", "5", "30"})) {
        const size_t p = static_cast<size_t>(r.position - 1);
        // Three deletions of 30 remove 90 letters, so the refill is the 90 letters right after the
        // window of 100.
        const std::string refill = seq.substr(p + 100, 90);  // fewer where the sequence ends first
        ASSERT_EQ(r.forward.size(), 10 + refill.size());
        EXPECT_EQ(r.forward.substr(10), refill) << r.rec.name;
        // The 10 kept letters come from the window in order.
        size_t at = p;
        for (char c : r.forward.substr(0, 10)) {
            // Searching on from the last match checks the order of the letters, not which ones
            // were deleted. A miss gives npos, which fails the bound below.
            at = seq.find(c, at);
            ASSERT_LT(at, p + 100);
            ++at;
        }
    }
}

TEST(GapReads, ReadsCutShortAtTheSequenceEndKeepAValidRecord) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\n" + random_genome_text(60) + "nnnn\n");
    int shorter = 0;
    for (const gap_read& r : run_gaps(dir.file("g.fa"), {"50", "200", "50", "1", "10"})) {
        EXPECT_EQ(r.rec.qual, std::string(r.rec.seq.size(), 'I'));
        // The sequence has 64 letters, so a window at 0-based start p leaves 14 - p behind it.
        // From p = 5 on, that is fewer than the 10 deleted letters and the read stays short.
        shorter += r.rec.seq.size() < 50;
    }
    EXPECT_GT(shorter, 0);
}

TEST(GapReads, InsertionOfReadLengthPlusOneFillsTheReadWithRandomLetters) {
    // One window fits, so placement draws nothing; then the insertion position, 6 letters, 5 substitution draws, strand.
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGTA\n");
    auto reads = run_gaps(dir.file("g.fa"), {"5", "20", "0", "1", "-6"});
    ASSERT_EQ(reads.size(), 20u);
    MT_random rng;
    for (const gap_read& r : reads) {
        // The value is thrown away; the draw only keeps rng at the same place in the stream as the
        // command.
        rng.uniform_real();
        std::string inserted;
        for (int j = 0; j < 6; ++j) inserted += "ACGT"[rng.random_base()];
        for (int j = 0; j < 5; ++j) rng.uniform_real();
        const int strand = rng.uniform_int(0, 1) == 1 ? 1 : 0;
        EXPECT_EQ(r.strand, strand);
        EXPECT_EQ(r.forward, inserted.substr(0, 5));
        EXPECT_EQ(r.position, 1);
    }
}

TEST(GapReads, SubstitutionsAreCountedPerLetter) {
    temp_dir dir;
    const std::string seq = random_genome_text(2000);
    write_file(dir.file("g.fa"), ">s\n" + seq + "\n");
    for (const gap_read& r : run_gaps(dir.file("g.fa"), {"40", "100", "10", "0", "0"})) {
        const std::string clean = seq.substr(static_cast<size_t>(r.position - 1), 40);
        int differ = 0;
        for (size_t j = 0; j < 40; ++j) differ += clean[j] != r.forward[j];
        // The count in the name must cover just the letters that really differ from the genome.
        EXPECT_EQ(differ, r.count) << r.rec.name;
    }
}
