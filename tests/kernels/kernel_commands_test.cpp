/*
 * Runs the two alignment commands as a user would and compares exit status, standard output and
 * standard error with fixed text. Most tests go through a helper that starts the program with a
 * list of words, the first being the command name. One calls the command function directly because
 * its arguments are too long, and the last checks the display routine alone. Changes to printed
 * text, even in spacing, have to be repeated in these expectations.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "kernel_fixture.h"
#include "kernels/alignment_display.h"
#include "kernels/all_sw.h"
#include "support/test_support.h"

using test_support::banner;
using test_support::run_kelvora;

namespace {

// Compared in full with what the command prints after the banner, including the blank line at the
// end.
const char* ALL_SW_USAGE =
    "Usage: kelvora all_sw <ref_seq> <read_seq> <band> <mat> <mm> <gap> <extend> <m_sw> <mm_sw> <gap_sw> "
    "<extend_sw> <end_len>\n"
    "    ref_seq     -- Reference sequence\n"
    "    read_seq    -- Read sequence\n"
    "    band        -- Maximum gap allowable in either read or reference\n"
    "                    (Larger gaps may be found, but not guaranteed)\n"
    "\n"
    "    mat         -- Match score (Needleman-Wunsch)\n"
    "    mm          -- Mismatch penalty (Needleman-Wunsch)\n"
    "    gap         -- Gap open penalty (Needleman-Wunsch)\n"
    "    extend      -- Gap extension penalty (Needleman-Wunsch)\n"
    "\n"
    "    m_sw        -- Match score (Smith-Waterman)\n"
    "    mm_sw       -- Mismatch penalty (Smith-Waterman)\n"
    "    gap_sw      -- Gap penalty (Smith-Waterman)\n"
    "    extend_sw   -- Gap extension penalty (Smith-Waterman)\n"
    "\n"
    "    end_len     -- Penalize extensions on the end (this far) like mismatches\n"
    "Run both Smith-Waterman (Local), Needleman-Wunsch (global) alignments\n"
    "and ungapped alignment to evaluate penalty scores.\n\n";

const char* AFFINE_NW_USAGE =
    "Usage: kelvora affine_nw <ref_seq> <read_seq> <band> <mat> <mm> <gap> <extend> <end_len>\n"
    "    ref_seq     -- Reference sequence\n"
    "    read_seq    -- Read sequence\n"
    "    band        -- Maximum gap allowable in either read or reference\n"
    "                    (Larger gaps may be found, but not guaranteed)\n"
    "\n"
    "    mat         -- Match score\n"
    "    mm          -- Mismatch penalty\n"
    "    gap         -- Gap open penalty\n"
    "    extend      -- Gap extension penalty\n"
    "    end_len     -- Penalize extensions on the end (this far) like mismatches\n"
    "Affine gap penalty Needleman-Wunsch, same algorithm used internally\n\n";

// After the two sequences come the band of 2, the four global scores, the four local scores and an
// end length of 0. The band is at index 3, which the huge-band test relies on.
std::vector<std::string> all_sw_words(const std::string& ref, const std::string& read) {
    return {"all_sw", ref, read, "2", "5", "15", "40", "2", "5", "15", "40", "2", "0"};
}

}  // namespace

TEST(KernelCommands, AllSwWorkedExample) {
    // The read fits the reference exactly at both its start and its end, so the output also shows
    // which copy each method picks.
    auto r = run_kelvora(all_sw_words("ACGTACGT", "ACGT"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner() + "Start alignment\n");
    // The global sections choose the second copy and the local and ungapped ones the first. The
    // path is printed from the end of the alignment to its start: 00002222 stands for four
    // deletions followed by four matches. The local score is 4 * 5 = 20.
    EXPECT_EQ(r.out,
              "Non-affine, ends-free (on reference) Needleman-Wunsch\n"
              "Penalty = 0\n"
              "        \n"
              "ACGTACGT\n"
              "----ACGT\n"
              "Affine, ends-free (on reference) Needleman-Wunsch\n"
              "Penalty = 0\n"
              "Path: 00002222\n"
              "        \n"
              "ACGTACGT\n"
              "----ACGT\n"
              "Broken Affine, ends-free (on reference) Needleman-Wunsch\n"
              "Penalty = 0\n"
              "Path: 00002222\n"
              "Affine, Smith-Waterman\n"
              "Score = 20\n"
              "Cigar: 4=\n"
              "Mismatch:   0\n"
              "Gap open:   0\n"
              "Gap extend: 0\n"
              "|ACGT|ACGT\n"
              "|ACGT|\n"
              "Mismatch only alignment\n"
              "Mismatch: 0\n"
              "ACGTACGT\n"
              "ACGT\n");
}

TEST(KernelCommands, AllSwLocalDisplayAndSections) {
    // Local stretch after two reference bases; read as long as the reference: no ungapped section.
    auto r = run_kelvora(all_sw_words("TTACGTAC", "acgtacgt"));
    EXPECT_EQ(r.status, 0);
    // No start line follows the banner here, in contrast to the shorter read above, which gets the
    // ungapped section.
    EXPECT_EQ(r.err, banner());
    // Six equal bases give 6 * 5 = 30 and the last two are clipped. The read is in lower case, so
    // letter case must not affect matching, yet the display keeps it.
    EXPECT_NE(r.out.find("Score = 30\nCigar: 6=2S\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TT|ACGTAC|\n  |acgtac|gt\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Mismatch only"), std::string::npos);

    r = run_kelvora(all_sw_words("GGTTACGTCA", "ACCT"));
    EXPECT_EQ(r.status, 0);
    // The best ungapped place is offset 4, where ACCT differs from ACGT in one base; the read is
    // indented to that offset.
    EXPECT_NE(r.out.find("Mismatch only alignment\nMismatch: 1\nGGTTACGTCA\n    ACCT\n"), std::string::npos)
        << r.out;
}

TEST(KernelCommands, AffineNwAnchorsAndIndelTest) {
    auto r = run_kelvora({"affine_nw", "ACGTTACGTAAACG", "ACGTACGTA", "3", "5", "15", "40", "2", "0"});
    EXPECT_EQ(r.status, 0);
    // One deleted base costs 40 + 2 = 42, and free ends make the four trailing columns cost
    // nothing. With the right end anchored they would add 40 + 4 * 2 = 48, so four mismatches at 5
    // + 15 each, 80 in total, win. With both ends anchored, 42 + 48 = 90 is the result.
    EXPECT_EQ(r.out,
              "No Anchor\nScore = 42\n              \nACGTTACGTAAACG\nACG-TACGTA----\n"
              "Left Anchor\nScore = 42\n              \nACGTTACGTAAACG\nACG-TACGTA----\n"
              "Right Anchor\nScore = 80\n          ****\nACGTTACGTAAACG\n-----ACGTACGTA\n"
              "Both Anchor\nScore = 90\n              \nACGTTACGTAAACG\nACG-TACGTA----\n");
    // A reverse search limited to index 0 tests whether the text starts with this string; more
    // output may follow.
    EXPECT_EQ(r.err.rfind(banner() + "line_bit.size()9\ngenome.size()14\nstart_pos:  4\n", 0), 0u) << r.err;
    // The CIGAR 1M2I6M uses all 9 read bases but only 7 genome bases, which fits a start of 4 and
    // an end of 10.
    EXPECT_NE(r.err.find("end_pos:  10\ndiff:       76\ncigar:      1M2I6M\nstart_pos:  5\n"), std::string::npos)
        << r.err;
}

TEST(KernelCommands, UsageAndErrors) {
    // The first two lists are too short and give the usage text. The others have the right number
    // of words and fail on their values: a read longer than the reference, a negative number, or
    // scores that fit an int by themselves but are too large once the sequence length is
    // considered.
    struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"all_sw", "ACGT", "ACG"}, ALL_SW_USAGE},
        {{"affine_nw", "ACGT", "ACG", "2", "5", "15", "40", "2"}, AFFINE_NW_USAGE},
        {all_sw_words("ACG", "ACGT"), "ERROR: Read length should be less than reference length\n"},
        {{"affine_nw", "ACG", "ACGT", "2", "5", "15", "40", "2", "0"},
         "ERROR: Read length should be less than reference length\n"},
        {{"affine_nw", "ACGT", "ACG", "2", "5", "-15", "40", "2", "0"},
         "ERROR: Band, scores and penalties should not be negative\n"},
        {{"all_sw", "ACGT", "ACG", "-1", "5", "15", "40", "2", "5", "15", "40", "2", "0"},
         "ERROR: Band, scores and penalties should not be negative\n"},
        {{"all_sw", "ACGT", "ACG", "2", "5", "15", "40", "2", "5", "15", "2000000000", "2", "0"},
         "ERROR: Scores and penalties are too large for sequences of this length\n"},
        {{"affine_nw", "ACGT", "ACG", "2", "5", "100000000", "40", "2", "0"},
         "ERROR: Scores and penalties are too large for sequences of this length\n"},
    };
    for (const auto& c : cases) {
        auto r = run_kelvora(c.words);
        EXPECT_EQ(r.status, 3) << c.err;
        // Errors must be the whole of standard error after the banner, with nothing on standard
        // output, so that a failed run cannot pass for a result.
        EXPECT_EQ(r.err, banner() + c.err);
        EXPECT_EQ(r.out, "");
    }
}

// A band word past the int range reads as 2147483647: it must align as a band
// covering both sequences does, not overflow into "Penalty = -1".
TEST(KernelCommands, HugeBandAlignsAsAWideBand) {
    for (const char* huge : {"99999999999999999999", "2147483647"}) {
        auto wide = all_sw_words("GATTACAGATTACA", "GATACAGTTAC");
        auto words = wide;
        // The sequences have 14 and 11 bases, so a band of 25 already spans both and a larger one
        // can change nothing.
        wide[3] = "25";
        words[3] = huge;
        auto expected = run_kelvora(wide), r = run_kelvora(words);
        EXPECT_EQ(r.status, 0) << huge;
        EXPECT_EQ(r.out, expected.out) << huge;
        // Equality alone would pass if both runs printed the same wrong penalty, so that text is
        // ruled out separately.
        EXPECT_EQ(r.out.find("Penalty = -1"), std::string::npos) << huge;

        std::vector<std::string> nw_wide = {"affine_nw", "GATTACAGATTACA", "GATACAGTTAC", "25", "2", "5", "15", "40", "0"};
        std::vector<std::string> nw_words = nw_wide;
        nw_words[3] = huge;
        expected = run_kelvora(nw_wide);
        r = run_kelvora(nw_words);
        EXPECT_EQ(r.status, 0) << huge;
        EXPECT_EQ(r.out, expected.out) << huge;
        // This command writes its indel trace to standard error, so that stream is compared too.
        EXPECT_EQ(r.err, expected.err) << huge;
    }
}

TEST(KernelCommands, AllSwRefusesReadsBeyondNumberTable) {
    // Too long for one command line: called in the process.
    auto words = all_sw_words(std::string(65600, 'A'), std::string(65536, 'A'));
    // The function expects only the arguments, without the command name that the program strips
    // off.
    words.erase(words.begin());
    testing::internal::CaptureStderr();
    EXPECT_EQ(all_sw(words), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Read length should be less than or equal to 65535\n");
}

TEST(KernelCommands, DisplayMarksMismatchesOnly) {
    std::ostringstream out;
    // The columns pair G with a gap, A with A, C with G, T with T, a gap with C, and A with A.
    // Only the third gets a star; the two gap columns stay blank in the marker line.
    print_SW_path2(out, kernel_fixture::path_of("DMXMIM"), "GACTA", "AGTCA");
    EXPECT_EQ(out.str(), "  *   \nGACT-A\n-AGTCA\n");
    std::ostringstream empty;
    print_SW_path2(empty, "", "ACGT", "ACG");
    // An empty path prints three empty lines even though both sequences have bases.
    EXPECT_EQ(empty.str(), "\n\n\n");
}
