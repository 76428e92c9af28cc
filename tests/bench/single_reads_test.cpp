/*
 * Runs the single_reads command on small genomes written to a temporary folder and checks the
 * FASTQ text it prints. run_single starts the program and parses its output, parse_name takes a
 * read name apart, and expected_read cuts the same place out of the genome for comparison with the
 * read. Two tests instead replay a fresh MT_random beside the program, so they hold only while the
 * program makes the same draws in the same order from the same starting state.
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

// Holds a name such as "42;chr1:1001;3;1": read number, sequence name with a 1-based position,
// substitution count, and strand, where 1 means reverse complement. The count is -1 when the rate
// given was out of range.
struct parsed_single {
    std::string number, seq_name;
    int64_t position = 0;
    int count = 0, strand = 0;
};

// Fits only reads drawn from the genome. A random read is named "3;*:*;*", with three fields
// instead of four and a star that std::stoll rejects with an exception.
parsed_single parse_name(const std::string& name_line) {
    // The first character is the "@" of the FASTQ name line, which would otherwise end up in the
    // read number.
    auto f = fields(name_line.substr(1), ';');
    EXPECT_EQ(f.size(), 4u) << name_line;
    parsed_single p;
    p.number = f[0];
    auto where = fields(f[1], ':');
    p.seq_name = where[0];
    p.position = std::stoll(where[1]);
    p.count = std::stoi(f[2]);
    p.strand = std::stoi(f[3]);
    return p;
}

// The genome letters under a read drawn without errors, as written.
std::string expected_read(const std::map<std::string, std::string>& genome, const parsed_single& p, size_t len) {
    // Positions count from 1, so position 1 becomes offset 0. A sequence name that is not in the
    // genome throws here, and a window running past the end comes back shorter than len and then
    // fails the comparison.
    std::string window = genome.at(p.seq_name).substr(static_cast<size_t>(p.position - 1), len);
    // Genomes may hold lower-case letters while reads are upper case. The cast to unsigned char is
    // needed because toupper is undefined for negative char values.
    for (char& c : window) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return p.strand == 1 ? revcomp(window) : window;
}

// A wrong exit status is recorded as a failure but does not stop the run, so callers that index
// into the records check their number first.
std::vector<fastq_record> run_single(const temp_dir& dir, const std::vector<std::string>& words, int status = 0) {
    auto r = run_kelvora(words);
    EXPECT_EQ(r.status, status) << r.err;
    (void)dir;
    return parse_fastq(r.out);
}

}  // namespace

TEST(SingleReads, ErrorFreeReadsAreGenomeWindowsFromTheNamedPosition) {
    temp_dir dir;
    // The file lists b before a, while the map sorts a first, so a mix-up between file order and
    // name order would show as wrong bases.
    std::map<std::string, std::string> genome = {{"b", ""}, {"a", ""}};
    MT_random letters;
    // Index 8 picks N, about one letter in nine, so many windows of a are unusable and have to be
    // passed over. Sequence b has no N.
    for (int k = 0; k < 400; ++k) genome["a"] += "ACGTacgtN"[letters.uniform_index(9)];
    for (int k = 0; k < 90; ++k) genome["b"] += "acgt"[letters.uniform_index(4)];
    write_file(dir.file("g.fa"), ">b\n" + genome["b"] + "\n>a\n" + genome["a"] + "\n");
    auto records = run_single(dir, {"single_reads", dir.file("g.fa"), "6", "300", "0", "0"});
    ASSERT_EQ(records.size(), 300u);
    int reverse = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        parsed_single p = parse_name(records[k].name);
        EXPECT_EQ(p.number, std::to_string(k + 1));
        EXPECT_EQ(p.count, 0);
        // The whole window of twice the read length held A, C, G and T only.
        std::string window = genome[p.seq_name].substr(static_cast<size_t>(p.position - 1), 12);
        // substr clips at the end of the sequence, so a size of 12 shows that two read lengths fit
        // from the named position, though the read itself uses just the first 6 bases.
        EXPECT_EQ(window.size(), 12u);
        EXPECT_EQ(window.find_first_of("Nn"), std::string::npos) << records[k].name;
        EXPECT_EQ(records[k].seq, expected_read(genome, p, 6)) << records[k].name;
        EXPECT_EQ(records[k].plus, "+");
        EXPECT_EQ(records[k].qual, "IIIIII");
        // The strand is 0 or 1, so the sum counts the reverse reads.
        reverse += p.strand;
    }
    // With even odds about 150 of 300 reads are reversed. The limits lie more than five standard
    // deviations (about 8.7 each) away, and the output is repeatable, so chance does not make this
    // flicker.
    EXPECT_GT(reverse, 100);
    EXPECT_LT(reverse, 200);
    // Same input, same output.
    EXPECT_EQ(run_kelvora({"single_reads", dir.file("g.fa"), "6", "300", "0", "0"}).out,
              run_kelvora({"single_reads", dir.file("g.fa"), "6", "300", "0", "0"}).out);
}

TEST(SingleReads, RandomReadsTakeOneDrawEachAfterTheirChoiceDraw) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGTACGTAC\n");
    auto records = run_single(dir, {"single_reads", dir.file("g.fa"), "4", "3", "0", "100"});
    ASSERT_EQ(records.size(), 3u);
    // The replay starts at the generator's first draw. One draw more or less anywhere in the
    // program would shift the bases of the reads that follow.
    MT_random rng;
    for (size_t k = 0; k < 3; ++k) {
        // This is the draw that chooses between a random and a genome read. Its value is dropped
        // because a share of 100 makes every read random, but it must still be taken.
        rng.uniform_real();
        std::string bases;
        for (int j = 0; j < 4; ++j) bases += "ACGT"[rng.random_base()];
        EXPECT_EQ(records[k].name, "@" + std::to_string(k + 1) + ";*:*;*");
        EXPECT_EQ(records[k].seq, bases);
    }
}

TEST(SingleReads, DrawsPerAttemptOnAGenomeOfOneWindow) {
    // One window fits, so placement draws nothing: u0, R count draws (none below 0), then the strand.
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGTTG\n");
    // The genome has 6 bases, exactly twice the read length of 3, which leaves position 1 as the
    // only start.
    auto records = run_single(dir, {"single_reads", dir.file("g.fa"), "3", "40", "0", "0"});
    ASSERT_EQ(records.size(), 40u);
    MT_random rng;
    for (size_t k = 0; k < records.size(); ++k) {
        rng.uniform_real();
        // One draw per base decides on a substitution. At rate 0 none happens, yet the draws are
        // spent and must be skipped before the strand draw.
        for (int j = 0; j < 3; ++j) rng.uniform_real_closed();
        const int strand = rng.uniform_int(0, 1) == 1 ? 1 : 0;
        EXPECT_EQ(records[k].name, "@" + std::to_string(k + 1) + ";s:1;0;" + std::to_string(strand));
        // A reverse read is the complement of the same first three bases, ACG to CGT. It is not
        // taken from the far end of the six-base window, which would give CAA.
        EXPECT_EQ(records[k].seq, strand ? "CGT" : "ACG");
    }
}

TEST(SingleReads, SubstitutionCountsAndOutOfRangeRates) {
    temp_dir dir;
    std::string seq;
    MT_random letters;
    for (int k = 0; k < 2000; ++k) seq += "ACGT"[letters.random_base()];
    write_file(dir.file("g.fa"), ">s\n" + seq + "\n");
    const std::map<std::string, std::string> genome = {{"s", seq}};
    // Rates above 100 or below 0 are no error: the exit status stays 0, the reads come out
    // unchanged and the name carries -1 as its count.
    for (const char* rate : {"150", "-5"}) {
        for (const fastq_record& r : run_single(dir, {"single_reads", dir.file("g.fa"), "20", "50", rate, "0"})) {
            parsed_single p = parse_name(r.name);
            EXPECT_EQ(p.count, -1) << rate;
            EXPECT_EQ(r.seq, expected_read(genome, p, 20)) << rate;
        }
    }
    int total = 0;
    for (const fastq_record& r : run_single(dir, {"single_reads", dir.file("g.fa"), "20", "200", "10", "0"})) {
        parsed_single p = parse_name(r.name);
        const std::string clean = expected_read(genome, p, 20);
        int differ = 0;
        // expected_read has already applied the strand, so both strings run in the same direction
        // and can be compared base by base.
        for (size_t j = 0; j < clean.size(); ++j) differ += clean[j] != r.seq[j];
        // The count is only an upper limit, since a counted substitution need not leave a visible
        // difference.
        EXPECT_LE(differ, p.count) << r.name;
        total += p.count;
    }
    // 200 reads of 20 bases at 10 percent give about 400 substitutions in total, midway between
    // the two limits.
    EXPECT_GT(total, 250);  // about 2 per read
    EXPECT_LT(total, 550);
}

TEST(SingleReads, ZeroLengthReadsHaveEmptyLines) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGT\n");
    auto r = run_kelvora({"single_reads", dir.file("g.fa"), "0", "2", "0", "0"});
    // The status is asserted before parsing, so a failed run ends the test here.
    ASSERT_EQ(r.status, 0);
    auto records = parse_fastq(r.out);
    ASSERT_EQ(records.size(), 2u);
    for (const fastq_record& rec : records) {
        EXPECT_EQ(rec.seq, "");
        EXPECT_EQ(rec.qual, "");
        // Field 2 of the name is the substitution count, which is 0 rather than -1 because a rate
        // of 0 is in range.
        EXPECT_EQ(fields(rec.name, ';')[2], "0");
    }
}

TEST(SingleReads, IonProfileKeepsWindowsWithoutHomopolymersAndPutsIndelsAfterRuns) {
    temp_dir dir;
    std::string plain, runs;
    // No two neighbouring letters are equal in this sequence, also where the copies of ACGT meet.
    // The other one is made of runs of five.
    for (int k = 0; k < 100; ++k) plain += "ACGT";
    for (int k = 0; k < 40; ++k) runs += "AAAAACCCCCGGGGGTTTTT";
    write_file(dir.file("plain.fa"), ">p\n" + plain + "\n");
    write_file(dir.file("runs.fa"), ">r\n" + runs + "\n");
    const std::map<std::string, std::string> genome = {{"p", plain}, {"r", runs}};
    // Both runs differ only in -i, so a difference in names comes from the draws the ion profile
    // makes.
    auto ion = run_single(dir, {"single_reads", "-i", dir.file("plain.fa"), "30", "100", "0", "0"});
    auto flat = run_single(dir, {"single_reads", dir.file("plain.fa"), "30", "100", "0", "0"});
    ASSERT_EQ(ion.size(), 100u);
    int moved = 0;
    for (size_t k = 0; k < ion.size(); ++k) {
        parsed_single p = parse_name(ion[k].name);
        EXPECT_EQ(ion[k].seq, expected_read(genome, p, 30));
        moved += ion[k].name != flat[k].name;  // the rate draws still advance the generator
    }
    EXPECT_GT(moved, 0);

    int changed = 0;
    for (const fastq_record& r : run_single(dir, {"single_reads", "-i", dir.file("runs.fa"), "50", "300", "0", "0"})) {
        parsed_single p = parse_name(r.name);
        // Insertions and deletions do not alter the read length: the output still has the 50 bases
        // asked for.
        ASSERT_EQ(r.seq.size(), 50u);
        // A reverse read is turned back first, because the first base of the window is the last
        // one of such a read, complemented.
        const std::string forward = p.strand ? revcomp(r.seq) : r.seq;
        EXPECT_EQ(forward[0], runs[static_cast<size_t>(p.position - 1)]);  // the window's first base is kept
        changed += r.seq != expected_read(genome, p, 50);
    }
    // More than a tenth of the 300 reads must differ from their plain window, which shows that the
    // profile acts on runs at all.
    EXPECT_GT(changed, 30);
}
