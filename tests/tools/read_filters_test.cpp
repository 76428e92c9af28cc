/*
 * Runs the two FASTQ splitting commands through run_kelvora and compares exit status, standard
 * error and output files with exact expected text. A test writes its inputs into its own temporary
 * folder, runs the command, then reads back the kept and rejected files under the output prefix it
 * chose. Expected standard error starts with banner(), on success too. The fq helper builds input
 * records and expected ones alike, so cut names and added mate suffixes show up as different
 * headers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using namespace test_support;

namespace {

// The header goes in whole, comment and suffix included. Nothing ties the length of qual to that
// of seq, which lets a test build a malformed record.
std::string fq(const std::string& header, const std::string& seq, const std::string& qual) {
    return "@" + header + "\n" + seq + "\n+\n" + qual + "\n";
}

// Compared byte for byte after the banner, so the column spacing and the blank line at the end
// count too.
const std::string LEN_USAGE =
    "Usage: kelvora fq_len_filter <min_len> <output_prefix> <first_pair> [<second_pair>]\n"
    "    min_len        -- Pairs with one end shorter than this will be removed\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ file\n"
    "    second_pair    -- Second pair of FASTQ file [optional]\n"
    "A read, or a pair, is kept only when every end is at least min_len long\n"
    "\n";

const std::string QUAL_USAGE =
    "Usage: kelvora fastq_filter <phred_score> <percent> <output_prefix> <first_pair> [<second_pair>]\n"
    "    phred_score    -- Phred score (reads must be Sanger quals)\n"
    "    percent        -- Percent of bases with the specified phred score\n"
    "    output_prefix  -- Output will be output_prefix.fq or output_prefix_1.fq,output_prefix_2.fq\n"
    "    first_pair     -- First pair or single-end FASTQ file\n"
    "    second_pair    -- Second pair of FASTQ file [optional]\n"
    "For paired-end reads only one end needs to satisfy this criteria\n"
    "\n";

// Three reads of lengths 3, 5 and 7 whose headers carry mate suffixes and comments.
const std::string THREE_READS = fq("r1/1 first", "ACG", "III") + fq("r2\tsecond", "ACGTA", "IIIII") +
                                fq("r3/1", "ACGTACG", "IIIIIII");

}  // namespace

// The rows share the prefix p, so an output left behind by one row would fail the later ones as
// well. A missing input must leave no output either, which means the inputs are checked before the
// outputs are created.
TEST(ReadFilters, ArgumentErrorsGiveTheirMessageAndStatusBeforeAnyOutput) {
    temp_dir dir;
    const std::string in = dir.file("in.fq"), p = dir.file("p"), missing = dir.file("missing.fq");
    write_file(in, THREE_READS);
    struct row {
        std::vector<std::string> words;
        std::string err;
        int status;
    };
    // The usage rows give the command alone, one word too few and one too many. In the row with
    // "-1" and "200" both values are out of range and the message names the score, so the score is
    // checked before the percent.
    const std::vector<row> rows = {
        {{"fq_len_filter"}, LEN_USAGE, 3},
        {{"fq_len_filter", "1", p}, LEN_USAGE, 3},
        {{"fq_len_filter", "1", p, in, in, in}, LEN_USAGE, 3},
        {{"fastq_filter"}, QUAL_USAGE, 3},
        {{"fastq_filter", "20", "50", p}, QUAL_USAGE, 3},
        {{"fastq_filter", "20", "50", p, in, in, in}, QUAL_USAGE, 3},
        {{"fq_len_filter", "-1", p, in}, "Error: Invalid min_len: -1\n", 3},
        {{"fastq_filter", "-1", "200", p, in}, "Error: Invalid Phred score: -1\n", 3},
        {{"fastq_filter", "20", "100.5", p, in}, "Error: Invalid percent: 100.5\n", 3},
        {{"fastq_filter", "20", "-0.25", p, in}, "Error: Invalid percent: -0.25\n", 3},
        {{"fq_len_filter", "1", p, missing}, "Error: cannot open: " + missing + "\n", 1},
        {{"fq_len_filter", "1", p, in, missing}, "Error: cannot open: " + missing + "\n", 1},
        {{"fastq_filter", "20", "50", p, missing, in}, "Error: cannot open: " + missing + "\n", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.words[0] + " with " + std::to_string(r.words.size() - 1) + " words");
        auto res = run_kelvora(r.words);
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.err, banner() + r.err);
        EXPECT_EQ(res.out, "");
        for (const char* suffix : {".fq", "_reject.fq", "_1.fq", "_2.fq"}) EXPECT_FALSE(file_exists(p + suffix));
    }
    EXPECT_EQ(read_file(in), THREE_READS);
}

// Outputs are opened one after another and the error names the first that fails. The order is the
// kept file, the rejected file of the same end, then the files of the second end.
TEST(ReadFilters, OutputThatCannotBeCreatedStopsBeforeReading) {
    temp_dir dir;
    const std::string in = dir.file("in.fq");
    write_file(in, THREE_READS);
    const std::string p = dir.file("no_such_dir/p");
    auto res = run_kelvora({"fq_len_filter", "0", p, in});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, banner() + "Error: cannot open: " + p + ".fq\n");

    // The rejected file of end 0 is a directory: the kept file was created, nothing was written.
    const std::string q = dir.file("q");
    ASSERT_EQ(mkdir((q + "_reject_1.fq").c_str(), 0755), 0);
    // Score 0 and percent 0 would keep every read, so an empty _1 file below means that no record
    // was written, not that none passed.
    res = run_kelvora({"fastq_filter", "0", "0", q, in, in});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, banner() + "Error: cannot open: " + q + "_reject_1.fq\n");
    EXPECT_EQ(read_file(q + "_1.fq"), "");
    EXPECT_FALSE(file_exists(q + "_2.fq"));
}

// Both rounds write to the same prefix, so the second also shows that existing outputs are
// replaced, not appended to. The limit is inclusive: of the lengths 3, 5 and 7, a limit of 5
// rejects only the 3.
TEST(ReadFilters, SingleEndLengthSplitPlainAndGzip) {
    temp_dir dir;
    write_file(dir.file("in.fq"), THREE_READS);
    write_gzip(dir.file("in.fq.gz"), THREE_READS);
    for (const char* input : {"in.fq", "in.fq.gz"}) {
        SCOPED_TRACE(input);
        const std::string p = dir.file("out");
        auto res = run_kelvora({"fq_len_filter", "5", p, dir.file(input)});
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.err, banner());
        // Names are cut at the first blank, tab or '/', and no mate suffix is added.
        EXPECT_EQ(read_file(p + ".fq"), fq("r2", "ACGTA", "IIIII") + fq("r3", "ACGTACG", "IIIIIII"));
        EXPECT_EQ(read_file(p + "_reject.fq"), fq("r1", "ACG", "III"));
    }
    auto res = run_kelvora({"fq_len_filter", "0", dir.file("all"), dir.file("in.fq")});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(read_file(dir.file("all.fq")),
              fq("r1", "ACG", "III") + fq("r2", "ACGTA", "IIIII") + fq("r3", "ACGTACG", "IIIIIII"));
    EXPECT_EQ(read_file(dir.file("all_reject.fq")), "");
}

// With a limit of 4, p1 (5 and 5) is kept and p2 (5 and 3) is rejected. The long end of p2 follows
// its short mate, so records at the same position in both files still form a pair.
TEST(ReadFilters, PairedLengthSplitRejectsThePairWhenOneEndIsShort) {
    temp_dir dir;
    write_file(dir.file("a.fq"), fq("p1/1 x", "ACGTA", "IIIII") + fq("p2/1", "ACGTA", "IIIII"));
    write_file(dir.file("b.fq"), fq("p1/2 x", "ACGTA", "IIIII") + fq("p2/2", "ACG", "III"));
    const std::string p = dir.file("out");
    auto res = run_kelvora({"fq_len_filter", "4", p, dir.file("a.fq"), dir.file("b.fq")});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.err, banner());
    // The name is cut at the '/' as for single-end input, then /1 or /2 is added by the position
    // of the end.
    EXPECT_EQ(read_file(p + "_1.fq"), fq("p1/1", "ACGTA", "IIIII"));
    EXPECT_EQ(read_file(p + "_2.fq"), fq("p1/2", "ACGTA", "IIIII"));
    EXPECT_EQ(read_file(p + "_reject_1.fq"), fq("p2/1", "ACGTA", "IIIII"));
    EXPECT_EQ(read_file(p + "_reject_2.fq"), fq("p2/2", "ACG", "III"));
}

TEST(ReadFilters, QualityRuleAtItsBounds) {
    temp_dir dir;
    // Phred 40 ('I'), 20 ('5') and 0 ('!').
    const std::string a = fq("a", "ACGT", "IIII"), b = fq("b", "ACGT", "II55"), c = fq("c", "ACGT", "!!!!");
    write_file(dir.file("in.fq"), a + b + c);
    struct row {
        const char* phred;
        const char* percent;
        std::string kept, rejected;
    };
    // At score 30, b has 2 of 4 bases that reach it, 50 percent: enough for 50, too few for 50.1,
    // so the limit is inclusive and its fraction counts. The score limit is inclusive too: 'I' (73
    // - 33 = 40) counts at 40, and '!' counts at 0 but not at 1. Percent 0 keeps every read, even
    // at 41, which no base here reaches.
    const std::vector<row> rows = {
        {"30", "0", a + b + c, ""},   {"41", "0", a + b + c, ""}, {"30", "100", a, b + c},
        {"30", "50", a + b, c},       {"30", "50.1", a, b + c},   {"40", "50", a + b, c},
        {"0", "100", a + b + c, ""},  {"1", "100", a + b, c},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.phred) + " " + r.percent);
        const std::string p = dir.file("out");
        auto res = run_kelvora({"fastq_filter", r.phred, r.percent, p, dir.file("in.fq")});
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.err, banner());
        EXPECT_EQ(read_file(p + ".fq"), r.kept);
        EXPECT_EQ(read_file(p + "_reject.fq"), r.rejected);
    }
}

// The ends are judged apart, not pooled: p1 has 0 and 100 percent at score 30, only 50 taken
// together, yet it is kept. p3 has 0 and 50 percent, so neither end reaches 100 and both are
// rejected.
TEST(ReadFilters, QualityRuleKeepsAPairWhenEitherEndPasses) {
    temp_dir dir;
    write_file(dir.file("a.fq"), fq("p1", "AC", "!!") + fq("p2", "AC", "II") + fq("p3", "AC", "!!"));
    write_file(dir.file("b.fq"), fq("p1", "AC", "II") + fq("p2", "AC", "!!") + fq("p3", "AC", "!I"));
    const std::string p = dir.file("out");
    auto res = run_kelvora({"fastq_filter", "30", "100", p, dir.file("a.fq"), dir.file("b.fq")});
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(read_file(p + "_1.fq"), fq("p1/1", "AC", "!!") + fq("p2/1", "AC", "II"));
    EXPECT_EQ(read_file(p + "_2.fq"), fq("p1/2", "AC", "II") + fq("p2/2", "AC", "!!"));
    EXPECT_EQ(read_file(p + "_reject_1.fq"), fq("p3/1", "AC", "!!"));
    EXPECT_EQ(read_file(p + "_reject_2.fq"), fq("p3/2", "AC", "!I"));
}

// A limit of 1 lets every read here pass, so p3 is left out only for want of a mate. The two pairs
// before it stay in the outputs although the status is 1.
TEST(ReadFilters, PairedFilesOfDifferentLengthKeepTheCompletePairsAndFail) {
    temp_dir dir;
    const std::string two = fq("p1", "ACGT", "IIII") + fq("p2", "ACGT", "IIII");
    write_file(dir.file("two.fq"), two);
    write_file(dir.file("three.fq"), two + fq("p3", "ACGT", "IIII"));
    for (bool first_longer : {false, true}) {
        SCOPED_TRACE(first_longer);
        const std::string p = dir.file(first_longer ? "l" : "s");
        std::string a = dir.file(first_longer ? "three.fq" : "two.fq");
        std::string b = dir.file(first_longer ? "two.fq" : "three.fq");
        auto res = run_kelvora({"fq_len_filter", "1", p, a, b});
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, banner() + "Error: FASTQ files are different length\n");
        EXPECT_EQ(read_file(p + "_1.fq"), fq("p1/1", "ACGT", "IIII") + fq("p2/1", "ACGT", "IIII"));
        EXPECT_EQ(read_file(p + "_2.fq"), fq("p1/2", "ACGT", "IIII") + fq("p2/2", "ACGT", "IIII"));
    }
}

TEST(ReadFilters, BadInputIsAnErrorNotTheEndOfInput) {
    temp_dir dir;
    const std::string good = fq("r1", "ACGT", "IIII");
    write_file(dir.file("fasta.fa"), ">r1\nACGT\n");
    write_file(dir.file("mixed.fq"), good + ">r2\nACGT\n");
    write_file(dir.file("short_qual.fq"), good + fq("r2", "ACGT", "II"));
    // A gzip stream cut in the middle: the reader must not take it for a clean end.
    std::string many;
    for (int i = 0; i < 4000; ++i) many += fq("r" + std::to_string(i), "ACGTTGCAAC", "IIIII55555");
    write_gzip(dir.file("whole.fq.gz"), many);
    std::string gz = read_file(dir.file("whole.fq.gz"));
    write_file(dir.file("cut.fq.gz"), gz.substr(0, gz.size() / 2));
    struct row {
        std::vector<std::string> inputs;
        std::string err;
        int status;
    };
    // Malformed content ends with 2, an unreadable file with 1. good.fq and mixed.fq hold two
    // records each, so that pair fails for the FASTA record and not for a difference in length.
    const std::vector<row> rows = {
        {{"fasta.fa"}, "Error: Input must be a FASTQ file\n", 2},
        {{"good.fq", "mixed.fq"}, "Error: Input must be a FASTQ file\n", 2},
        {{"short_qual.fq"}, "Error: malformed FASTQ record in: " + dir.file("short_qual.fq") + "\n", 2},
        {{"cut.fq.gz"}, "Error: cannot read: " + dir.file("cut.fq.gz") + "\n", 1},
    };
    write_file(dir.file("good.fq"), good + good);
    for (const row& r : rows) {
        SCOPED_TRACE(r.inputs[0]);
        const std::string p = dir.file("out");
        std::vector<std::string> words = {"fq_len_filter", "0", p};
        for (const std::string& in : r.inputs) words.push_back(dir.file(in));
        auto res = run_kelvora(words);
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.err, banner() + r.err);
    }
    // Records before the error stay in the output; the FASTA file leaves it empty.
    auto res = run_kelvora({"fq_len_filter", "0", dir.file("f"), dir.file("fasta.fa")});
    EXPECT_EQ(read_file(dir.file("f.fq")), "");
    EXPECT_EQ(read_file(dir.file("f_reject.fq")), "");
    // Score 0 and percent 0 would keep any read, so m.fq holding just r1 shows that the run
    // stopped at the bad second record.
    res = run_kelvora({"fastq_filter", "0", "0", dir.file("m"), dir.file("short_qual.fq")});
    EXPECT_EQ(res.status, 2);
    EXPECT_EQ(read_file(dir.file("m.fq")), good);
}

// The expected output is a prefix of text: a min_len of 0 rejects nothing, and names such as r12
// have nothing to cut. Its length depends on the damage, so it is worked out for each file from
// the count of complete records.
TEST(ReadFilters, ADamagedGzipFileKeepsEveryRecordBeforeTheDamage) {
    std::string text;
    std::vector<size_t> ends;  // where each record ends in the text
    for (int i = 0; i < 4000; ++i) {
        const int len = 60 + i % 37;
        text += fq("r" + std::to_string(i), std::string(static_cast<size_t>(len), "ACGT"[i % 4]),
                   std::string(static_cast<size_t>(len), static_cast<char>('5' + i % 9)));
        ends.push_back(text.size());
    }
    temp_dir dir;
    const std::string damaged = dir.file("damaged.fq.gz");
    for (const damaged_file& d : damaged_gzips(text)) {
        SCOPED_TRACE(d.what);
        write_file(damaged, d.bytes);
        const size_t complete = zcat_complete_records(damaged);
        auto res = run_kelvora({"fq_len_filter", "0", dir.file("out"), damaged});
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, banner() + "Error: cannot read: " + damaged + "\n");
        const std::string kept = read_file(dir.file("out.fq"));
        // ends[k - 1] is the size of the first k records, so a count of 0 needs its own case.
        // EXPECT_TRUE keeps a mismatch from printing two texts of several hundred kilobytes.
        EXPECT_TRUE(kept == text.substr(0, complete == 0 ? 0 : ends[complete - 1]))
            << kept.size() << " bytes kept, " << complete << " complete records";
    }
}

TEST(ReadFilters, WriteFailureAndOutputOverInputAreReported) {
    temp_dir dir;
    write_file(dir.file("in.fq"), THREE_READS);
    // Enough rejected reads to fill the output buffer: the failure then comes mid-run, not at the close.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += fq("r" + std::to_string(i), "ACG", "III");
    write_file(dir.file("many.fq"), many);
    // /dev/full can be opened but refuses writes for lack of space. Through the link it stands in
    // for the rejected file, and the error must name the link, not its target.
    ASSERT_EQ(symlink("/dev/full", dir.file("full_reject.fq").c_str()), 0);
    for (const char* input : {"in.fq", "many.fq"}) {
        SCOPED_TRACE(input);
        // In in.fq only r1, with 3 bases, falls below 4; in many.fq all 100000 reads do, about 1.8
        // MB. Both must end with the same error.
        auto res = run_kelvora({"fq_len_filter", "4", dir.file("full"), dir.file(input)});
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, banner() + "Error: cannot write: " + dir.file("full_reject.fq") + "\n");
    }

    // This prefix turns into in.fq, the input itself. Creating the output would empty it, so the
    // check has to come before any output is opened.
    auto res = run_kelvora({"fastq_filter", "0", "0", dir.file("in"), dir.file("in.fq")});
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, banner() + "Error: output file is an input file: " + dir.file("in.fq") + "\n");
    EXPECT_EQ(read_file(dir.file("in.fq")), THREE_READS);
}
