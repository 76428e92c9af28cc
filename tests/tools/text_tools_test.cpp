// subseq, raw2fasta and merge_sam: plain text read line by line.
#include <gtest/gtest.h>

#include "tool_cases.h"

using test_support::temp_dir;
using test_support::write_file;
using tool_cases::expect_cases;

namespace {

// The labels are compared byte for byte, so their spelling has to match what the command prints.
// params holds the numbers as the command read them: " 2x" and "3.9" appear as 2,3.
std::string subseq_header(const std::string& name, size_t length, const std::string& params) {
    return "Chromosone Name: " + name + "\nChromosone Length: " + std::to_string(length) + "\nParameters: [" +
           params + "]\n";
}

}  // namespace

// Positions count letters only, from 1, across line ends and blanks. The 14 letters of chr.fa read
// ACGTNCCGGTTAAG, so 3 to 8 is GTNCCG, and reversed with each letter exchanged it is CGGNAC. A
// start of 15, the length plus one, is still accepted and gives empty lines, which is also why
// start 1 works on an empty file.
TEST(Subseq, RegionsOfOneSequence) {
    temp_dir dir;
    const std::string chr = dir.file("chr.fa");
    // 14 letters over lines with blanks, a blank line and CR LF ends.
    write_file(chr, ">chr1 test genome\nacgtN \r\n\n  CCgg\r\nTTAAG\n");
    const std::string odd = dir.file("odd.fa");
    // The first line loses its first character whatever it is, leaving "name". Later lines all
    // count as sequence, header or not: AC, >two and GG make 8 letters, and characters without a
    // complement, such as '>' and O, stay as they are.
    write_file(odd, "xname\nAC\n>two\nGG\n");
    const std::string empty = dir.file("empty.fa");
    write_file(empty, "");
    const std::string iupac = dir.file("iupac.fa");
    write_file(iupac, ">chr2\nACrykmbvdhswn.\n");
    expect_cases({
        {"IUPAC letters up and exchanged in the reverse complement", {"subseq", iupac, "1", "14"}, 0,
         subseq_header("chr2", 14, "1,14") + "ACRYKMBVDHSWN.\n.NWSDHBVKMRYGT\n", ""},
        {"across lines, lower case up, N kept and mirrored", {"subseq", chr, "3", "8"}, 0,
         subseq_header("chr1 test genome", 14, "3,8") + "GTNCCG\nCGGNAC\n", ""},
        {"start equal to end", {"subseq", chr, "1", "1"}, 0, subseq_header("chr1 test genome", 14, "1,1") + "A\nT\n",
         ""},
        {"end beyond the sequence stops at the last letter", {"subseq", chr, "12", "900"}, 0,
         subseq_header("chr1 test genome", 14, "12,900") + "AAG\nCTT\n", ""},
        {"start one past the end gives two empty lines", {"subseq", chr, "15", "20"}, 0,
         subseq_header("chr1 test genome", 14, "15,20") + "\n\n", ""},
        {"first line not a header, a second record appended", {"subseq", odd, "1", "9"}, 0,
         subseq_header("name", 8, "1,9") + "AC>TWOGG\nCCOWA>GT\n", ""},
        {"empty file", {"subseq", empty, "1", "1"}, 0, subseq_header("", 0, "1,1") + "\n\n", ""},
        {"numbers read with trailing text", {"subseq", chr, " 2x", "3.9"}, 0,
         subseq_header("chr1 test genome", 14, "2,3") + "CG\nCG\n", ""},
    });
}

// With 4 letters the highest start is 5, so 6 is refused. The start can be checked only once the
// length is known, so the header is already on standard output by then, while end before start is
// found without opening the file.
TEST(Subseq, Errors) {
    temp_dir dir;
    const std::string chr = dir.file("chr.fa");
    write_file(chr, ">c\nACGT\n");
    const std::string missing = dir.file("missing.fa");
    expect_cases({
        {"end before start, checked before the file", {"subseq", missing, "5", "4"}, 2, "",
         "ERROR: End before Start!"},
        {"file cannot be opened: reported on standard output", {"subseq", missing, "1", "2"}, 1,
         "ERROR: I'm sorry, the genome file cannot be opened. \n", ""},
        {"start below 1", {"subseq", chr, "0", "2"}, 2, subseq_header("c", 4, "0,2"),
         "ERROR: Start must be between 1 and 5!\n"},
        {"negative start", {"subseq", chr, "-3", "2"}, 2, subseq_header("c", 4, "-3,2"),
         "ERROR: Start must be between 1 and 5!\n"},
        {"start two past the end", {"subseq", chr, "6", "9"}, 2, subseq_header("c", 4, "6,9"),
         "ERROR: Start must be between 1 and 5!\n"},
        {"a folder is no genome file", {"subseq", dir.path, "1", "2"}, 1, "",
         "ERROR: cannot read the genome file: " + dir.path + "\n"},
    });
}

// Numbers go to lines that still have text after trimming, so TTGA is 2 although it stands on the
// third line. The folder case differs from the missing file because a folder can be opened and
// fails only when it is read.
TEST(Raw2fasta, NumbersNonEmptyTrimmedLines) {
    temp_dir dir;
    const std::string raw = dir.file("reads.txt");
    write_file(raw, "ACGT\n\n  TTGA \t\r\nGG");
    const std::string missing = dir.file("missing.txt");
    expect_cases({
        {"blank lines take no number, last line without a line end", {"raw2fasta", raw}, 0,
         ">1\nACGT\n>2\nTTGA\n>3\nGG\n", ""},
        {"file cannot be opened", {"raw2fasta", missing}, 1, "", "ERROR: Cannot open RAW file, " + missing + "\n"},
        {"a folder cannot be read", {"raw2fasta", dir.path}, 1, "", "ERROR: Cannot read RAW file, " + dir.path + "\n"},
    });
}

TEST(MergeSam, KeepsOnlyTheFirstHeader) {
    temp_dir dir;
    const std::string a = dir.file("a.sam");
    const std::string b = dir.file("b.sam");
    const std::string bare = dir.file("bare.sam");
    write_file(a, "@HD\tVN:1.0\n\n@SQ\tSN:c\tLN:9\nr1\t0\tc\t1\n");
    // The indented @SQ line counts as a header only once its blanks are cut, so trimming has to
    // come before the test for '@'. The blanks and the CR after r2 go as well.
    write_file(b, "@HD\tVN:1.0\n  @SQ\tSN:c\tLN:9\n\nr2\t16\tc\t5  \r\n");
    write_file(bare, "r0\t4\t*\t0");
    const std::string missing = dir.file("missing.sam");
    // A missing second file leaves the output empty, so both files are opened before any line is
    // copied. A folder opens and fails at the first read, when the lines of the first file are
    // already out.
    expect_cases({
        {"headers of the second file dropped, blanks trimmed first", {"merge_sam", a, b}, 0,
         "@HD\tVN:1.0\n@SQ\tSN:c\tLN:9\nr1\t0\tc\t1\nr2\t16\tc\t5\n", ""},
        {"first file without header", {"merge_sam", bare, b}, 0, "r0\t4\t*\t0\nr2\t16\tc\t5\n", ""},
        {"first file missing", {"merge_sam", missing, b}, 1, "", "Error cannot open: " + missing + "\n"},
        {"second file missing: nothing written", {"merge_sam", a, missing}, 1, "",
         "Error cannot open: " + missing + "\n"},
        {"a folder cannot be read", {"merge_sam", a, dir.path}, 1, "@HD\tVN:1.0\n@SQ\tSN:c\tLN:9\nr1\t0\tc\t1\n",
         "Error cannot read: " + dir.path + "\n"},
    });
}
