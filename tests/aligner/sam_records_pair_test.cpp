/*
 * Checks the SAM text written for read pairs by setting up a worker, parameters and pairing state
 * in a fixture and passing a hand-made report to the writer. A test first sets the reads, then the
 * candidates and hit counts, and builds the report last, because the report points at the
 * candidates instead of copying them. The output is read back from the worker's sam_buffer, as
 * whole text or split into lines and columns, or from its two hybrid buffers when the pair is
 * routed away from the SAM. Candidates need not fit the reads where a test looks only at flags,
 * positions or tags.
 */
#include "aligner/sam_records.h"

#include <gtest/gtest.h>

#include "aligner/pairing.h"
#include "common/constants.h"
#include "pair_fixture.h"

using pair_fixture::fixture;
using pair_fixture::sam_lines;

namespace {

// A report of both mates placed with the given candidates, qualities set by hand.
pair_report_t both(const align_loc_pair_t& a, const align_loc_pair_t& b, int q1 = 30, int q2 = 25) {
    // Only the addresses of the two candidates are kept, so they must outlive the write call:
    // callers pass named locals or elements of a list that is not changed afterwards. SM repeats
    // each mate's MAPQ and AM is the smaller one, so the defaults 30 and 25 give AM 25.
    pair_report_t rep;
    rep.r[0] = &a;
    rep.r[1] = &b;
    rep.mapq[0] = q1;
    rep.mapq[1] = q2;
    rep.sm[0] = q1;
    rep.sm[1] = q2;
    rep.am = std::min(q1, q2);
    return rep;
}

// Reports mate m alone. The candidate list must be filled before this call, since r[m] points into
// it, and index tells the writer which entry to leave out of XA. Qualities are not set here; the
// expected lines show MAPQ, AM and SM as 0.
pair_report_t alone(const fixture& f, int m, int index) {
    pair_report_t rep;
    rep.placed = m;
    rep.index = index;
    rep.r[m] = &f.ps.pair_candidates[m][index];
    return rep;
}

// Sets the H0 counts of mate 1 and mate 2 only; a test that needs H1 sets it separately.
void counts(fixture& f, int h0_1, int h0_2) {
    f.ps.counts.h0[0] = h0_1;
    f.ps.counts.h0[1] = h0_2;
}

}  // namespace

TEST(PairRecords, ProperPairLine) {
    // Mate 1 forward at 100, mate 2 forward internally (printed reverse complemented) at 300.
    fixture f;
    // The second read is the reverse complement of the genome text, so mate_reads[1][0], the
    // strand that a forward candidate of mate 2 refers to, equals the genome at 300.
    f.set_pair("p", f.at(100, 100), fixture::revcomp(f.at(300, 100)));
    const align_loc_pair_t a = fixture::loc(-80, true, 100), b = fixture::loc(-80, true, 300);
    counts(f, 1, 1);
    f.ps.report_unpaired = false;
    write_pair_records(*f.w, f.p, f.ps, both(a, b));

    const std::string& seq1 = f.w->mate_reads[0][0].seq;
    const std::string& seq2 = f.w->mate_reads[1][0].seq;
    // FLAG 99 is 1+2+32+64 and 147 is 1+2+16+128. The template runs from 100 to 399, hence 300 and
    // -300. The single 'A' quality marks the first base as sequenced: it leads on mate 1 and ends
    // up last on mate 2, whose qualities are printed reversed.
    EXPECT_EQ(f.w->sam_buffer, "p\t99\tchr1\t100\t30\t100M\t=\t300\t300\t" + seq1 + "\tA" + std::string(99, 'I') +
                                   "\tNM:i:0\tXM:i:0\tXO:i:0\tXG:i:0\tH0:i:1\tH1:i:0\tXL:i:0\tXR:i:0\tXT:A:U"
                                   "\tMD:Z:100\tAM:i:25\tSM:i:30\n"
                                   "p\t147\tchr1\t300\t25\t100M\t=\t100\t-300\t" +
                                   seq2 + "\t" + std::string(99, '5') +
                                   "A\tNM:i:0\tXM:i:0\tXO:i:0\tXG:i:0\tH0:i:1\tH1:i:0\tXL:i:0\tXR:i:0\tXT:A:U"
                                   "\tMD:Z:100\tAM:i:25\tSM:i:25\n");
}

TEST(PairRecords, FlagsAndTemplateLengthsOfBothPlacedMates) {
    // For mate 2 the forward field is the opposite of the SAM strand: fwd2 true sets bit 16 on its
    // own line and bit 32 on mate 1's. In the first row 83 is 1+2+16+64 and 163 is 1+2+32+128; the
    // rows with unpaired set lack bit 2. Positions 500 and 300 with 100M span 300 to 599, so the
    // leftmost mate gets 300 and the other -300.
    struct row {
        bool fwd1;
        uint32_t pos1;
        bool fwd2;
        uint32_t pos2;
        bool unpaired;
        const char *flag1, *flag2, *rnext1, *tlen1, *tlen2;
    } rows[] = {
        {false, 500, false, 300, false, "83", "163", "=", "-300", "300"},
        {true, 100, false, 300, true, "65", "129", "=", "300", "-300"},
        {false, 500, true, 300, true, "113", "177", "=", "-300", "300"},
        // chr2 starts at 3001: another sequence, TLEN 0.
        {true, 100, true, 3200, true, "97", "145", "chr2", "0", "0"},
    };
    for (const row& r : rows) {
        // The writers append to sam_buffer, so a fresh fixture per row keeps the count at two
        // lines.
        fixture f;
        f.set_pair("f", f.at(1, 100), f.at(1, 100));
        const align_loc_pair_t a = fixture::loc(0, r.fwd1, r.pos1), b = fixture::loc(0, r.fwd2, r.pos2);
        counts(f, 1, 1);
        f.ps.report_unpaired = r.unpaired;
        write_pair_records(*f.w, f.p, f.ps, both(a, b));
        const auto lines = sam_lines(f.w->sam_buffer);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0][1], r.flag1) << r.pos1;
        EXPECT_EQ(lines[1][1], r.flag2) << r.pos1;
        EXPECT_EQ(lines[0][6], r.rnext1) << r.pos1;
        EXPECT_EQ(lines[0][8], r.tlen1) << r.pos1;
        EXPECT_EQ(lines[1][8], r.tlen2) << r.pos1;
        // SEQ of each line: mate_reads[m][s] of its candidate's strand.
        EXPECT_EQ(lines[0][9], f.w->mate_reads[0][r.fwd1 ? 0 : 1].seq);
        EXPECT_EQ(lines[1][9], f.w->mate_reads[1][r.fwd2 ? 0 : 1].seq);
    }
}

TEST(PairRecords, TypeLettersAndAlternativesOfBothPlacedMates) {
    fixture f;
    f.p.max_hits = 2;
    f.set_pair("x", f.at(1, 100), f.at(1, 100));
    // Mate 1: the reported one at 1001, another at the same position on the other strand (skipped), four more.
    f.list(0) = {fixture::loc(-80, true, 1001), fixture::loc(-80, false, 1001), fixture::loc(10, true, 101),
                 fixture::loc(10, false, 201, "50M1D50M", 1, 1, 0), fixture::loc(20, true, 3101),
                 fixture::loc(30, true, 401)};
    f.list(1) = {fixture::loc(-80, true, 1201)};
    // A type of 'M' decides the XT letter by itself: mate 2 has an H0 of 1, which would otherwise
    // print U.
    f.list(1)[0].type = 'M';
    counts(f, 2, 1);
    write_pair_records(*f.w, f.p, f.ps, both(f.list(0)[0], f.list(1)[0]));
    const auto lines = sam_lines(f.w->sam_buffer);
    ASSERT_EQ(lines.size(), 2u);
    // Columns 0 to 10 are the mandatory SAM fields; then come NM, XM, XO, XG, H0, H1, XL and XR,
    // which puts XT at 19 and MD at 20. Mate 1 gets R from its H0 count of 2.
    EXPECT_EQ(lines[0][19], "XT:A:R");
    EXPECT_EQ(lines[1][19], "XT:A:M");
    // At most max_hits + 1 entries, last on the line; a single candidate has no XA.
    // Each NM is that of the entry's CIGAR against the genome, here random text.
    EXPECT_EQ(lines[0].back(), "XA:Z:chr1,101,100M,68;chr1,-201,50M1D50M,76;chr2,101,100M,83;");
    EXPECT_EQ(lines[1].back().compare(0, 5, "SM:i:"), 0);

    // S and W are printed as they are, while N falls back to the H0 count, here 1, and prints U.
    for (char type : {'S', 'W', 'N'}) {
        fixture g;
        g.set_pair("x", g.at(1, 100), g.at(1, 100));
        g.list(0) = {fixture::loc(0, true, 1001)};
        g.list(1) = {fixture::loc(0, true, 1201)};
        g.list(0)[0].type = type;
        counts(g, 1, 1);
        write_pair_records(*g.w, g.p, g.ps, both(g.list(0)[0], g.list(1)[0]));
        EXPECT_EQ(sam_lines(g.w->sam_buffer)[0][19], std::string("XT:A:") + (type == 'N' ? 'U' : type));
    }
}

TEST(PairRecords, OneMatePlacedFollowsTheFlagTable) {
    // The placed mate carries bit 8 and the unplaced one bit 4, and the unplaced mate is given the
    // opposite strand. In the first row 105 is 1+8+32+64 and 149 is 1+4+16+128; in the third, mate
    // 2 placed forward internally gives 153, 1+8+16+128.
    struct row {
        int m;
        bool forward;
        const char *placed, *unplaced;
    } rows[] = {{0, true, "105", "149"}, {0, false, "89", "165"}, {1, true, "153", "101"}, {1, false, "169", "85"}};
    for (const row& r : rows) {
        fixture f;
        f.p.barcode_len = 2;
        f.w->barcode_mate1 = "AC";
        f.w->barcode_mate2 = "GT";
        f.set_pair("one", f.at(1, 100), f.at(201, 100));
        f.list(r.m) = {fixture::loc(0, r.forward, 3101), fixture::loc(0, true, 501), fixture::loc(30, true, 701)};
        counts(f, r.m == 0 ? 2 : 0, r.m == 1 ? 2 : 0);
        f.ps.counts.h1[r.m] = 1;
        write_pair_records(*f.w, f.p, f.ps, alone(f, r.m, 0));
        const auto lines = sam_lines(f.w->sam_buffer);
        ASSERT_EQ(lines.size(), 2u);
        // The same s serves both mates: strand 0 of mate 2 is already its reverse complement, so
        // the unplaced mate's SEQ agrees with the opposite strand in its FLAG.
        const int o = 1 - r.m, s = r.forward ? 0 : 1;
        // The placed mate's line comes first even when it is mate 2. Position 3101 becomes chr2
        // 101, as chr2 starts at 3001.
        const std::vector<std::string>& placed = lines[0];
        EXPECT_EQ(placed[1], r.placed);
        EXPECT_EQ(std::vector<std::string>(placed.begin() + 2, placed.begin() + 9),
                  (std::vector<std::string>{"chr2", "101", "0", "100M", "*", "0", "0"}));
        EXPECT_EQ(placed[9], f.w->mate_reads[r.m][s].seq);
        EXPECT_EQ(std::vector<std::string>(placed.begin() + 15, placed.begin() + 20),
                  (std::vector<std::string>{"H0:i:2", "H1:i:1", "XL:i:0", "XR:i:0", "XT:A:R"}));
        EXPECT_EQ(placed[20].compare(0, 5, "MD:Z:"), 0);
        // XA skips the reported index only (the NMs: the mate against random genome text).
        EXPECT_EQ(std::vector<std::string>(placed.begin() + 21, placed.end()),
                  (std::vector<std::string>{"AM:i:0", "SM:i:0", r.m == 0 ? "BC:Z:AC" : "BC:Z:GT",
                                            r.m == 0 ? "XA:Z:chr1,501,100M,74;chr1,701,100M,76;"
                                                     : "XA:Z:chr1,501,100M,86;chr1,701,100M,75;"}));
        const std::vector<std::string>& unplaced = lines[1];
        EXPECT_EQ(unplaced[1], r.unplaced);
        const fast_t& other = f.w->mate_reads[o][s];
        // The unplaced line has no position of its own and names the placed mate's in RNEXT and
        // PNEXT, whereas the placed line leaves those two columns as * and 0. After QUAL only AM,
        // SM and the barcode of its own mate follow.
        EXPECT_EQ(unplaced, (std::vector<std::string>{"one", r.unplaced, "*", "0", "0", "*", "chr2", "101", "0",
                                                      other.seq, other.qual, "AM:i:0", "SM:i:0",
                                                      o == 0 ? "BC:Z:AC" : "BC:Z:GT"}));
    }
}

// Letters other than A, C, G, T are mismatches whatever base they were packed as,
// in the first column too, for a placed mate of every candidate type, alone or
// with its mate, and in its XA entries.
TEST(PairRecords, OddLettersAreMismatchesOfEveryPlacedMate) {
    for (char type : {'N', 'M', 'S', 'W'}) {
        for (bool cigar14 : {false, true}) {
            for (bool alone_placed : {false, true}) {
                SCOPED_TRACE(std::string(1, type) + (cigar14 ? " --cigar14" : "") + (alone_placed ? " alone" : ""));
                fixture f;
                f.p.cigar14 = cigar14;
                f.p.max_hits = 2;
                std::string m1 = f.at(100, 100), m2 = f.at(300, 100);  // m2: the SEQ of mate 2 placed forward
                m1[0] = 'N';
                m1[10] = '.';
                m2[0] = 'n';
                m2[50] = 'R';
                f.set_pair("odd", m1, fixture::revcomp(m2));
                const std::string all_equal = cigar14 ? "100=" : "100M";
                if (!alone_placed) f.list(0) = {fixture::loc(-80, true, 100, all_equal)};
                // The second candidate starts two bases later and clips two, so the odd letter in
                // the first column falls into the clip and only the one at offset 50 counts: 2S,
                // 48 matches, 1X, 49 matches, NM 1.
                f.list(1) = {fixture::loc(-80, true, 300, all_equal), fixture::loc(10, true, 302, cigar14 ? "2S98=" : "2S98M")};
                // The stored candidates claim no mismatches, so the expected NM of 2 has to come
                // from comparing letters at write time, whichever type the reported candidate has.
                f.list(1)[0].type = type;
                counts(f, 1, 1);
                write_pair_records(*f.w, f.p, f.ps, alone_placed ? alone(f, 1, 0) : both(f.list(0)[0], f.list(1)[0]));
                const auto lines = sam_lines(f.w->sam_buffer);
                ASSERT_EQ(lines.size(), 2u);
                const std::vector<std::string>& line2 = lines[alone_placed ? 0 : 1];
                EXPECT_EQ(line2[9], m2);
                // Odd letters at offsets 0 and 50 of 100 leave two runs of 49 matches. With M
                // operations the CIGAR stays 100M and the mismatches show only in NM, XM and MD.
                EXPECT_EQ(line2[5], cigar14 ? "1X49=1X49=" : "100M");
                EXPECT_EQ(std::vector<std::string>(line2.begin() + 11, line2.begin() + 13),
                          (std::vector<std::string>{"NM:i:2", "XM:i:2"}));
                EXPECT_EQ(line2[20], "MD:Z:0" + f.at(300, 1) + "49" + f.at(350, 1) + "49");
                EXPECT_EQ(line2.back(), cigar14 ? "XA:Z:chr1,302,2S48=1X49=,1;" : "XA:Z:chr1,302,2S98M,1;");
                // With mate 2 alone, the other line is the unplaced mate 1, which has no alignment
                // to check.
                if (alone_placed) continue;
                const std::vector<std::string>& line1 = lines[0];
                EXPECT_EQ(line1[5], cigar14 ? "1X9=1X89=" : "100M");
                EXPECT_EQ(std::vector<std::string>(line1.begin() + 11, line1.begin() + 13),
                          (std::vector<std::string>{"NM:i:2", "XM:i:2"}));
                EXPECT_EQ(line1[20], "MD:Z:0" + f.at(100, 1) + "9" + f.at(110, 1) + "89");
            }
        }
    }
}

TEST(PairRecords, UnmappedPairWithItsTail) {
    fixture f;
    f.p.pg_tag = true;
    f.p.has_rg = true;
    f.p.rg = "grp";
    f.set_pair("u", "ACGTA", "GGCAT", false);
    write_unmapped_pair(*f.w, f.p);
    const std::string tail = std::string("\tAM:i:0\tSM:i:0\tRG:Z:grp\tPG:Z:") + PROG_NAME + "\n";
    // FLAG 77 is 1+4+8+64 and 141 is 1+4+8+128. Both sequences appear as read, so for mate 2 this
    // is not the strand 0 record, which holds the reverse complement.
    EXPECT_EQ(f.w->sam_buffer, "u\t77\t*\t0\t0\t*\t*\t0\t0\tACGTA\t*" + tail + "u\t141\t*\t0\t0\t*\t*\t0\t0\tGGCAT\t*" + tail);
}

TEST(PairRecords, HybridRouting) {
    // With both mates placed, one nonzero MAPQ is enough for routing, but two zeros, an XL of 18
    // or gaps of 1 open and 2 extensions keep the pair in the SAM. With mate 1 alone, 2 opens and
    // 9 extensions still route and 3 opens do not. The mapq and xl1 values reach the report only
    // for kind 0.
    struct row {
        int kind;  // 0 both placed, 1 mate 1 alone, 2 unmapped
        int mapq1, mapq2, xl1, gap_open, gap_ext;
        bool routed;
    } rows[] = {
        {0, 0, 0, 10, 0, 0, false}, {0, 10, 0, 10, 0, 0, true},  {0, 0, 10, 17, 1, 1, true},
        {0, 10, 10, 18, 0, 0, false}, {0, 10, 10, 10, 1, 2, false}, {1, 0, 0, 40, 2, 9, true},
        {1, 0, 0, 0, 3, 0, false},    {2, 0, 0, 0, 0, 0, true},
    };
    for (const row& r : rows) {
        for (bool fastq : {true, false}) {
            fixture f;
            f.p.hybrid = true;
            f.set_pair("h", "ACGTT", "GGCAA", fastq);
            f.list(0) = {fixture::loc(0, true, 101, "100M", 0, r.gap_open, r.gap_ext)};
            f.list(1) = {fixture::loc(0, true, 301)};
            counts(f, 1, 1);
            if (r.kind == 0) {
                pair_report_t rep = both(f.list(0)[0], f.list(1)[0], r.mapq1, r.mapq2);
                rep.xl[0] = r.xl1;
                write_pair_records(*f.w, f.p, f.ps, rep);
            } else if (r.kind == 1) {
                write_pair_records(*f.w, f.p, f.ps, alone(f, 0, 0));
            } else {
                write_unmapped_pair(*f.w, f.p);
            }
            // The pair moves as a whole: a routed one leaves no line in the SAM, not even for a
            // mate that was placed.
            EXPECT_EQ(f.w->sam_buffer.empty(), r.routed) << r.kind << " " << r.xl1;
            if (!r.routed) continue;
            // Both mates as read, named /1 and /2; FASTA for reads without qualities.
            EXPECT_EQ(f.w->hybrid_buffer1, fastq ? "@h/1\nACGTT\n+\nAIIII\n" : ">h/1\nACGTT\n");
            EXPECT_EQ(f.w->hybrid_buffer2, fastq ? "@h/2\nGGCAA\n+\nA5555\n" : ">h/2\nGGCAA\n");
        }
    }
}
