/*
 * Runs the program with command words it doesn't accept and pins the whole reply: exit status 2,
 * nothing on standard output, and the banner followed by the command listing on standard error.
 * The run helper and the banner come from the shared test support.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

using test_support::banner;
using test_support::run_kelvora;

namespace {

// Compared by equality, so every blank and line end counts; a command added to or reworded in the
// program's listing needs the same edit here.
const char* LISTING =
    "Usage: kelvora <option>\n"
    "Options:\n"
    "-== Main ==-\n"
    "  index          -- Index the reference\n"
    "  align          -- Align reads to generate SAM file\n"
    "\n"
    "-== Benchmarking ==-\n"
    "  random_genome  -- Generate a new genome file with random mutations\n"
    "  gap_reads      -- Generate random reads from the genome (output in FASTQ)\n"
    "  single_reads   -- Generate random reads from the genome, better, single (output in FASTQ)\n"
    "  pair_reads     -- Generate random reads from the genome, better, paired-end (output in FASTQ)\n"
    "  check_single   -- Check the alignment in SAM format (names from genome_reads, needs map)\n"
    "  check_pair     -- Check the alignment of paired-end reads in SAM format (names from genome_reads, needs map)\n"
    "  check_edits    -- Check the edits found in VCF file are in the correct locations (needs .edit)\n"
    "\n"
    "-== Useful Tools ==-\n"
    "  raw2fasta      -- Convert RAW reads to FASTA format\n"
    "  subseq         -- Extract a region from a single chromosome FASTA file\n"
    "  qual_convert   -- Convert the quality of FASTQ files\n"
    "  fastq_trim     -- Trim BWA style [not implemented yet]\n"
    "  fastq_filter   -- Only output reads with a percentage of bases above a certain quality\n"
    "  fq_len_filter  -- Reject reads less than some length\n"
    "  fastq_stats    -- Get some statistics from the FASTQ file\n"
    "  merge_sam      -- Concatenate two SAM files, not BAM\n"
    "  sample_reads   -- Randomly select some reads from a FASTQ file\n";

}  // namespace

TEST(Entry, NoOrUnknownCommandWordPrintsBannerListingAndTwo) {
    // The empty list passes no word at all, while {""} passes one empty word. "INDEX" and "Align"
    // differ from listed commands just by case, which pins case-sensitive matching, and the last
    // row adds an argument that must not change the reply.
    const std::vector<std::vector<std::string>> cases = {{}, {""}, {"INDEX"}, {"Align"}, {"no_such_command", "x"}};
    for (const auto& words : cases) {
        auto r = run_kelvora(words);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, banner() + LISTING);
        EXPECT_EQ(r.out, "");
    }
}
