#include "aligner/sam_records.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

using report_fixture::fixture;

namespace {

single_report_t mapped(const align_loc_t* r, int index, int h0, int h1, int mapq, int xl, int xr = 0, int xd = 0) {
    single_report_t rep;
    rep.mapped = true;
    rep.r = r;
    rep.index = index;
    rep.h0 = h0;
    rep.h1 = h1;
    rep.mapq = mapq;
    rep.xl = xl;
    rep.xr = xr;
    rep.xd = xd;
    return rep;
}

const char* const MAPPED_FORWARD =
    "r1\t0\tchr2\t3\t37\t10M\t*\t0\t0\tTTACCGATTA\tABCDEFGHIJ\tNM:i:1\tXM:i:1\tXO:i:0\tXG:i:0\tH0:i:1\tH1:i:0"
    "\tXL:i:12\tXR:i:0\tXD:i:0\tXT:A:U\tMD:Z:4A5\n";

}  // namespace

TEST(SamRecords, MappedLineOnEitherStrand) {
    fixture f;
    f.add_best(fixture::loc(15, true, 43, "10M", 1));
    write_single_record(*f.w, f.p, mapped(&f.w->mate_store[0].best[0], 0, 1, 0, 37, 12));
    EXPECT_EQ(f.w->sam_buffer, MAPPED_FORWARD);
    EXPECT_EQ(f.w->hybrid_buffer1, "");

    // Reverse: FLAG 16, SEQ and QUAL of the reverse-complement record, MD against its packed strand.
    fixture g;
    g.set_read("r2", "GTAATCGTAA", "ABCDEFGHIJ");  // reverse complement TTACGATTAC
    g.add_best(fixture::loc(0, false, 43, "4M1D6M", 0, 1, 0));
    write_single_record(*g.w, g.p, mapped(&g.w->mate_store[0].best[0], 0, 1, 0, 23, 5, 7, 3));
    EXPECT_EQ(g.w->sam_buffer,
              "r2\t16\tchr2\t3\t23\t4M1D6M\t*\t0\t0\tTTACGATTAC\tJIHGFEDCBA\tNM:i:1\tXM:i:0\tXO:i:1\tXG:i:1"
              "\tH0:i:1\tH1:i:0\tXL:i:5\tXR:i:7\tXD:i:3\tXT:A:U\tMD:Z:4^A6\n");
}

// Letters other than A, C, G, T are mismatches whatever base they were packed as,
// in the first column too: in NM, XM, MD, the =/X CIGAR and each XA entry, whose
// NM is judged on the SEQ of its own strand.
TEST(SamRecords, OddLettersAreMismatches) {
    for (bool cigar14 : {false, true}) {
        fixture f;
        f.p.cigar14 = cigar14;
        f.set_read("r1", "NTACCGAT.A", "ABCDEFGHIJ");  // genome TTACAGATTA at concatenation 43
        f.add_best(fixture::loc(15, true, 43, cigar14 ? "10=" : "10M", 0));
        f.add_second(fixture::loc(30, false, 5, "10M", 2));  // reverse SEQ T.ATCGGTAN against TGCAAGGCTT
        f.add_second(fixture::loc(30, true, 44, cigar14 ? "1S9=" : "1S9M", 0));
        write_single_record(*f.w, f.p, mapped(&f.w->mate_store[0].best[0], 0, 1, 1, 3, 12));
        const std::string cigar = cigar14 ? "1X3=1X3=1X1=" : "10M";
        EXPECT_EQ(f.w->sam_buffer, "r1\t0\tchr2\t3\t3\t" + cigar +
                                       "\t*\t0\t0\tNTACCGAT.A\tABCDEFGHIJ\tNM:i:3\tXM:i:3\tXO:i:0\tXG:i:0\tH0:i:1"
                                       "\tH1:i:1\tXL:i:12\tXR:i:0\tXD:i:0\tXT:A:U\tMD:Z:0T3A3T1\tXA:Z:chr1,-5,10M,7;chr2,4," +
                                       (cigar14 ? "1S3=1X3=1X1=" : "1S9M") + ",2;\n");
    }
}

TEST(SamRecords, AlternativeHitsFollowMaxHits) {
    // Two best alignments, -n 1: no XA; MAPQ 0 and XT R.
    fixture f;
    f.p.max_hits = 1;
    f.add_best(fixture::loc(15, true, 43, "10M", 1));
    f.add_best(fixture::loc(15, true, 3, "10M", 1));
    write_single_record(*f.w, f.p, mapped(&f.w->mate_store[0].best[1], 1, 2, 0, 0, 0));
    EXPECT_EQ(f.w->sam_buffer.find("XA:Z:"), std::string::npos);
    EXPECT_NE(f.w->sam_buffer.find("\tchr1\t3\t0\t10M\t"), std::string::npos);
    EXPECT_NE(f.w->sam_buffer.find("\tXT:A:R\t"), std::string::npos);

    // One best and three second-class alignments, -n 2: all three (max_hits + 1) after MD,
    // each NM that of the entry's CIGAR against the genome.
    fixture g;
    g.p.max_hits = 2;
    g.add_best(fixture::loc(15, true, 43, "10M", 1));
    g.add_second(fixture::loc(30, false, 5, "10M", 2));
    g.add_second(fixture::loc(30, true, 41, "4M1I5M", 0, 1, 0));
    g.add_second(fixture::loc(30, true, 71, "10M", 1));
    g.add_second(fixture::loc(30, true, 61, "10M", 1));
    write_single_record(*g.w, g.p, mapped(&g.w->mate_store[0].best[0], 0, 1, 4, 3, 12));
    EXPECT_NE(g.w->sam_buffer.find("\tMD:Z:4A5\tXA:Z:chr1,-5,10M,7;chr2,1,4M1I5M,9;chr2,31,10M,9;\n"),
              std::string::npos)
        << g.w->sam_buffer;

    // Five best, -n 2, the third reported: three of the others and no second-class entry.
    fixture h;
    h.p.max_hits = 2;
    for (uint32_t pos : {1, 11, 21, 41, 51}) h.add_best(fixture::loc(15, true, pos, "10M", 1));
    h.add_second(fixture::loc(30, true, 61, "10M", 2));
    write_single_record(*h.w, h.p, mapped(&h.w->mate_store[0].best[2], 2, 5, 1, 0, 0));
    EXPECT_NE(h.w->sam_buffer.find("\tXA:Z:chr1,1,10M,9;chr1,11,10M,10;chr2,1,10M,9;\n"), std::string::npos)
        << h.w->sam_buffer;
}

TEST(SamRecords, TailOfOptionalTagsComesBeforeXA) {
    fixture f;
    f.p.barcode_len = 4;
    f.w->barcode_mate1 = "GGCA";
    f.p.has_rg = f.p.has_pu = f.p.has_lb = f.p.has_pl = f.p.has_sm = true;
    f.p.rg = "grp";
    f.p.pu = "unit";
    f.p.lb = "lib";
    f.p.pl = "ILLUMINA";
    f.p.sm = "sample";
    f.p.pg_tag = true;
    f.add_best(fixture::loc(15, true, 43, "10M", 1));
    f.add_second(fixture::loc(30, false, 5, "10M", 2));
    write_single_record(*f.w, f.p, mapped(&f.w->mate_store[0].best[0], 0, 1, 1, 3, 12));
    const std::string tail = "\tBC:Z:GGCA\tRG:Z:grp\tPU:Z:unit\tLB:Z:lib\tPG:Z:kelvora";
    EXPECT_NE(f.w->sam_buffer.find("\tMD:Z:4A5" + tail + "\tXA:Z:chr1,-5,10M,7;\n"), std::string::npos)
        << f.w->sam_buffer;

    // The unmapped line carries the tail and no other tag.
    fixture g;
    g.p.pg_tag = true;
    write_single_record(*g.w, g.p, single_report_t());
    EXPECT_EQ(g.w->sam_buffer, "r1\t4\t*\t0\t0\t*\t*\t0\t0\tTTACCGATTA\tABCDEFGHIJ\tPG:Z:kelvora\n");
}

TEST(SamRecords, UnmappedLines) {
    fixture f;
    write_single_record(*f.w, f.p, single_report_t());
    EXPECT_EQ(f.w->sam_buffer, "r1\t4\t*\t0\t0\t*\t*\t0\t0\tTTACCGATTA\tABCDEFGHIJ\n");

    // A FASTA read keeps its "*" quality; a read trimmed to nothing and a nameless
    // record get "*" where SAM would otherwise have an empty column.
    fixture g;
    g.set_read("r1", "TTACCGATTA", "", false);
    write_single_record(*g.w, g.p, single_report_t());
    g.set_read("", "", "");
    write_single_record(*g.w, g.p, single_report_t());
    EXPECT_EQ(g.w->sam_buffer,
              "r1\t4\t*\t0\t0\t*\t*\t0\t0\tTTACCGATTA\t*\n"
              "*\t4\t*\t0\t0\t*\t*\t0\t0\t*\t*\n");
}

TEST(SamRecords, HybridModeRoutesReadsToTheSideFile) {
    struct {
        int mapq, xl, gap_open, gap_ext;
        bool to_side_file;
    } cases[] = {
        {37, 17, 1, 1, true},
        {0, 17, 0, 0, false},   // MAPQ 0 stays in the SAM
        {37, 18, 0, 0, false},  // XL reaches 1.5 x span
        {37, 12, 2, 1, false},  // gaps above the hybrid gap limit
    };
    for (const auto& c : cases) {
        fixture f;
        f.p.hybrid = true;
        f.add_best(fixture::loc(15, false, 43, "10M", 1, c.gap_open, c.gap_ext));
        write_single_record(*f.w, f.p, mapped(&f.w->mate_store[0].best[0], 0, 1, 0, c.mapq, c.xl));
        if (c.to_side_file) {
            // The read as read, not the reported strand, and no "/1" suffix.
            EXPECT_EQ(f.w->hybrid_buffer1, "@r1\nTTACCGATTA\n+\nABCDEFGHIJ\n");
            EXPECT_EQ(f.w->sam_buffer, "");
        } else {
            EXPECT_EQ(f.w->hybrid_buffer1, "");
            EXPECT_NE(f.w->sam_buffer, "");
        }
    }

    // An unmapped read always goes to the side file; one without qualities as FASTA.
    fixture g;
    g.p.hybrid = true;
    write_single_record(*g.w, g.p, single_report_t());
    g.set_read("r2", "ACGTNACGTA", "", false);
    write_single_record(*g.w, g.p, single_report_t());
    EXPECT_EQ(g.w->hybrid_buffer1, "@r1\nTTACCGATTA\n+\nABCDEFGHIJ\n>r2\nACGTNACGTA\n");
    EXPECT_EQ(g.w->sam_buffer, "");
}
