// Template lengths come from the clock-seeded C library generator; with a
// deviation of 0 every template has the mean length, so these tests are exact.
#include <gtest/gtest.h>

#include "common/mt_random.h"
#include "simulator_test_support.h"

using sim_test::fastq_record;
using sim_test::fields;
using sim_test::parse_fastq;
using sim_test::revcomp;
using test_support::read_file;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// first[k] and second[k] are the two mates of pair k. The raw texts are kept as well, so that two
// runs can be compared byte for byte.
struct pair_run {
    int status;
    std::vector<fastq_record> first, second;
    std::string text1, text2;
};

// numbers holds the two read lengths, the number of pairs, %_mismatch, mean and deviation of the
// template length, and %unmappable; the output prefix is added last. The reads go to two files, so
// standard output must stay empty.
pair_run run_pairs(const temp_dir& dir, const std::string& genome_file, const std::vector<std::string>& numbers) {
    std::vector<std::string> words = {"pair_reads", genome_file};
    words.insert(words.end(), numbers.begin(), numbers.end());
    words.push_back(dir.file("p"));
    auto r = run_kelvora(words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    pair_run p{r.status, {}, {}, read_file(dir.file("p_1.fq")), read_file(dir.file("p_2.fq"))};
    p.first = parse_fastq(p.text1);
    p.second = parse_fastq(p.text2);
    return p;
}

// letters must not exceed the length of alphabet, as it bounds the index drawn. The generator
// starts afresh on each call, so equal arguments give equal text.
std::string random_text(size_t length, const char* alphabet, size_t letters) {
    MT_random rng;
    std::string seq;
    for (size_t k = 0; k < length; ++k) seq += alphabet[rng.uniform_index(letters)];
    return seq;
}

}  // namespace

TEST(PairReads, MatesComeFromBothTemplateEndsAndNamesCarryTheTruth) {
    temp_dir dir;
    const std::string seq = random_text(3000, "ACGTacgt", 8);
    // The genome mixes both cases while the reads come out in upper case, so the expected mates
    // are cut from this copy.
    std::string upper = seq;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    write_file(dir.file("g.fa"), ">chr1\n" + seq + "\n");
    auto run = run_pairs(dir, dir.file("g.fa"), {"50", "30", "200", "0", "200", "0", "0"});
    ASSERT_EQ(run.first.size(), 200u);
    ASSERT_EQ(run.second.size(), 200u);
    int reverse = 0;
    for (size_t k = 0; k < 200; ++k) {
        const fastq_record &m1 = run.first[k], &m2 = run.second[k];
        auto f = fields(m1.name.substr(1), ';');
        ASSERT_EQ(f.size(), 5u) << m1.name;
        const std::string number = std::to_string(k + 1);
        EXPECT_EQ(f[0], number);
        const size_t p = std::stoul(fields(f[1], ':')[1]);
        // The second position is the 1-based start of the last 30 letters of the template: for p =
        // 1 it is 1 + 200 - 30 = 171. It is the same formula on either strand.
        EXPECT_EQ(f[2], std::to_string(p + 200 - 30));
        EXPECT_EQ(f[3], "200");
        const std::string strand = f[4].substr(0, 1);
        EXPECT_EQ(m1.name, "@" + number + ";chr1:" + std::to_string(p) + ";" + f[2] + ";200;" + strand + "/1");
        EXPECT_EQ(m2.name, m1.name.substr(0, m1.name.size() - 1) + "2");
        const std::string templ = upper.substr(p - 1, 200);
        // On strand 0 the first mate is the template's start and the second the reverse complement
        // of its end. On strand 1 the roles swap but the lengths stay with the mates, so the first
        // takes the last 50 letters, from offset 150.
        if (strand == "0") {
            EXPECT_EQ(m1.seq, templ.substr(0, 50));
            EXPECT_EQ(m2.seq, revcomp(templ.substr(170, 30)));
        } else {
            ++reverse;
            EXPECT_EQ(m1.seq, revcomp(templ.substr(150, 50)));
            EXPECT_EQ(m2.seq, templ.substr(0, 30));
        }
        EXPECT_EQ(m1.qual, std::string(50, 'I'));
        EXPECT_EQ(m2.qual, std::string(30, 'I'));
    }
    // Wide bounds around the 100 expected of a fair strand draw.
    EXPECT_GT(reverse, 60);
    EXPECT_LT(reverse, 140);
    // Reproducible once the template length is fixed.
    temp_dir again;
    auto second = run_pairs(again, dir.file("g.fa"), {"50", "30", "200", "0", "200", "0", "0"});
    EXPECT_EQ(second.text1, run.text1);
    EXPECT_EQ(second.text2, run.text2);
}

TEST(PairReads, DrawsPerAttemptOnAGenomeOfOneTemplate) {
    // Template = whole sequence, so placement draws nothing: u0, strand, then one draw per mate letter.
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGGTCAT\n");
    auto run = run_pairs(dir, dir.file("g.fa"), {"8", "8", "30", "0", "8", "0", "0"});
    ASSERT_EQ(run.first.size(), 30u);
    MT_random rng;
    for (size_t k = 0; k < 30; ++k) {
        // u0 is drawn although %unmappable is 0, so leaving it out here would shift the strand and
        // all later pairs.
        rng.uniform_real();
        const int strand = rng.uniform_int(0, 1) == 1 ? 1 : 0;
        // Two mates of 8 letters take 16 draws even at a mismatch rate of 0.
        for (int j = 0; j < 16; ++j) rng.uniform_real();
        EXPECT_EQ(run.first[k].name, "@" + std::to_string(k + 1) + ";s:1;1;8;" + std::to_string(strand) + "/1");
        // Both mates cover the whole template, the second reverse-complemented.
        EXPECT_EQ(run.first[k].seq, strand ? "ATGACCGT" : "ACGGTCAT");
        EXPECT_EQ(run.second[k].seq, revcomp(run.first[k].seq));
    }
}

TEST(PairReads, RandomPairsUseTheRandomNameForm) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\n" + random_text(500, "ACGT", 4) + "\n");
    // With both mates as long as the template, each covers all of it. That is why the second must
    // be the exact reverse complement of the first, even for random letters.
    auto run = run_pairs(dir, dir.file("g.fa"), {"40", "40", "5", "0", "40", "0", "100"});
    ASSERT_EQ(run.first.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const std::string head = "@" + std::to_string(k + 1) + ";*:*;*;40;";
        EXPECT_EQ(run.first[k].name.substr(0, head.size()), head);
        // Skips the one strand digit after head, whose value is left open here.
        EXPECT_EQ(run.first[k].name.substr(head.size() + 1), "/1");
        EXPECT_EQ(run.second[k].name, run.first[k].name.substr(0, head.size() + 1) + "/2");
        EXPECT_EQ(run.second[k].seq, revcomp(run.first[k].seq));
    }
}

TEST(PairReads, MatesWithOtherLettersAreRejectedUnlessSubstituted) {
    temp_dir dir;
    // Templates of 20 with mates of 5: the middle letters are never tested.
    const std::string seq = random_text(400, "ACGTN", 5);
    write_file(dir.file("g.fa"), ">s\n" + seq + "\n");
    auto clean = run_pairs(dir, dir.file("g.fa"), {"5", "5", "100", "0", "20", "0", "0"});
    bool middle_n = false;
    for (size_t k = 0; k < clean.first.size(); ++k) {
        EXPECT_EQ(clean.first[k].seq.find('N'), std::string::npos);
        EXPECT_EQ(clean.second[k].seq.find('N'), std::string::npos);
        const size_t p = std::stoul(fields(fields(clean.first[k].name, ';')[1], ':')[1]);
        // Offsets 5 to 14 of the template lie between the mates, which cover 0 to 4 and 15 to 19.
        // One N found there shows that such templates are accepted.
        middle_n = middle_n || seq.substr(p - 1 + 5, 10).find('N') != std::string::npos;
    }
    EXPECT_TRUE(middle_n);
    // At a mismatch rate of 100 each N in a mate is replaced by a base, so the mates no longer
    // need to avoid N.
    auto substituted = run_pairs(dir, dir.file("g.fa"), {"5", "5", "100", "100", "20", "0", "0"});
    for (const fastq_record& r : substituted.first) EXPECT_EQ(r.seq.find_first_not_of("ACGT"), std::string::npos);
}
