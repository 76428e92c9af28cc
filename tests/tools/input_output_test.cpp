// What every tool shares: gzip input reads as plain input does, a damaged gzip
// file or a malformed record is an error, and a write that fails never ends
// with status 0.
#include <gtest/gtest.h>

#include <tuple>

#include "tool_cases.h"

using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;
using test_support::write_gzip;

namespace {

// Builds `count` FASTQ records that depend only on the index, so repeated runs see the same text.
// Lengths go from 30 to 69 and quality bytes from 35 ('#') to 74 ('J'); read 0 begins 35, 48, 61,
// 74, 47. Some quality lines start with '@' (read 27) or '+' (read 24), which a reader must not
// take for a header or a separator.
std::string many_reads(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int len = 30 + i % 40;
        std::string qual;
        for (int j = 0; j < len; ++j) qual += static_cast<char>(35 + (i * 7 + j * 13) % 40);
        text += "@read" + std::to_string(i) + " c=" + std::to_string(i % 3) + "\n" + std::string(len, "ACGT"[i % 4]) +
                "\n+\n" + qual + "\n";
    }
    return text;
}

}  // namespace

TEST(ToolInput, GzipAndPlainGiveTheSameOutput) {
    temp_dir dir;
    const std::string text = many_reads(30000);  // output beyond one write chunk
    write_file(dir.file("r.fq"), text);
    write_gzip(dir.file("r.fq.gz"), text);
    const std::vector<std::vector<std::string>> commands = {
        {"qual_convert", "S", "I"}, {"fastq_trim", "20", "25"}, {"fastq_stats"}};
    for (const auto& words : commands) {
        // The path goes last and `words` is copied, so the plain and the gzip run differ in
        // nothing but the input file.
        auto with = [&](const std::string& file) {
            std::vector<std::string> w = words;
            w.push_back(file);
            return run_kelvora(w);
        };
        auto plain = with(dir.file("r.fq"));
        auto packed = with(dir.file("r.fq.gz"));
        EXPECT_EQ(plain.status, 0) << words[0];
        EXPECT_EQ(packed.status, 0) << words[0];
        // Without this check two empty outputs would count as equal.
        EXPECT_GT(plain.out.size(), 0u) << words[0];
        EXPECT_EQ(plain.out, packed.out) << words[0];
        // The two paths differ, so this also requires that a successful run does not name its
        // input on standard error.
        EXPECT_EQ(plain.err, packed.err) << words[0];
    }
}

TEST(ToolInput, TruncatedGzipIsAnError) {
    temp_dir dir;
    write_gzip(dir.file("full.gz"), many_reads(30000));
    const std::string gz = test_support::read_file(dir.file("full.gz"));
    const std::string cut = dir.file("cut.fq.gz");
    // Half of the bytes keep the gzip header but lose the end of the stream and its checksum, so
    // the failure comes while reading, not on opening.
    write_file(cut, gz.substr(0, gz.size() / 2));
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"qual_convert", "S", "I", cut}, 3}, {{"fastq_trim", "20", "25", cut}, 3}, {{"fastq_stats", cut}, 3}};
    for (const auto& c : commands) {
        auto r = run_kelvora(c.first);
        EXPECT_EQ(r.status, c.second) << c.first[0];
        // A search and not a comparison, because the banner and, for qual_convert, the format
        // lines come before the error.
        EXPECT_NE(r.err.find("Error: cannot read input file: " + cut + "\n"), std::string::npos) << c.first[0];
    }
}

TEST(ToolInput, QualityNotEndingItsLineIsMalformed) {
    temp_dir dir;
    // A short quality would take "@r0/" from the next header; a long one would be cut.
    write_file(dir.file("short.fq"), "@bad\nACGTACGT\n+\nIIII\n@r0/1 second read\nACGTACGT\n+\nIIIIIIII\n");
    // The bad record, 6 quality bytes for 4 bases, sits between two good ones.
    write_gzip(dir.file("long.fq.gz"), "@ok\nACGT\n+\nIIII\n@long\nACGT\n+\nIIIIII\n@c\nAC\n+\nII\n");
    const std::string out = dir.file("out");
    for (const std::string& in : {dir.file("short.fq"), dir.file("long.fq.gz")}) {
        // Two wordings are in use: the tools that write to standard output say "in input file",
        // those given an output path say "in".
        const std::string in_file = "Error: malformed FASTQ record in input file: " + in + "\n";
        const std::string in_subset = "Error: malformed FASTQ record in: " + in + "\n";
        // The status depends on the tool: the same bad record ends some with 2 and others with 3.
        const std::vector<std::tuple<std::vector<std::string>, int, std::string>> commands = {
            {{"fastq_stats", in}, 2, in_file},
            {{"fastq_trim", "1", "20", in}, 2, in_file},
            {{"qual_convert", "S", "I", in}, 3, in_file},
            {{"fq_len_filter", "0", out, in}, 2, in_subset},
            {{"fastq_filter", "20", "50", out, in}, 2, in_subset},
            {{"sample_reads", "1", out, in}, 3, in_subset},
        };
        for (const auto& c : commands) {
            auto r = run_kelvora(std::get<0>(c));
            EXPECT_EQ(r.status, std::get<1>(c)) << std::get<0>(c)[0] << " " << in;
            EXPECT_NE(r.err.find(std::get<2>(c)), std::string::npos) << std::get<0>(c)[0] << " " << in << "\n" << r.err;
        }
    }
}

TEST(ToolOutput, FullDeviceNeverEndsWithZero) {
    temp_dir dir;
    // Small output can sit in a buffer until the end, so its failure may show only at the last
    // flush; the big file makes writes fail during the run.
    write_file(dir.file("r.fq"), many_reads(20));
    write_file(dir.file("big.fq"), many_reads(30000));
    write_file(dir.file("a.sam"), "@HD\tVN:1.0\nr1\t0\tc\t1\n");
    write_file(dir.file("chr.fa"), ">c\nACGT\n");
    const std::vector<std::pair<std::vector<std::string>, int>> commands = {
        {{"subseq", dir.file("chr.fa"), "1", "2"}, 1},
        {{"raw2fasta", dir.file("big.fq")}, 1},
        {{"raw2fasta", dir.file("a.sam")}, 1},
        {{"merge_sam", dir.file("a.sam"), dir.file("a.sam")}, 1},
        {{"qual_convert", "S", "I", dir.file("r.fq")}, 3},
        {{"qual_convert", "S", "I", dir.file("big.fq")}, 3},
        {{"fastq_trim", "5", "20", dir.file("r.fq")}, 3},
        {{"fastq_trim", "5", "20", dir.file("big.fq")}, 3},
        {{"fastq_stats", dir.file("r.fq")}, 3},
    };
    for (const auto& c : commands) {
        // /dev/full opens normally but refuses writes for lack of space, so a tool has to check
        // its writes and its final flush. The `out` of this result stays empty.
        auto r = test_support::run_to(c.first, "/dev/full");
        EXPECT_EQ(r.status, c.second) << c.first[0] << " " << c.first.back();
        EXPECT_NE(r.err.find("Error: cannot write to standard output\n"), std::string::npos) << c.first[0];
    }
}
