/*
 * Checks the conversion of alignment paths to CIGAR strings and of CIGAR strings to MD text. Paths
 * are written in alignment order and turned into the kernel's form by a fixture helper. The global
 * form drops outer deletions and moves the position instead, while the local form adds soft clips.
 * Both fill in mismatch and gap counts, and a shared table supplies the text of small numbers.
 */
#include "kernels/cigar_md.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"

using kernel_fixture::path_of;

namespace {
// Holds fewer entries than the 107-column case needs, so that case goes past the table.
const auto NUMS = make_num_strings(100);
}

TEST(CigarMd, GlobalPathToCigar) {
    // Leading D columns move pos and trailing ones are dropped, so DDMMMMMD gives 5M and a move of
    // 2. A gap of n columns adds 1 to gap_open and n - 1 to gap_ext: 3D and 1I together give 2 and
    // 2. An X in the first column is left out of mm, while one in the last column counts.
    struct {
        std::string columns;
        bool cigar14;
        const char* cigar;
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
        // Starts from 7 so that a count left unwritten shows up, even for an empty path, where 0
        // is expected.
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
    // The digit 4 is not one of the column letters, and both converters must give up on the whole
    // path instead of returning a partial CIGAR.
    const std::string bad = path_of("MM4M");
    testing::internal::CaptureStderr();
    EXPECT_EQ(path2cigar(bad, pos, g, NUMS, false), "");
    EXPECT_EQ(path2cigar_local(bad, 0, 4, g, NUMS, false), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad Path\n" + bad + "\nBad Path\n" + bad + "\n");
}

TEST(CigarMd, LocalPathToClippedCigar) {
    // The tail clip is what remains of the read: 10 - 3 - 5 = 2 for the first case. D columns use
    // no read bases, so MMXIIMDDM covers all 7 and gets no clip.
    struct {
        const char* columns;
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
        // The local form leaves edge alone, so the starting 7 survives.
        EXPECT_EQ(g.edge, 7) << c.columns;
    }
}

TEST(CigarMd, MdText) {
    const std::string genome = "TTTGCATACGTAC";  // aligned bases start at genome position 4
    // Insertions and clips do not interrupt a match count, so 5M2I5M gives 10. For 3M2D1M, GCA
    // matches, TA is deleted and read T meets genome C, which gives 3^TA0C0; the zeros keep
    // numbers between and after the letters.
    struct {
        const char* cigar;
        const char* read;
        const char* md;
    } cases[] = {
        {"10M", "GCATACGTAC", "10"},
        {"10M", "ACATACGTAC", "0G9"},
        {"10M", "GCATACGTAA", "9C0"},
        {"3M2D5M", "GCACGTAC", "3^TA5"},
        {"3M2D1M", "GCAT", "3^TA0C0"},
        {"5M2I5M", "GCATATTCGTAC", "10"},
        {"5=2I5=", "GCATATTCGTAC", "10"},
        {"2X", "AA", "0G0C0"},
        {"4S6M", "TTTTGCATAC", "6"},
        {"2S3M1I2M3S", "AAGCAGTAGGG", "5"},
    };
    kernel_fixture::packer p;
    bit_DNA_t g = p.pack(genome);
    for (const auto& c : cases) EXPECT_EQ(generate_MD(c.cigar, p.pack(c.read), g, 4, NUMS), c.md) << c.cigar;
    // Counts at or above the size of the table are still written in full.
    const auto small = make_num_strings(5);
    EXPECT_EQ(generate_MD("10M", p.pack("GCATACGTAA"), g, 4, small), "9C0");
    unsigned pos = 1;
    mm_gap_t gaps;
    EXPECT_EQ(path2cigar(path_of(std::string(12, 'M')), pos, gaps, small, false), "12M");
}
