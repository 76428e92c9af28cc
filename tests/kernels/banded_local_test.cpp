/*
 * Runs the banded Smith-Waterman kernel on short packed sequences and checks the score, path,
 * genome position and read rows it returns. Each test sets up a workspace for one read and a
 * window width, then aligns it to the window that starts at a 1-based genome position. The cases
 * cover clipping, ties, a gap, a refused position, scores above 16 bits and a window that passes
 * the genome's end.
 */
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "kernels/sw_nw.h"

using kernel_fixture::path_of;

namespace {

struct local_result {
    int score;
    std::string path;
    unsigned pos, start_row, end_row;
};

// Passes the result's own fields as in-out arguments. The position goes in as the window start and
// comes back as the base just before the aligned stretch.
local_result run_local(sw_nw& ws, const bit_DNA_t& g, unsigned pos) {
    local_result r{0, "", pos, 0, 0};
    r.score = ws.sw_path(r.path, r.pos, r.start_row, r.end_row, 0, g);
    return r;
}

}  // namespace

TEST(BandedLocal, StretchesClipsAndEmptyResult) {
    const std::string read = "GATTACAGCT";
    // With 5 per match, ten equal bases give 50. In the first case the stretch begins 3 bases into
    // the window, so pos moves by 3 - 1 = 2; a stretch at the window start moves it by -1. The
    // empty result also gives -1, with both rows 0.
    struct {
        const char* what;
        std::string read, genome;
        int score;
        std::string columns;
        unsigned pos_moved, start_row, end_row;
    } cases[] = {
        {"equal stretch", read, "TCA" + read + "G", 50, "MMMMMMMMMM", 2, 0, 10},
        {"three leading bases differ", "CCC" + read.substr(3), "TCA" + read + "G", 35, "MMMMMMM", 5, 3, 10},
        {"nothing shared", "AAAAAAAAAA", "CCCCCCCCCCCCCC", 0, "", static_cast<unsigned>(-1), 0, 0},
        // Both halves score 25; the one whose end cell comes first in row-major order wins.
        {"first of two equal stretches", "ACGTAGGGGG", "ACGTATTTTTGGGGG", 25, "MMMMM", static_cast<unsigned>(-1), 0, 5},
    };
    for (const auto& c : cases) {
        kernel_fixture::packer p;
        sw_nw ws;
        // The width equals the genome's length, so the window covers the whole genome of the case.
        kernel_fixture::setup(ws, p, c.read, static_cast<int>(c.genome.size()), 5);
        bit_DNA_t g = p.pack(c.genome);
        const unsigned base = 10;
        // Nine leading bases put the genome of the case at position 10, so the kernel must honour
        // a start other than 1.
        bit_DNA_t padded = p.pack(std::string(base - 1, 'T') + c.genome);
        local_result r = run_local(ws, padded, base);
        EXPECT_EQ(r.score, c.score) << c.what;
        EXPECT_EQ(r.path, path_of(c.columns)) << c.what;
        // Adding the unsigned form of -1 wraps round to base - 1, here 9.
        EXPECT_EQ(r.pos, base + c.pos_moved) << c.what;
        EXPECT_EQ(r.start_row, c.start_row) << c.what;
        EXPECT_EQ(r.end_row, c.end_row) << c.what;
    }
}

TEST(BandedLocal, GapsAndTheirTieBreaks) {
    kernel_fixture::packer p;
    sw_nw ws;
    // Twelve equal bases on each side of one extra reference base: 24 x 5 - 40.
    const std::string left = "GATTACAGCTTG", right = "CAAGTCCATGCA";
    kernel_fixture::setup(ws, p, left + right, 25, 2);
    bit_DNA_t g = p.pack(left + "T" + right);
    local_result r = run_local(ws, g, 1);
    // Either half alone scores 60, so paying 40 to join them is the better choice.
    EXPECT_EQ(r.score, 80);
    EXPECT_EQ(r.path, path_of(std::string(12, 'M') + "D" + std::string(12, 'M')));
}

TEST(BandedLocal, PosZeroChangesNothing) {
    kernel_fixture::packer p;
    sw_nw ws;
    kernel_fixture::setup(ws, p, "ACGTACGT", 12, 2);
    bit_DNA_t g = p.pack("ACGTACGTACGT");
    std::string path = "old";
    // The odd starting values would show any write made before the refusal; positions count from
    // 1, so 0 is not a valid start.
    unsigned pos = 0, start_row = 7, end_row = 9;
    testing::internal::CaptureStderr();
    ws.sw_path(path, pos, start_row, end_row, 0, g);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR[sw_path]: index 0\n");
    EXPECT_EQ(path, "old");
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(start_row, 7u);
    EXPECT_EQ(end_row, 9u);
}

TEST(BandedLocal, ScoresBeyondSixteenBitsStayExact) {
    // 100 x 400 does not fit a 16-bit cell; the workspace widens its cells instead of wrapping.
    kernel_fixture::packer p;
    MT_random rng;
    const std::string read = kernel_fixture::random_dna(rng, 100);
    sw_nw ws;
    kernel_fixture::setup(ws, p, read, 104, 2);
    // The score is raised after set-up, so the call must cope with it whatever scores set-up saw.
    // The result, 40000, lies above the signed 16-bit limit of 32767.
    ws.sw_match = 400;
    bit_DNA_t g = p.pack("AC" + read + "GT");
    local_result r = run_local(ws, g, 1);
    EXPECT_EQ(r.score, 40000);
    EXPECT_EQ(r.path, path_of(std::string(100, 'M')));
    EXPECT_EQ(r.pos, 2u);
    EXPECT_EQ(r.end_row, 100u);
}

TEST(BandedLocal, WindowPastGenomeEndReadsNoBaseThere) {
    kernel_fixture::packer p;
    const std::string read = "GATTACAGCT";
    sw_nw ws;
    kernel_fixture::setup(ws, p, read, 14, 2);
    bit_DNA_t g = p.pack("CC" + read);  // the window from 3 runs four columns past the end
    // The genome has 12 bases and the window covers columns 3 to 16. The read matches from
    // position 3, so pos comes back as 2.
    local_result r = run_local(ws, g, 3);
    EXPECT_EQ(r.score, 50);
    EXPECT_EQ(r.pos, 2u);
    EXPECT_EQ(r.end_row, 10u);
}
