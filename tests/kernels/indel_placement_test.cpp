/*
 * Tests the placement of a single insertion or deletion when both ends of a read on the genome are
 * known. The first test compares the packed mismatch search with a plain base-by-base scan on
 * random data. The others give the full placement routine a read whose split point is known and
 * check penalty, CIGAR and counts, or that it refuses. Positions in reads and genomes count from
 * 1.
 */
#include "kernels/indel_placement.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"

namespace {

const auto NUMS = make_num_strings(100);
constexpr int MAT = 5, MM = 15, OPEN = 42, EXT = 2;

// A 9-base left part and an 11-base right part around two extra genome bases
// (deletion) or two extra read bases (insertion); the neighbours of the split
// differ in both placements. The genome starts 3 bases before the read.
const std::string LEFT = "ACGTTGCAT", RIGHT = "AGTCCATGCAG", PREFIX = "GGA", SUFFIX = "TTGCA";

}  // namespace

// The read is laid on the genome twice, once starting at pos and once finishing at end. The search
// must report the first two mismatches of the first placement and the last two of the second.
TEST(IndelPlacement, ExtendOneDelFindsFirstAndLastMismatches) {
    kernel_fixture::packer p;
    MT_random rng;
    for (int trial = 0; trial < 300; ++trial) {
        const int R = 1 + static_cast<int>(rng.uniform_index(40));
        const int G = R + static_cast<int>(rng.uniform_index(12));
        std::string gt = kernel_fixture::random_dna(rng, G), rt = kernel_fixture::random_dna(rng, R);
        // Copies about three bases in four from the genome, so that both clean stretches and
        // mismatches occur.
        for (int j = 0; j < R && j < G; ++j)
            if (rng.uniform_index(4) != 0) rt[j] = gt[j];
        // The range keeps the placement inside the genome: at the largest pos, G - R + 1, the read
        // ends on base G.
        const unsigned pos = 1 + static_cast<unsigned>(rng.uniform_index(static_cast<uint64_t>(G - R + 1)));
        const unsigned end = static_cast<unsigned>(R) + static_cast<unsigned>(rng.uniform_index(static_cast<uint64_t>(G - R + 1)));
        // Values that stand when a scan finds fewer than two mismatches: 0 from the left and R
        // from the right.
        int want[4] = {0, 0, R, R};
        for (int r = 1, n = 0; r <= R && n < 2; ++r)
            if (rt[r - 1] != gt[pos + r - 2]) want[n++] = r;
        // Scans backwards, so want[2] is the last mismatch and want[3] the one before it.
        for (int r = R, n = 0; r >= 1 && n < 2; --r)
            if (rt[r - 1] != gt[end - R + r - 1]) want[2 + n++] = r;
        int got[4];
        p.pack(gt).extend_one_del(got[0], got[1], got[2], got[3], p.pack(rt), pos, end);
        for (int j = 0; j < 4; ++j) ASSERT_EQ(got[j], want[j]) << rt << " " << gt << " " << pos << " " << end;
    }
}

TEST(IndelPlacement, OrderedAlignPlacements) {
    auto with = [](std::string s, int at, char c) {
        s[static_cast<size_t>(at - 1)] = c;
        return s;
    };
    const std::string del_genome = PREFIX + LEFT + "CC" + RIGHT + SUFFIX;
    const std::string ins_genome = PREFIX + LEFT + RIGHT + SUFFIX;
    const std::string del_read = LEFT + RIGHT, ins_read = LEFT + "GG" + RIGHT;
    // The read starts at 4, after the 3-base prefix. With the deletion it ends at 3 + 9 + 2 + 11 =
    // 25, with the insertion at 3 + 9 + 11 = 23. The deletion costs 42 + 2 * 2 = 46; the insertion
    // adds 2 * 5 for bases that cannot match, giving 56. Each mismatch adds 5 + 15 = 20.
    struct {
        const char* what;
        std::string genome, read;
        unsigned end;
        int indel, pen;
        const char* cigar;
        int mm;
    } cases[] = {
        {"deletion", del_genome, del_read, 25, 2, OPEN + 2 * EXT, "9M2D11M", 0},
        {"insertion", ins_genome, ins_read, 23, -2, OPEN + 2 * EXT + 2 * MAT, "9M2I11M", 0},
        {"one mismatch on the left", del_genome, with(del_read, 5, 'C'), 25, 2, OPEN + 2 * EXT + MAT + MM,
         "9M2D11M", 1},
        {"two mismatches", del_genome, with(with(del_read, 5, 'C'), 15, 'G'), 25, 2,
         OPEN + 2 * EXT + 2 * (MAT + MM), "9M2D11M", 2},
        {"three mismatches", del_genome, with(with(with(del_read, 3, 'A'), 5, 'C'), 15, 'G'), 25, 2, -1, "", 2},
        {"over the ceiling", del_genome, del_read, 25, 2, -1, "", 0},
    };
    for (const auto& c : cases) {
        kernel_fixture::packer p;
        std::string cigar = "";
        mm_gap_t gaps{9, 9, 9, 7};
        // One below the deletion's cost of 46, so the same input that succeeds in the first case
        // is now refused.
        const int max_pen = std::string(c.what) == "over the ceiling" ? OPEN + 2 * EXT - 1 : 500;
        int pen = ordered_align(p.pack(c.read), p.pack(c.genome), 4, c.end, c.indel, cigar, gaps, max_pen, MAT, MM,
                                OPEN, EXT, NUMS);
        EXPECT_EQ(pen, c.pen) << c.what;
        EXPECT_EQ(cigar, c.cigar) << c.what;
        // A refused placement returns -1, and its mismatch count is not compared.
        if (pen >= 0) {
            EXPECT_EQ(gaps.mm, c.mm) << c.what;
        }
        // The gap counts are set to 1 even when the mismatches or the ceiling lead to -1, and edge
        // keeps its starting 7.
        EXPECT_EQ(gaps.gap_open, 1) << c.what;
        EXPECT_EQ(gaps.gap_ext, 1) << c.what;
        EXPECT_EQ(gaps.edge, 7) << c.what;
    }
}

TEST(IndelPlacement, OrderedAlignRefusals) {
    kernel_fixture::packer p;
    std::string cigar = "keep";
    mm_gap_t gaps{9, 9, 9, 9};
    // end before the read could end: nothing changes
    EXPECT_EQ(ordered_align(p.pack(LEFT + RIGHT), p.pack(PREFIX + LEFT + "CC" + RIGHT), 4, 19, 2, cigar, gaps, 500,
                            MAT, MM, OPEN, EXT, NUMS),
              -1);
    // Here the refusal comes before any count is written, unlike the refusals in the table above.
    EXPECT_EQ(gaps.mm, 9);
    EXPECT_EQ(gaps.gap_open, 9);
    EXPECT_EQ(cigar, "keep");
    // the split would leave one base on the right
    const std::string left19 = LEFT + "GACTTAGCAT";
    // The lengths agree, as 3 + 19 + 2 + 1 = 25 is the given end, so it is the one-base right part
    // that causes the refusal.
    EXPECT_EQ(ordered_align(p.pack(left19 + "A"), p.pack(PREFIX + left19 + "CC" + "A" + SUFFIX), 4, 25, 2, cigar,
                            gaps, 500, MAT, MM, OPEN, EXT, NUMS),
              -1);
    EXPECT_EQ(cigar, "keep");
    // a placement running past the genome's end
    EXPECT_EQ(ordered_align(p.pack(LEFT + RIGHT), p.pack(PREFIX + LEFT + "CC" + RIGHT), 4, 30, 2, cigar, gaps, 500,
                            MAT, MM, OPEN, EXT, NUMS),
              -1);
    EXPECT_EQ(cigar, "keep");
}
