/*
 * Checks that six text and FASTQ commands answer a wrong number of words with their full usage
 * text on standard error, nothing on standard output and status 3. The expected texts are kept as
 * local strings and handed to expect_cases, which runs each command and adds the banner to the
 * expected error.
 */
#include <gtest/gtest.h>

#include "tool_cases.h"

using tool_cases::expect_cases;

// The texts repeat what the print_usage functions write, spelling and spacing included, so a
// change to one side needs the same change on the other.
TEST(ToolUsage, WrongWordCountsPrintTheUsageTextAndReturnThree) {
    const std::string subseq =
        "Usage: kelvora subseq <chr_file> <start> <end>\n"
        "    chr_file -- FASTA file containing only one sequence\n"
        "    start    -- one based start position (inclusive)\n"
        "    end      -- one based end position (inclusive)\n"
        "Extract a sub-sequence from a FASTA file, must be only 1 sequence in the FASTA file\n\n";
    const std::string raw2fasta =
        "Usage: kelvora raw2fasta <raw_file>\n"
        "    raw_file  -- Input text file, one line per read\n"
        "Converts raw reads into FASTA file, Outputs to stdout\n\n";
    const std::string merge_sam =
        "Usage: kelvora merge_sam <sam_file> <other_sam_file>\n"
        "    sam_file       -- First SAM file, the headers will be preserved\n"
        "    other_sam_file -- Second SAM file\n"
        "Merge two SAM files, probably generated from hybrid mode alignment\n\n";
    // qual_convert prints its "Original format: " line only after the word count is accepted, so
    // the usage text must stand alone here.
    const std::string qual_convert =
        "Usage: kelvora qual_convert <original_format> <new_format> <input_file>\n"
        "-- Format --\n"
        "    S - Sanger or Illumina 1.8+ format [Phred + 33]\n"
        "    X - Solexa format [Solexa + 64]\n"
        "    I - Illumina 1.3+ or 1.5+ format [Phred + 64]\n"
        "-- Params --\n"
        "    original_format -- Quality format of the input file (S, X or I)\n"
        "    new_format      -- Quality format to write (S or I)\n"
        "    input_file      -- FASTQ file to convert, plain or gzip\n"
        "Covert the quality format of FASTQ files\n\n";
    const std::string fastq_trim =
        "Usage: kelvora fastq_trim <min_len> <Phred_score> <FASTQ_file>\n"
        "    min_len        -- Minimum length of read after trimming\n"
        "    Phred_score    -- Phred score threshold (reads must be Sanger quals)\n"
        "    FASTQ_file     -- FASTQ file to trim, Sanger qualities, plain or gzip\n"
        "Trim a FASTQ file BWA style, reads trimmed to zero are replaced by a single N\n\n";
    const std::string fastq_stats = "Usage: kelvora fastq_stats <FASTQ file>\nGet stats for a FASTQ file\n\n";
    // File words such as "f" need not exist, because the count is checked before a file is opened.
    // An empty word still counts as a word: "f" and "" make two, one too many for fastq_stats.
    expect_cases({
        {"subseq alone", {"subseq"}, 3, "", subseq},
        {"subseq with four words", {"subseq", "f", "1", "2", "3"}, 3, "", subseq},
        {"raw2fasta alone", {"raw2fasta"}, 3, "", raw2fasta},
        {"raw2fasta with two words", {"raw2fasta", "a", "b"}, 3, "", raw2fasta},
        {"merge_sam with one word", {"merge_sam", "a"}, 3, "", merge_sam},
        {"merge_sam with three words", {"merge_sam", "a", "b", "c"}, 3, "", merge_sam},
        {"qual_convert with two words", {"qual_convert", "S", "I"}, 3, "", qual_convert},
        {"fastq_trim with four words", {"fastq_trim", "1", "2", "f", "g"}, 3, "", fastq_trim},
        {"fastq_stats alone", {"fastq_stats"}, 3, "", fastq_stats},
        {"fastq_stats with an empty word too", {"fastq_stats", "f", ""}, 3, "", fastq_stats},
    });
}
