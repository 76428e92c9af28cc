/*
 * Checks how many bases quality trimming at the 3' end keeps, first by calling trimmed_length
 * directly on quality strings, then by running the fastq_trim command on files. The function sees
 * only the quality, the lowest length and the threshold; the command cuts sequence and quality to
 * the same length. The command takes its words in the order lowest length, threshold, file.
 */
#include "tools/fastq_trim.h"

#include <gtest/gtest.h>

#include "tool_cases.h"

using test_support::temp_dir;
using test_support::write_file;
using tool_cases::expect_cases;

TEST(FastqTrim, KeptLength) {
    struct Case {
        const char* what;
        std::string qual;
        int32_t min_len, threshold;
        size_t kept;
    };
    // A base adds the threshold minus its Phred value (byte minus 33): with threshold 20, '#' adds
    // 18 and 'I' takes 20 away. The base with the highest sum is the last one kept, so position 7,
    // counted from 0, means 8 bases. The scan ends at a negative sum or at position min_len - 1, a
    // min_len below 1 counting as 1. With the threshold at 2147483647, two '#' already exceed 32
    // bits.
    const std::vector<Case> cases = {
        // sums from the 3' end 18, 36, 54, 34, 14, then -6 stops; the best, 54, at position 7
        {"three poor bases, two good ones lost to the sum", "IIIIIII###", 5, 20, 8},
        {"a last poor base alone is kept", "IIIII#", 1, 20, 6},
        {"first tested base already negative: untouched", "#####I", 1, 20, 6},
        {"read shorter than min_len kept whole", "####", 5, 20, 4},
        {"never below min_len", "II########", 4, 20, 4},
        {"min_len 0 scans down to the first base, keeps at least one", "#####", 0, 20, 1},
        {"negative min_len is the same", "#####", -7, 20, 1},
        {"the lowest min_len too", "#####", INT32_MIN, 20, 1},
        {"the best sum's base is kept", "I#####", 0, 20, 2},
        // '5' is Phred 20: sums 18, 36, 36, 54, 72, 72 (position 1), 52
        {"equal best sums: the one nearer the 3' end wins", "I5##5##", 1, 20, 3},
        {"a threshold near the limit does not overflow the sums", std::string(5000, '#'), 1, 2147483647, 1},
        {"nor with quality bytes below '!'", std::string("#\x01 #"), 1, 2147483647, 1},
        {"low threshold trims nothing", "IIII", 1, 2, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(trimmed_length(c.qual, c.min_len, c.threshold), c.kept) << c.what;
}

TEST(FastqTrim, Command) {
    temp_dir dir;
    const std::string reads = dir.file("reads.fq");
    // r2 has 3 bases, under the lowest length of 5, so it passes unchanged at threshold 20 but
    // still becomes a lone N at threshold 0.
    write_file(reads, "@r1 desc\nACGTACGTAC\n+\nIIIIIII###\n@r2\nACG\n+\n###\n");
    const std::string empty = dir.file("empty.fq");
    write_file(empty, "");
    const std::string fasta_later = dir.file("later.fq");
    write_file(fasta_later, "@a\nAC\n+\nII\n>b x\nAC\n");
    const std::string short_qual = dir.file("short.fq");
    // The last quality ends with the file, without a newline; the record must be reported and not
    // silently dropped.
    write_file(short_qual, "@a\nAC\n+\nII\n@b\nACGT\n+\nII");
    const std::string missing = dir.file("missing.fq");
    expect_cases({
        {"trimmed, short read untouched", {"fastq_trim", "5", "20", reads}, 0,
         "@r1 desc\nACGTACGT\n+\nIIIIIII#\n@r2\nACG\n+\n###\n", ""},
        {"threshold 0 makes every read N", {"fastq_trim", "5", "0", reads}, 0, "@r1 desc\nN\n+\n#\n@r2\nN\n+\n#\n", ""},
        {"negative threshold too", {"fastq_trim", "5", "-1", reads}, 0, "@r1 desc\nN\n+\n#\n@r2\nN\n+\n#\n", ""},
        {"empty file", {"fastq_trim", "5", "20", empty}, 0, "", ""},
        {"FASTA record ends the run", {"fastq_trim", "1", "20", fasta_later}, 2, "@a\nAC\n+\nII\n",
         "Error: not FASTQ file: b x\n"},
        {"short quality at the end is an error", {"fastq_trim", "1", "20", short_qual}, 2, "@a\nAC\n+\nII\n",
         "Error: malformed FASTQ record in input file: " + short_qual + "\n"},
        {"missing input", {"fastq_trim", "1", "20", missing}, 3, "",
         "Error: cannot open input file: " + missing + "\n"},
    });
}
