/*
 * Runs fastq_stats on small files in a temporary folder and checks its exit status, length
 * histogram and error messages, for FASTQ and FASTA input as well as an empty, a broken and a
 * missing file.
 */
#include <gtest/gtest.h>

#include "tool_cases.h"

using test_support::temp_dir;
using test_support::write_file;
using tool_cases::expect_cases;

TEST(FastqStats, LengthHistogram) {
    temp_dir dir;
    const std::string reads = dir.file("reads.fq");
    const std::string q36(36, 'I'), s36(36, 'A'), s50(50, 'C');
    // The 50-base read comes first, yet its line is expected last: lines are ordered by length.
    // Two of the three reads are 36 long, so the share up to 36 is 66.6667%.
    write_file(reads, "@a\n" + s50 + "\n+\n" + std::string(50, 'I') + "\n@b\n" + s36 + "\n+\n" + q36 + "\n@c\n" +
                          s36 + "\n+\n" + q36 + "\n");
    const std::string fasta = dir.file("reads.fa");
    // Empty records are not counted; a record longer than any read sorts last.
    write_file(fasta, ">e\n>a\nACGT\n>long\n" + std::string(70000, 'G') + "\n>b\nAC\n>c\nTTTT\n");
    const std::string same = dir.file("same.fq");
    write_file(same, "@a\nAC\n+\nII\n@b\nGT\n+\n##\n");
    const std::string empty = dir.file("empty.fq");
    write_file(empty, "");
    // Percentages run over the non-empty records: the FASTA file has four, so length 2 gives 1/4 =
    // 25% and length 4 gives (1 + 2)/4 = 75%.
    expect_cases({
        {"cumulative percentages with their blanks", {"fastq_stats", reads}, 0, "36,2, (66.6667%)\n50,1,(100.0%)\n",
         ""},
        {"FASTA records counted", {"fastq_stats", fasta}, 0, "2,1, (25%)\n4,2, (75%)\n70000,1,(100.0%)\n", ""},
        {"one length", {"fastq_stats", same}, 0, "2,2,(100.0%)\n", ""},
        {"empty file", {"fastq_stats", empty}, 0, "", ""},
    });
}

TEST(FastqStats, Errors) {
    temp_dir dir;
    const std::string short_qual = dir.file("short.fq");
    // The first record is good but the expected output is empty, so nothing may be printed until
    // the whole file has been read.
    write_file(short_qual, "@a\nAC\n+\nII\n@b\nACGT\n+\nII\n");
    const std::string missing = dir.file("missing.fq");
    expect_cases({
        {"short quality: no histogram of a partial file", {"fastq_stats", short_qual}, 2, "",
         "Error: malformed FASTQ record in input file: " + short_qual + "\n"},
        {"missing input", {"fastq_stats", missing}, 3, "", "Error: cannot open input file: " + missing + "\n"},
    });
}
