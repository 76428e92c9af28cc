/*
 * Checks how a raw read is turned into the two strands that get aligned: barcode removal, quality
 * decoding, quality trimming, the fixed cut at the start, and the length and penalty limits that
 * follow. Some tests call one step directly on a fast_t; others run prepare_mates and look at the
 * worker. Where a worker is reused or a mate is aligned, start_read comes first, then
 * prepare_mates, then align_mate. FASTA reads carry "*" as quality, and each step has to leave
 * that mark alone.
 */
#include "aligner/read_preparation.h"

#include <gtest/gtest.h>

#include "common/quality_tables.h"
#include "stage_fixture.h"

using namespace stage_fixture;

namespace {

fast_t fastq(const std::string& name, const std::string& seq, const std::string& qual) {
    fast_t r;
    r.name = name;
    r.seq = seq;
    r.qual = qual;
    r.is_fastq = true;
    return r;
}

fast_t fasta(const std::string& name, const std::string& seq) {
    fast_t r = fastq(name, seq, "*");
    r.is_fastq = false;
    return r;
}

// Phred values as quality text.
std::string phred(std::initializer_list<std::pair<int, int>> runs) {
    std::string q;
    for (const auto& run : runs) q += std::string(static_cast<size_t>(run.first), static_cast<char>(33 + run.second));
    return q;
}

}  // namespace

TEST(ReadPreparation, Barcodes) {
    run_t run;
    worker_box w;
    run.p.barcode_len = 4;
    start_read(*w);
    prepare_mates(*w, run.p, fastq("r", "ACGTACGTAA", "ABCDEFGHIJ"), nullptr);
    EXPECT_EQ(w->barcode_mate1, "ACGT");
    EXPECT_EQ(w->mate_reads[0][0].seq, "ACGTAA");
    EXPECT_EQ(w->mate_reads[0][0].qual, "EFGHIJ");
    // Strand 1 is the reverse complement of what is left after the barcode, and its quality is
    // reversed to stay aligned with the letters.
    EXPECT_EQ(w->mate_reads[0][1].seq, "TTACGT");
    EXPECT_EQ(w->mate_reads[0][1].qual, "JIHGFE");
    EXPECT_EQ(w->mate_len[0], 6);
    EXPECT_EQ(w->mate_len[1], 0);

    // A barcode as long as the whole read is not cut, as nothing would be left. The empty barcode
    // also shows that ACGT from the read before does not linger in the worker.
    run.p.barcode_len = 10;
    start_read(*w);
    prepare_mates(*w, run.p, fastq("r", "ACGTACGTAA", "ABCDEFGHIJ"), nullptr);
    EXPECT_EQ(w->barcode_mate1, "");
    EXPECT_EQ(w->mate_len[0], 10);

    // Each mate of a pair keeps its own barcode; mate 2's strand 0 is its reverse complement.
    run.p.barcode_len = 4;
    run.p.paired = true;
    start_read(*w);
    const fast_t mate2 = fasta("b", "GGGGTTTTTTA");
    prepare_mates(*w, run.p, fasta("a", "AAAACCCCCC"), &mate2);
    EXPECT_EQ(w->barcode_mate1, "AAAA");
    EXPECT_EQ(w->barcode_mate2, "GGGG");
    EXPECT_EQ(w->mate_reads[1][1].seq, "TTTTTTA");
    EXPECT_EQ(w->mate_reads[1][0].seq, "TAAAAAA");
    EXPECT_EQ(w->mate_reads[1][0].qual, "*");
    EXPECT_EQ(w->mate_len[1], 7);
}

TEST(ReadPreparation, QualityDecoding) {
    fast_t r = fastq("r", "ACG", std::string{char(64), char(104), char(80)});
    EXPECT_TRUE(decode_quality(r, 2));
    // Format 2 moves the offset from 64 to 33, so each letter drops by 31: 64 to 33, 104 to 73, 80
    // to 49.
    EXPECT_EQ(r.qual, (std::string{char(33), char(73), char(49)}));
    r = fastq("r", "ACG", std::string{char(59), char(126), char(64)});
    EXPECT_TRUE(decode_quality(r, 3));
    // Solexa scores start at -5, so the table index is the score plus 5: 59 - 64 = -5 reads entry
    // 0 and 64 - 64 = 0 reads entry 5. The top score, 126 - 64 = 62, stays 62.
    EXPECT_EQ(r.qual, (std::string{char(qual::solexa2phred32_table[0] + 33), char(62 + 33), char(qual::solexa2phred32_table[5] + 33)}));
    r = fastq("r", "ACG", "I5#");
    EXPECT_TRUE(decode_quality(r, 0));
    EXPECT_EQ(r.qual, "I5#");
    r = fasta("r", "ACG");
    EXPECT_TRUE(decode_quality(r, 1));
    EXPECT_EQ(r.qual, "*");
}

TEST(ReadPreparationDeathTest, QualityOutsideItsEncodingEndsTheProcess) {
    run_t run;
    run.p.qual_format = 2;
    EXPECT_EXIT(
        {
            worker_box w;
            prepare_mates(*w, run.p, fastq("read7", "AC", std::string{char(70), char(63)}), nullptr);
        },
        testing::ExitedWithCode(2),
        "ERROR: Quality format specification error: negative quality score\nPlease check the quality format "
        "specified!\nread7\n");
    run.p.qual_format = 3;
    EXPECT_EXIT(
        {
            worker_box w;
            prepare_mates(*w, run.p, fastq("read8", "ACG", std::string{char(104), char(58), char(90)}), nullptr);
        },
        testing::ExitedWithCode(2),
        "ERROR: Solexa quality score out of range, should be between -5 and 62 \\(inclusive\\)\nPlease check the "
        "quality format specified!\nI:Z\n");
}

TEST(ReadPreparation, QualityTrimming) {
    // The sums add the limit minus the Phred value, letter by letter from the 3' end, and the cut
    // goes where the sum is highest. The letter at that point is kept: with the peak of 54 at the
    // third letter from the end, two letters go and 8 stay. The sum of a single low letter peaks
    // at that letter, so nothing is cut.
    struct {
        const char* what;
        std::string qual;
        int q, lmin;
        size_t kept;
    } cases[] = {
        {"sums 18, 36, 54, 34, 14, -6", phred({{7, 40}, {3, 2}}), 20, 5, 8},
        {"one low letter at the end", phred({{9, 40}, {1, 2}}), 20, 5, 10},
        {"limit 0 cuts everything", phred({{10, 40}}), 0, 5, 0},
        {"shorter than -l", phred({{10, 2}}), 20, 11, 10},
        {"never below -l", phred({{10, 2}}), 20, 6, 6},
        {"down to the first letter when -l is 0", phred({{10, 2}}), 20, 0, 1},
        {"equal best sums: the one nearest the 3' end", phred({{6, 40}, {1, 2}, {1, 38}, {2, 2}}), 20, 0, 9},
    };
    for (const auto& c : cases) {
        fast_t r = fastq("r", std::string(c.qual.size(), 'A'), c.qual);
        trim_quality(r, c.q, c.lmin);
        EXPECT_EQ(r.qual.size(), c.kept) << c.what;
        EXPECT_EQ(r.seq.size(), c.kept) << c.what;
    }
    fast_t r = fasta("r", "ACGTACGT");
    // Limit 0 empties a FASTQ read, as in the table above, but a FASTA read has no qualities to
    // trim by.
    trim_quality(r, 0, 0);
    EXPECT_EQ(r.seq, "ACGTACGT");
}

TEST(ReadPreparation, PhasePrimerCut) {
    const std::string s33 = "GTTGGGTGTGTTTGGACGTACGTACGTACGTCA";
    fast_t r = fastq("r", s33, std::string(33, 'I'));
    cut_phase_primer(r);
    // The cut takes 31 letters, so 33 leave 2. The 32-letter read below is too short for the cut
    // and stays whole.
    EXPECT_EQ(r.seq, "CA");
    EXPECT_EQ(r.qual, "II");
    r = fastq("r", s33.substr(0, 32), std::string(32, 'I'));
    cut_phase_primer(r);
    EXPECT_EQ(r.seq.size(), 32u);
    // A quality shorter than the cut loses all its letters, and nothing else happens.
    r = fastq("r", s33 + "AAAAAAA", std::string(20, 'I'));
    cut_phase_primer(r);
    EXPECT_EQ(r.seq.size(), 9u);
    EXPECT_EQ(r.qual, "");
    r = fasta("r", s33);
    cut_phase_primer(r);
    EXPECT_EQ(r.qual, "*");
}

TEST(ReadPreparation, LengthsAndLimitsAfterEveryCut) {
    run_t run;
    worker_box w;
    w->pen = pen_tester::copy_settings(pen_tester());
    run.p.barcode_len = 2;
    run.p.trim = true;
    run.p.trim_qual = 20;
    run.p.min_read_len = 50;
    // The sequence here is random and still loses 31 letters, so the cut goes by length and not by
    // matching a primer.
    run.p.phase_seq_trim = true;
    MT_random rng;
    const std::string seq = random_dna(rng, 140);
    start_read(*w);
    prepare_mates(*w, run.p, fastq("r", seq, phred({{130, 40}, {10, 2}})), nullptr);
    // 2 barcode letters, 9 trimmed (the first Phred-2 letter stays), 31 cut: 98 letters.
    EXPECT_EQ(w->mate_len[0], 98);
    // The kept piece starts at 33, after 2 barcode letters and the 31 of the cut. The limits below
    // belong to these 98 letters, not to the 140 read.
    EXPECT_EQ(w->mate_reads[0][0].seq, seq.substr(33, 98));
    EXPECT_EQ(w->pen.max_mm[0], 7);
    EXPECT_EQ(w->pen.max_gapped_pen[0], 530);
    EXPECT_EQ(w->pen.best_pen[0], 530);
}

TEST(ReadPreparation, MateTurnSkipsShortReadsAndAlignsTheRest) {
    run_t run;
    MT_random rng;
    const std::string g = random_dna(rng, 3000);
    set_genome(run.p, {{"chr", g}});
    build_index(run.p, INDEX_ALL_KMERS, 20);
    struct {
        int len, min_len;
        bool skipped;
    } cases[] = {{20, 0, false}, {19, 0, true}, {60, 61, true}, {60, 60, false}};
    for (const auto& c : cases) {
        worker_box w;
        w->pen = pen_tester::copy_settings(pen_tester());
        run.p.min_read_len = c.min_len;
        const fast_t r = fasta("q" + std::to_string(c.len), g.substr(1000, static_cast<size_t>(c.len)));
        start_read(*w);
        prepare_mates(*w, run.p, r, nullptr);
        align_mate(*w, run.p, 0, r);
        EXPECT_EQ(w->read_name, r.name);
        EXPECT_EQ(w->mate_skipped[0], c.skipped) << c.len << " " << c.min_len;
        EXPECT_EQ(w->mate_store[0].best.empty(), c.skipped);
        if (!c.skipped) {
            // The read was taken from 0-based offset 1000, which is position 1001 in the store.
            EXPECT_EQ(w->mate_store[0].best[0].pos, 1001u);
        }
    }
}

TEST(ReadPreparation, UndeterminedLettersGetRandomBasesPerStrand) {
    run_t run;
    MT_random rng;
    set_genome(run.p, {{"chr", random_dna(rng, 3000)}});
    build_index(run.p, INDEX_ALL_KMERS, 20);
    const fast_t r = fasta("n", "ACGTNNNNNNNNNNNNNNNNACGTACGTACGTAAAC");
    std::string packed[2][2];
    // Two rounds, each with a fresh worker, must pack the same bases: the random letters are
    // reproducible from run to run.
    for (auto& run_strands : packed) {
        worker_box w;
        w->pen = pen_tester::copy_settings(pen_tester());
        start_read(*w);
        prepare_mates(*w, run.p, r, nullptr);
        // The strands are packed before the read is rejected, so mate_bits can be inspected
        // although the mate is skipped.
        align_mate(*w, run.p, 0, r);
        for (int s = 0; s < 2; ++s)
            for (uint64_t i = 0; i < w->mate_bits[0][s].length(); ++i)
                run_strands[s] += BASE_LETTERS[w->mate_bits[0][s].base(i)];
        EXPECT_TRUE(w->mate_skipped[0]);  // 16 undetermined letters: rejected
    }
    EXPECT_EQ(packed[0][0], packed[1][0]);
    EXPECT_EQ(packed[0][1], packed[1][1]);
    EXPECT_EQ(packed[0][0].substr(0, 4), "ACGT");
    // Each strand draws its own random bases, so turning strand 1 back does not give strand 0's
    // letters in the 16 undetermined places.
    EXPECT_NE(reverse_complement(packed[0][1]).substr(4, 16), packed[0][0].substr(4, 16));
}
