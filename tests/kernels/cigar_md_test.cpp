/*
 * Checks the text and counts derived from an alignment: CIGAR strings, mismatch and gap counts,
 * and MD. Cases write paths in alignment order, and path_of reverses them into stored order for
 * path2cigar and path2cigar_local. judge_columns starts instead from a finished CIGAR, the read's
 * letters and the packed genome. The tests share only the number strings in NUMS.
 */
#include "kernels/cigar_md.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"

using kernel_fixture::path_of;

namespace {
const auto NUMS = make_num_strings(100);
}

TEST(CigarMd, GlobalPathToCigar) {
    struct {
        std::string columns;
        bool cigar14;
        const char* cigar;
        // Leading D columns move the position: DDMMMMMD adds 2 and loses its last D, while the DDD
        // inside MMDDDMIMMMMX adds nothing.
        unsigned pos_moved;
        int mm, gap_open, gap_ext, edge;
    } cases[] = {
        {"DDMMMMMD", false, "5M", 2, 0, 0, 0, 5},
        {"MMMIIMMMM", false, "3M2I4M", 0, 0, 1, 1, 3},
        {"XMMM", false, "4M", 0, 0, 0, 0, 3},
        {"MXMM", false, "4M", 0, 1, 0, 0, 3},
        {"MXM", true, "1=1X1=", 0, 1, 0, 0, 2},
        {"MXM", false, "3M", 0, 1, 0, 0, 2},
        {"MMDDDMIMMMMX", false, "2M3D1M1I5M", 0, 1, 2, 2, 2},
        {"MMMMI", false, "4M1I", 0, 0, 1, 0, 4},
        {"DDDD", false, "", 4, 0, 0, 0, 0},
        {"", false, "", 0, 0, 0, 0, 0},
        {std::string(107, 'M'), false, "107M", 0, 0, 0, 0, 106},
    };
    for (const auto& c : cases) {
        unsigned pos = 10;
        // Nonzero starting values show that the counts are overwritten, not added to.
        mm_gap_t g{7, 7, 7, 7};
        EXPECT_EQ(path2cigar(path_of(c.columns), pos, g, NUMS, c.cigar14), c.cigar) << c.columns;
        EXPECT_EQ(pos, 10 + c.pos_moved) << c.columns;
        EXPECT_EQ(g.mm, c.mm) << c.columns;
        EXPECT_EQ(g.gap_open, c.gap_open) << c.columns;
        EXPECT_EQ(g.gap_ext, c.gap_ext) << c.columns;
        EXPECT_EQ(g.edge, c.edge) << c.columns;
    }
}

TEST(CigarMd, BadPathGivesEmptyCigar) {
    unsigned pos = 1;
    mm_gap_t g;
    // The digit becomes code 4, just past the valid 0 to 3. The stored path begins with a zero
    // byte, so the message matches only if written by length, not as a C string.
    const std::string bad = path_of("MM4M");
    testing::internal::CaptureStderr();
    EXPECT_EQ(path2cigar(bad, pos, g, NUMS, false), "");
    EXPECT_EQ(path2cigar_local(bad, 0, 4, g, NUMS, false), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad Path\n" + bad + "\nBad Path\n" + bad + "\n");
}

TEST(CigarMd, LocalPathToClippedCigar) {
    struct {
        const char* columns;
        // Read letters outside the path become S: 10 - 3 - 5 leaves 2S. D columns use no letters,
        // so MMXIIMDDM takes all 7 and gets no clip.
        int start_row, read_len;
        bool cigar14;
        const char* cigar;
        int mm, gap_open, gap_ext;
    } cases[] = {
        {"MMMMM", 3, 10, false, "3S5M2S", 0, 0, 0},
        {"", 0, 100, false, "100S", 0, 0, 0},
        {"MMXIIMDDM", 0, 7, true, "2=1X2I1=2D1=", 1, 2, 2},
        {"XMMM", 1, 5, true, "1S1X3=", 0, 0, 0},
    };
    for (const auto& c : cases) {
        mm_gap_t g{7, 7, 7, 7};
        EXPECT_EQ(path2cigar_local(path_of(c.columns), c.start_row, c.read_len, g, NUMS, c.cigar14), c.cigar)
            << c.columns;
        EXPECT_EQ(g.mm, c.mm) << c.columns;
        EXPECT_EQ(g.gap_open, c.gap_open) << c.columns;
        EXPECT_EQ(g.gap_ext, c.gap_ext) << c.columns;
        // The local form leaves edge as the caller set it.
        EXPECT_EQ(g.edge, 7) << c.columns;
    }
}

// Each aligned column judged on the read letter as written: the MD, the mismatch
// count and the CIGAR with its = and X runs re-drawn.
TEST(CigarMd, JudgedColumns) {
    const std::string genome = "TTTGCATACGTAC";  // aligned bases start at genome position 4
    struct {
        const char* cigar;
        const char* read;
        // Match counts run on across an insertion: 4 on each side of 2I give the 8 in 0G8C0. The 0
        // in 3^TA0C0 keeps the mismatched C apart from the deleted TA.
        const char* md;
        int mm;
        // M runs stay M even over mismatches; = and X runs are split or merged to fit the letters.
        const char* judged_cigar;
    } cases[] = {
        {"10M", "GCATACGTAC", "10", 0, "10M"},
        {"10M", "gcatacgtac", "10", 0, "10M"},  // lower case matches
        {"10M", "ACATACGTAC", "0G9", 1, "10M"},  // the first column counts
        {"10M", "GCATACGTAA", "9C0", 1, "10M"},
        {"10M", "NCATACGTAC", "0G9", 1, "10M"},
        {"10M", "GCATnCGTAC", "4A5", 1, "10M"},
        {"10M", "GCRTAC.TAN", "2A3G2C0", 3, "10M"},
        {"3M2D5M", "GCACGTAC", "3^TA5", 0, "3M2D5M"},
        {"3M2D1M", "GCAT", "3^TA0C0", 1, "3M2D1M"},
        {"5M2I5M", "GCATATTCGTAC", "10", 0, "5M2I5M"},
        {"5M2I5M", "GCATANNNGTAC", "5C4", 1, "5M2I5M"},  // the inserted N are no mismatch
        {"5=2I5=", "GCATATTCGTAC", "10", 0, "5=2I5="},
        {"5=2I5=", "NCATATTCGTAN", "0G8C0", 2, "1X4=2I4=1X"},
        {"2=1X2=", "GCNTA", "2A2", 1, "2=1X2="},
        {"1X4=", "GCATA", "5", 0, "5="},  // an X that the letters contradict
        {"2X", "AA", "0G0C0", 2, "2X"},
        {"4S6M", "TTTTGCATAC", "6", 0, "4S6M"},
        {"4S6M", "NNNNGCATAC", "6", 0, "4S6M"},  // clipped letters are not judged
        {"2S3M1I2M3S", "AAGCAGTAGGG", "5", 0, "2S3M1I2M3S"},
        {"2S2=1X1I2=3S", "AAGCNGTAGGG", "2A2", 1, "2S2=1X1I2=3S"},
    };
    kernel_fixture::packer packer;
    const bit_DNA_t g = packer.pack(genome);
    // One object serves all calls, so results left from the call before would show up as failures.
    column_tags_t cols;
    for (const auto& c : cases) {
        // Position 4 counts from 1: the first aligned base is the G after TTT.
        judge_columns(c.cigar, c.read, g, 4, NUMS, true, cols);
        EXPECT_EQ(cols.md, c.md) << c.cigar << " " << c.read;
        EXPECT_EQ(cols.mm, c.mm) << c.cigar << " " << c.read;
        EXPECT_EQ(cols.cigar, c.judged_cigar) << c.cigar << " " << c.read;
        // Without MD the count and the CIGAR are the same and MD stays empty.
        judge_columns(c.cigar, c.read, g, 4, NUMS, false, cols);
        EXPECT_EQ(cols.mm, c.mm) << c.cigar << " " << c.read;
        EXPECT_EQ(cols.cigar, c.judged_cigar) << c.cigar << " " << c.read;
        EXPECT_EQ(cols.md, "");
    }
    // Counts at or above the size of the table are still written in full.
    const auto small = make_num_strings(5);
    judge_columns("10=", "GCATACGTAA", g, 4, small, true, cols);
    EXPECT_EQ(cols.md, "9C0");
    EXPECT_EQ(cols.cigar, "9=1X");
    unsigned pos = 1;
    mm_gap_t gaps;
    EXPECT_EQ(path2cigar(path_of(std::string(12, 'M')), pos, gaps, small, false), "12M");
}
