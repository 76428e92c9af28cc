/*
 * Runs qual_convert between the Solexa, Sanger and Illumina 1.3+ quality codes and compares
 * status, converted records and messages. Records go to standard output, format lines and errors
 * to standard error, so a failing case shows both how far the conversion got and why it stopped.
 * The error cases here end with status 3.
 */
#include <gtest/gtest.h>

#include "tool_cases.h"

using test_support::temp_dir;
using test_support::write_file;
using tool_cases::expect_cases;

namespace {

// These lines come before the input is opened, so they also precede the error for a missing file.
const std::string SANGER_TO_ILLUMINA = "Original format: Sanger\nNew format: Illumina 1.3+\n";

}  // namespace

TEST(QualConvert, Conversions) {
    temp_dir dir;
    const std::string solexa = dir.file("solexa.fq");
    // Solexa bytes have an offset of 64: ';' is -5, '@' is 0 and 'h' is 40. Low scores need more
    // than a shift: -5 becomes Phred 1 ('"' in Sanger) and 0 becomes 3 ('$'), while 40 and 62 stay
    // as they are. The name repeated after '+' is expected to be dropped.
    write_file(solexa, "@r1 lane 3/1\nACG\n+r1\n;@h\n@r2\nT\n+\n~\n");
    const std::string illumina = dir.file("illumina.fq");
    // Illumina to Sanger is a shift by 31: 'h' (104) becomes 'I' (73) and 'B' (66) becomes '#'
    // (35).
    write_file(illumina, "@i\nAAC\n+\nhhB\n");
    const std::string sanger = dir.file("sanger.fq");
    write_file(sanger, "@s\nAA\n+\nI#\n");
    const std::string empty = dir.file("empty.fq");
    write_file(empty, "");
    expect_cases({
        {"Solexa to Sanger through the table, names keep their comments", {"qual_convert", "X", "S", solexa}, 0,
         "@r1 lane 3/1\nACG\n+\n\"$I\n@r2\nT\n+\n_\n", "Original format: Solexa\nNew format: Sanger\n"},
        {"Solexa to Illumina", {"qual_convert", "X", "I", solexa}, 0, "@r1 lane 3/1\nACG\n+\nACh\n@r2\nT\n+\n~\n",
         "Original format: Solexa\nNew format: Illumina 1.3+\n"},
        {"Illumina to Sanger", {"qual_convert", "I", "S", illumina}, 0, "@i\nAAC\n+\nII#\n",
         "Original format: Illumina 1.3+\nNew format: Sanger\n"},
        {"Sanger to Illumina", {"qual_convert", "S", "I", sanger}, 0, "@s\nAA\n+\nhB\n", SANGER_TO_ILLUMINA},
        {"empty file", {"qual_convert", "S", "I", empty}, 0, "", SANGER_TO_ILLUMINA},
    });
}

TEST(QualConvert, Errors) {
    temp_dir dir;
    const std::string fastq = dir.file("a.fq");
    write_file(fastq, "@a\nAC\n+\nII\n");
    const std::string fasta_first = dir.file("first.fa");
    write_file(fasta_first, ">a\nAC\n@b\nAC\n+\nII\n");
    const std::string fasta_later = dir.file("later.fq");
    write_file(fasta_later, "@a\nAC\n+\nII\n>b\nAC\n");
    const std::string bad_solexa = dir.file("bad.fq");
    // ':' is one below ';', the lowest valid byte. The error shows the quality half done: '@' and
    // 'h' are already '$' and 'I', while ':' and what follows are unchanged.
    write_file(bad_solexa, "@ok\nA\n+\n@\n@r7 x\nACGT\n+\n@h:@\n");
    const std::string short_qual = dir.file("short.fq");
    write_file(short_qual, "@a\nAC\n+\nII\n@b\nACGT\n+\nII\n");
    const std::string missing = dir.file("missing.fq");
    // The text before an error shows the order of the checks: original code, new code, equality,
    // then the input. A format label is written before its code is checked, so a code error
    // continues that line.
    expect_cases({
        {"lower-case codes are unknown", {"qual_convert", "s", "I", fastq}, 3, "",
         "Original format: Error: Wrong original format!\n"},
        {"no writing Solexa", {"qual_convert", "S", "X", fastq}, 3, "",
         "Original format: Sanger\nNew format: Error: Cannot convert to Solexa format\n"},
        {"unknown new code", {"qual_convert", "X", "i", fastq}, 3, "",
         "Original format: Solexa\nNew format: Error: Wrong new format!\n"},
        {"same codes", {"qual_convert", "I", "I", fastq}, 3, "",
         "Original format: Illumina 1.3+\nNew format: Illumina 1.3+\nError: Original and New format are the same\n"},
        {"missing input", {"qual_convert", "S", "I", missing}, 3, "",
         SANGER_TO_ILLUMINA + "Error: cannot open input file: " + missing + "\n"},
        {"FASTA first: nothing written", {"qual_convert", "S", "I", fasta_first}, 3, "",
         SANGER_TO_ILLUMINA + "Error: File is not a FASTQ file\n"},
        {"FASTA after FASTQ: the records before stay", {"qual_convert", "S", "I", fasta_later}, 3, "@a\nAC\n+\nhh\n",
         SANGER_TO_ILLUMINA + "Error: File is not a FASTQ file\n"},
        {"Solexa byte outside ';' to '~': quality converted up to it", {"qual_convert", "X", "S", bad_solexa}, 3,
         "@ok\nA\n+\n$\n", "Original format: Solexa\nNew format: Sanger\nError: line r7 x,$I:@\n"},
        {"quality shorter than its sequence is an error, not the end", {"qual_convert", "S", "I", short_qual}, 3,
         "@a\nAC\n+\nhh\n", SANGER_TO_ILLUMINA + "Error: malformed FASTQ record in input file: " + short_qual + "\n"},
    });
}
