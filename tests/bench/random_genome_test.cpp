/*
 * Checks random_genome by running it and comparing its three outputs, the mutated FASTA, the edit
 * list and the coordinate map, with a model of the mutation rules. mutate_model works on one
 * sequence at a time and takes the generator by reference, so its draws run on from one sequence
 * to the next as the command's do. The sequences must therefore be fed to it in name order, not in
 * file order. The other tests use rates of 0 or 100 percent, where the result can be stated
 * without a model.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "common/mt_random.h"
#include "simulator_test_support.h"

using test_support::banner;
using test_support::read_file;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// A plain transcription of the per-letter rules, to pin down the order of the draws.
struct model_sequence {
    // values[i] is the 1-based position in mutated of input letter i + 1, or 0 if that letter was
    // deleted.
    std::string mutated;
    std::string edits;
    std::vector<uint32_t> values;
    int snps = 0, dels = 0, inss = 0;
};

// p_snp and p_gap are fractions, not the percentages of the command line. Which draws are made
// depends on the branch taken, so adding, dropping or moving one shifts everything after it, in
// later sequences too.
model_sequence mutate_model(const std::string& name, const std::string& seq, double p_snp, double p_gap, double a,
                            MT_random& rng) {
    model_sequence m;
    uint64_t deleting = 0;
    for (size_t i = 1; i <= seq.size(); ++i) {
        // Letters inside a running deletion make no draw at all. The counter is local, so a
        // deletion never reaches into the next sequence.
        if (deleting > 0) {
            --deleting;
            m.values.push_back(0);
            continue;
        }
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(seq[i - 1])));
        // Drawn before the test for N, so an N uses up one draw as well.
        const double u1 = rng.uniform_real();
        const std::string pos = std::to_string(i);
        if (c == 'N') {
            m.mutated += 'N';
        } else if (u1 <= p_snp) {
            // The base is drawn from all four letters and can equal the old one; then the sequence
            // is unchanged and neither an edit nor a count is made.
            const char b = "ACGT"[rng.random_base()];
            m.mutated += b;
            if (b != c) {
                m.edits += name + "\t" + pos + "\tSNP\t" + c + "\t" + b + "\n";
                ++m.snps;
            }
        } else if (rng.uniform_real() > p_gap) {
            m.mutated += c;
        } else {
            // This is (1 - u) to the power -a, cut to a whole number. For a = 1.5 and u = 0.5 it
            // gives 2.83, so 2 letters; for a = 0 it is 1 whatever u is. With a not negative it is
            // at least 1, which len - 1 below relies on.
            const uint64_t len = static_cast<uint64_t>(std::exp(std::log(1.0 - rng.uniform_real()) * (-a)));
            if (rng.uniform_real() <= 0.5) {
                // The deleted letters are taken from seq in their input case, and substr stops at
                // the sequence end while the length column still shows the full len.
                m.edits += name + "\t" + pos + "\tDEL\t" + seq.substr(i - 1, len) + "\t" + std::to_string(len) + "\n";
                ++m.dels;
                m.values.push_back(0);
                deleting = len - 1;
                continue;
            }
            m.mutated += c;
            // The position is saved before the inserted letters are added, because the map points
            // at the kept letter. If that letter lands at 8 and 3 letters follow it, own is 8 and
            // the next input letter maps to 12.
            const uint32_t own = static_cast<uint32_t>(m.mutated.size());
            std::string ins;
            for (uint64_t j = 0; j < len; ++j) ins += "ACGT"[rng.random_base()];
            m.mutated += ins;
            m.edits += name + "\t" + pos + "\tINS\t" + std::to_string(len) + "\t" + ins + "\n";
            ++m.inss;
            m.values.push_back(own);
            continue;
        }
        m.values.push_back(static_cast<uint32_t>(m.mutated.size()));
    }
    return m;
}

struct genome_run {
    test_support::run_result result;
    std::string fasta, edits, map;
};

genome_run run_random_genome(const temp_dir& dir, const std::string& genome_text, const std::string& snp,
                             const std::string& gap, const std::string& a) {
    write_file(dir.file("in.fa"), genome_text);
    genome_run r;
    r.result = run_kelvora({"random_genome", dir.file("in.fa"), snp, gap, a, dir.file("out")});
    r.fasta = read_file(dir.file("out.fa"));
    r.edits = read_file(dir.file("out.edits"));
    r.map = read_file(dir.file("out.fa.map"));
    return r;
}

}  // namespace

TEST(RandomGenome, WithoutMutationsCopiesUpperCaseInLinesOfFiftyInNameOrder) {
    temp_dir dir;
    const std::string s50(50, 'a'), s51 = std::string(50, 'C') + "g";
    // The "Found" lines follow the input file, but the outputs follow byte order, in which chr10
    // comes before chr2. The 51 letters of chr2 need a second line, and the empty sequence e gets
    // a header and no blank line.
    auto r = run_random_genome(dir, ">chr2 description\n" + s51 + "\n>chr10\n" + s50 + "\n>e\n", "0", "0", "1");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(r.result.err, banner() + "Found chr2\nFound chr10\nFound e\nGenome Length: 101\n"
                                       "Number SNPs: 0\nNumber DELs: 0\nNumber INSs: 0\n");
    EXPECT_EQ(r.fasta, ">chr10\n" + std::string(50, 'A') + "\n>chr2\n" + std::string(50, 'C') + "\nG\n>e\n");
    EXPECT_EQ(r.edits, "");
    std::vector<std::string> order;
    auto maps = sim_test::decode_map(r.map, &order);
    EXPECT_EQ(order, (std::vector<std::string>{"chr10", "chr2", "e"}));
    // Two stored pairs per unmutated sequence: 8 + (8 + 5 + 8 + 16) + (8 + 4 + 8 + 16) + (8 + 1 + 8).
    EXPECT_EQ(r.map.size(), 98u);
    for (const auto& entry : maps) {
        for (size_t i = 0; i < entry.second.size(); ++i) ASSERT_EQ(entry.second[i], i + 1) << entry.first;
    }
}

TEST(RandomGenome, DrawsAndTruthFollowTheLetterRules) {
    // Sequences out of name order, with lower case, N and a letter outside ACGTN; long gaps reach sequence ends.
    std::string genome_text;
    std::map<std::string, std::string> input;
    MT_random letters;
    for (const char* name : {"s9", "s10", "a", "s1"}) {
        std::string seq;
        // The R is neither N nor a base: it can be copied, deleted or substituted, and a
        // substitution always changes it.
        for (int k = 0; k < 300; ++k) seq += "ACGTacgtNR"[letters.uniform_index(10)];
        input[name] = seq;
        genome_text += std::string(">") + name + "\n" + seq.substr(0, 120) + "\n" + seq.substr(120) + "\n";
    }
    temp_dir dir;
    auto r = run_random_genome(dir, genome_text, "10", "15", "1.5");
    ASSERT_EQ(r.result.status, 0) << r.result.err;

    MT_random rng;
    std::string edits;
    int snps = 0, dels = 0, inss = 0;
    auto mutated = sim_test::read_fasta(r.fasta);
    auto maps = sim_test::decode_map(r.map, nullptr);
    // input is a std::map, so this loop visits a, s1, s10, s9, the order in which the command
    // draws.
    for (const auto& entry : input) {
        model_sequence m = mutate_model(entry.first, entry.second, 0.10, 0.15, 1.5, rng);
        EXPECT_EQ(mutated[entry.first], m.mutated) << entry.first;
        EXPECT_EQ(maps[entry.first], m.values) << entry.first;
        edits += m.edits;
        snps += m.snps;
        dels += m.dels;
        inss += m.inss;
        // Each kept base stands at its mapped position, substituted or as it was.
        for (size_t i = 0; i < m.values.size(); ++i) {
            if (m.values[i] == 0) continue;
            const char now = m.mutated[m.values[i] - 1];
            const char was = static_cast<char>(std::toupper(static_cast<unsigned char>(entry.second[i])));
            if (now != was) {
                EXPECT_NE(m.edits.find(entry.first + "\t" + std::to_string(i + 1) + "\tSNP\t" + was + "\t" + now),
                          std::string::npos);
            }
        }
    }
    EXPECT_EQ(r.edits, edits);
    EXPECT_NE(r.result.err.find("Number SNPs: " + std::to_string(snps) + "\nNumber DELs: " + std::to_string(dels) +
                                "\nNumber INSs: " + std::to_string(inss) + "\n"),
              std::string::npos);
    // The product is zero if one kind of mutation did not occur, so this shows that all three were
    // put to the test.
    EXPECT_GT(snps * dels * inss, 0);

    // Lines of 50, the last one of a sequence shorter; no empty lines.
    for (const std::string& line : sim_test::fields(r.fasta, '\n')) {
        if (!line.empty() && line[0] != '>') {
            EXPECT_LE(line.size(), 50u);
        }
    }
    EXPECT_EQ(r.fasta.find("\n\n"), std::string::npos);
    EXPECT_EQ(r.fasta.back(), '\n');

    // A deletion running past its sequence end lists fewer letters than its length.
    bool clipped = false;
    for (const std::string& line : sim_test::fields(r.edits, '\n')) {
        auto f = sim_test::fields(line, '\t');
        // The type is tested before std::stoul, since the fifth column of SNP and INS lines holds
        // letters and would make it throw.
        if (f.size() == 5 && f[2] == "DEL" && f[3].size() < std::stoul(f[4])) clipped = true;
    }
    EXPECT_TRUE(clipped);

    // Same input, same output.
    temp_dir again;
    auto r2 = run_random_genome(again, genome_text, "10", "15", "1.5");
    EXPECT_EQ(r2.fasta, r.fasta);
    EXPECT_EQ(r2.edits, r.edits);
    EXPECT_EQ(r2.map, r.map);
}

TEST(RandomGenome, NIsNeverSubstitutedAndGapParameterZeroGivesLengthOne) {
    temp_dir dir;
    // At a substitution rate of 100 no letter other than N gets as far as the gap draw. The length
    // thus stays 29, and the N letters can be looked up at their input indices.
    auto r = run_random_genome(dir, ">s\nNNNNNACGTACGTACGTACGTACGTNnNN\n", "100", "100", "0");
    ASSERT_EQ(r.result.status, 0);
    auto mutated = sim_test::read_fasta(r.fasta)["s"];
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 25u, 26u, 27u, 28u}) EXPECT_EQ(mutated[i], 'N') << i;
    EXPECT_EQ(r.edits.find("DEL"), std::string::npos);
    temp_dir gaps;
    auto g = run_random_genome(gaps, ">s\n" + std::string(400, 'A') + "\n", "0", "100", "0");
    for (const std::string& line : sim_test::fields(g.edits, '\n')) {
        // The text after the last line end is an empty piece without columns.
        if (line.empty()) continue;
        auto f = sim_test::fields(line, '\t');
        // The length is the fifth column of a deletion but the fourth of an insertion.
        EXPECT_EQ(f[2] == "DEL" ? f[4] : f[3], "1") << line;
    }
}
