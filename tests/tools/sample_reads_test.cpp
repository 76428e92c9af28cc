/*
 * Runs the sample_reads command through run_kelvora and checks its exit status, its error text and
 * the files it writes. Small helpers build input records and the form they must have in the
 * output, so a test names the record numbers it expects and joins their written text. Inputs and
 * outputs live in a temp_dir made by the test itself. Several expected picks are fixed numbers, so
 * the tests depend on the command making the same choice again for the same sample size and number
 * of reads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using namespace test_support;

namespace {

// Builds one four-line FASTQ record; the caller passes the header without its '@' and keeps seq
// and qual equal in length unless a malformed record is wanted.
std::string fq(const std::string& header, const std::string& seq, const std::string& qual) {
    return "@" + header + "\n" + seq + "\n+\n" + qual + "\n";
}

// Read i (from 1) has a header with a comment and a sequence that tells it apart.
std::string read_text(int i, const std::string& mate = "") {
    // Read 1 gets AACGT, read 6 gets seven A's and read 7 wraps to ACGT. The sequences repeat
    // every seven reads, so the number in the header is what makes a record unique.
    std::string seq = std::string(static_cast<size_t>(i % 7 + 1), 'A') + "CGT";
    return fq("r" + std::to_string(i) + mate + " comment", seq, std::string(seq.size(), 'I'));
}

// The output form of read_text(i, mate): the name and mate suffix stay, the " comment" part of the
// header is gone. The sequence formula has to stay the same as in read_text, or the expected text
// no longer matches the input.
std::string written(int i, const std::string& mate = "") {
    std::string seq = std::string(static_cast<size_t>(i % 7 + 1), 'A') + "CGT";
    return fq("r" + std::to_string(i) + mate, seq, std::string(seq.size(), 'I'));
}

// Joins reads 1 to count, so a record's number is also its position in the file.
std::string reads_file(int count, const std::string& mate = "") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += read_text(i, mate);
    return text;
}

// Compared character for character after the banner, including the blank line at the end.
const std::string USAGE =
    "Usage: kelvora sample_reads <num_reads> <output_prefix> <first_pair> [<second_pair>]\n"
    "    num_reads      -- Number of reads to extract\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ/A file\n"
    "    second_pair    -- Second pair of FASTQ/A file [optional]\n"
    "Uniformly randomly extract reads from a FASTQ file\n"
    "\n";

}  // namespace

// Each sample size is run on the same reads as plain text and as gzip; both must give the same
// records in input order.
TEST(SampleReads, ChoosesTheReproducibleRecordsInFileOrderPlainAndGzip) {
    temp_dir dir;
    struct row {
        int k, total;
        std::vector<int> chosen;
    };
    // The chosen positions are pinned results: 2 of 5 gives reads 1 and 4, 3 of 10 gives 1, 4 and
    // 7. Other tests here reuse these two picks, so a change in how the command draws its sample
    // means updating them together.
    const std::vector<row> rows = {{2, 5, {1, 4}}, {1, 2, {2}}, {3, 10, {1, 4, 7}}};
    for (const row& r : rows) {
        write_file(dir.file("in.fq"), reads_file(r.total));
        write_gzip(dir.file("in.fq.gz"), reads_file(r.total));
        std::string expected;
        for (int i : r.chosen) expected += written(i);
        for (const char* input : {"in.fq", "in.fq.gz"}) {
            SCOPED_TRACE(std::to_string(r.k) + " of " + std::to_string(r.total) + " from " + input);
            auto res = run_kelvora({"sample_reads", std::to_string(r.k), dir.file("out"), dir.file(input)});
            EXPECT_EQ(res.status, 0);
            EXPECT_EQ(res.err, banner());
            // All runs share the prefix "out", so an exact match also shows that nothing from the
            // previous run is left in the file.
            EXPECT_EQ(read_file(dir.file("out.fq")), expected);
        }
    }
}

TEST(SampleReads, PairedRunTakesTheSamePositionsFromBothFiles) {
    temp_dir dir;
    write_file(dir.file("a.fq"), reads_file(10, "/1"));
    // The second file's records differ from the first's: only their positions tie them.
    std::string b;
    // The tab starts the comment here instead of a blank, and "x" must be gone from the output,
    // while the "/2" before the tab stays in the name.
    for (int i = 1; i <= 10; ++i) b += fq("m" + std::to_string(i) + "/2\tx", "GGGG", "5555");
    write_file(dir.file("b.fq"), b);
    // 3 of 10 is the same draw as in the single-file test, hence positions 1, 4 and 7 in both
    // outputs.
    auto res = run_kelvora({"sample_reads", "3", dir.file("out"), dir.file("a.fq"), dir.file("b.fq")});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.err, banner());
    EXPECT_EQ(read_file(dir.file("out_1.fq")), written(1, "/1") + written(4, "/1") + written(7, "/1"));
    EXPECT_EQ(read_file(dir.file("out_2.fq")),
              fq("m1/2", "GGGG", "5555") + fq("m4/2", "GGGG", "5555") + fq("m7/2", "GGGG", "5555"));
}

TEST(SampleReads, KeepsEachRecordsFormAndSkipsEmptySequences) {
    temp_dir dir;
    // Five records with letters (the second and fourth FASTA) and two empty ones that are not counted.
    write_file(dir.file("in.fa"), fq("q1", "ACGT", "IIII") + ">f2 d\nAC\nGT\n>empty\n" + fq("q3", "A", "I") +
                                      ">f4\nTTTT\n>also_empty\n\n" + fq("q5", "CC", "II"));
    // 2 of 5 picks positions 1 and 4. Without the empty records the order is q1, f2, q3, f4, q5,
    // so the fourth is f4; if they were counted, the fourth would be q3. The output also shows
    // that a FASTA record stays FASTA beside a FASTQ one.
    auto res = run_kelvora({"sample_reads", "2", dir.file("out"), dir.file("in.fa")});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(read_file(dir.file("out.fq")), fq("q1", "ACGT", "IIII") + ">f4\nTTTT\n");
}

TEST(SampleReads, LargerSampleIsDistinctAndInOrder) {
    temp_dir dir;
    std::string in;
    for (int i = 1; i <= 500; ++i) in += fq("r" + std::to_string(i), "ACGT", "IIII");
    write_file(dir.file("in.fq"), in);
    auto res = run_kelvora({"sample_reads", "120", dir.file("out"), dir.file("in.fq")});
    // Stops the test here on failure, since the parsing below needs a complete output file.
    ASSERT_EQ(res.status, 0);
    std::vector<int> numbers;
    std::string out = read_file(dir.file("out.fq"));
    // Bases are ACGT and qualities are I, so "@r" occurs only at the start of a header. stoi reads
    // the digits after it and stops at the line end; ++at moves past the hit so that the next
    // search finds a later one.
    for (size_t at = 0; (at = out.find("@r", at)) != std::string::npos; ++at) numbers.push_back(std::stoi(out.substr(at + 2)));
    ASSERT_EQ(numbers.size(), 120u);
    // Strictly rising numbers prove both claims at once: no read is taken twice and the input
    // order is kept.
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]);
    EXPECT_GT(numbers.back(), 250);  // later records get their chance too
}

TEST(SampleReads, ErrorsGiveTheirMessageAndStatus) {
    temp_dir dir;
    const std::string in = dir.file("in.fq"), p = dir.file("p"), missing = dir.file("missing.fq");
    write_file(in, reads_file(3));
    // outputs_created says whether the first output file exists after the run, which can be true
    // for a failing run as well.
    struct row {
        std::vector<std::string> words;
        std::string err;
        int status;
        bool outputs_created;
    };
    // The file must hold more reads than are asked for: with three reads in the file, 3 is refused
    // just as 4 is.
    const std::string too_few = "Error: the number of reads in the file is not greater than num_reads\n";
    const std::vector<row> rows = {
        {{}, USAGE, 3, false},
        {{"1", p}, USAGE, 3, false},
        {{"1", p, in, in, in}, USAGE, 3, false},
        {{"-2", p, in}, "Error: Invalid number of reads: -2\n", 3, false},
        {{"1", p, missing}, "Error: cannot open: " + missing + "\n", 1, false},
        {{"1", p, in, missing}, "Error: cannot open: " + missing + "\n", 1, false},
        {{"3", p, in}, too_few, 3, true},
        {{"4", p, in, in}, too_few, 3, true},
        {{"0", p, in}, "", 0, true},
    };
    for (const row& r : rows) {
        // The first row has no words, so words[0] may be read only after the size check.
        SCOPED_TRACE(r.words.size() < 1 ? std::string("no words") : r.words[0] + " " + std::to_string(r.words.size()));
        std::vector<std::string> words = {"sample_reads"};
        words.insert(words.end(), r.words.begin(), r.words.end());
        auto res = run_kelvora(words);
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.err, banner() + r.err);
        // Four words are count, prefix and two inputs, the paired form whose first output ends in
        // _1.fq.
        const std::string first = p + (r.words.size() == 4 ? "_1.fq" : ".fq");
        EXPECT_EQ(file_exists(first), r.outputs_created);
        // A run that finds too few reads has already created its output, but must leave no records
        // in it.
        if (r.outputs_created) {
            EXPECT_EQ(read_file(first), "");
        }
        // Clears the outputs so that file_exists in the next row sees only what that row's run
        // made. The input files survive because their names do not start with p.
        std::system(("rm -f " + p + "*").c_str());
    }
    // An empty first file holds no more than 0 reads.
    write_file(dir.file("empty.fq"), "");
    auto res = run_kelvora({"sample_reads", "0", p, dir.file("empty.fq")});
    EXPECT_EQ(res.status, 3);
    EXPECT_EQ(res.err, banner() + too_few);
}

TEST(SampleReads, FailuresThatWouldLoseRecordsAreReported) {
    temp_dir dir;
    write_file(dir.file("ten.fq"), reads_file(10));
    write_file(dir.file("five.fq"), reads_file(5));
    // The fifth record has four bases but two quality letters. The four good ones before it would
    // be enough for a sample of 3, so the expected error shows that the command reads on past
    // them.
    write_file(dir.file("bad.fq"), reads_file(4) + fq("r5", "ACGT", "II"));
    struct row {
        std::vector<std::string> inputs;
        std::string err;
        int status;
    };
    const std::vector<row> rows = {
        // 3 of 10 takes record 7, which the second file lacks.
        {{"ten.fq", "five.fq"}, "Error: fewer reads than the first file holds in: " + dir.file("five.fq") + "\n", 1},
        {{"bad.fq"}, "Error: malformed FASTQ record in: " + dir.file("bad.fq") + "\n", 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.inputs.back());
        std::vector<std::string> words = {"sample_reads", "3", dir.file("out")};
        for (const std::string& in : r.inputs) words.push_back(dir.file(in));
        auto res = run_kelvora(words);
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.err, banner() + r.err);
    }
    // A small sample fails at the close, a large one when its buffer is written mid-run.
    std::string many;
    for (int i = 0; i < 50000; ++i) many += fq("r" + std::to_string(i), "ACGTACGT", "IIIIIIII");
    write_file(dir.file("many.fq"), many);
    // On Linux /dev/full can be opened but refuses writes for lack of space, so the command passes
    // its open check and fails only when it writes.
    ASSERT_EQ(symlink("/dev/full", dir.file("full.fq").c_str()), 0);
    for (const char* k_and_input : {"3 ten.fq", "49000 many.fq"}) {
        SCOPED_TRACE(k_and_input);
        std::string words = k_and_input;
        // The text before the blank is the sample size, the rest is the input name.
        auto blank = words.find(' ');
        auto res = run_kelvora({"sample_reads", words.substr(0, blank), dir.file("full"), dir.file(words.substr(blank + 1))});
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, banner() + "Error: cannot write: " + dir.file("full.fq") + "\n");
    }

    // The prefix "five" makes the output five.fq, the input itself. The content check below shows
    // that the refusal comes before the file is emptied.
    auto res = run_kelvora({"sample_reads", "1", dir.file("five"), dir.file("five.fq")});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, banner() + "Error: output file is an input file: " + dir.file("five.fq") + "\n");
    EXPECT_EQ(read_file(dir.file("five.fq")), reads_file(5));

    // The folder no_dir does not exist, so the output cannot be created; the message names the
    // output path, not the input.
    res = run_kelvora({"sample_reads", "1", dir.file("no_dir/p"), dir.file("five.fq")});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, banner() + "Error: cannot open: " + dir.file("no_dir/p") + ".fq\n");
}
