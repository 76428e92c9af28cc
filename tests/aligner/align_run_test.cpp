// Whole runs of `kelvora align` on small generated genomes: SAM that standard
// tools accept, NM and MD as samtools computes them, reproducible output on one
// and many workers, and the errors of damaged input and full output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "align_run_support.h"
#include "common/mt_random.h"
#include "common/string_utils.h"
#include "support/test_support.h"

using test_support::read_file;
using test_support::run_kelvora;
using test_support::run_result;
using test_support::shell_quote;
using test_support::temp_dir;
using test_support::write_file;

using align_run_support::expect_edits_of_letters;
using align_run_support::expect_samtools_accepts;
using align_run_support::expect_seq_as_read;
using align_run_support::fields;
using align_run_support::lines_of;
using align_run_support::names_of;
using align_run_support::random_bases;
using align_run_support::reads_correct;
using align_run_support::records;
using align_run_support::repeat_genome;
using align_run_support::run_shell;
using align_run_support::with_odd_letters;

namespace {

// A genome with repeats, a mutated copy, simulated reads and an index in every mode, made once.
class AlignRun : public testing::Test {
protected:
    static temp_dir* dir;
    static std::string genome, single_fq, gap_fq, many_fq;
    static std::string index[5];

    static void SetUpTestSuite() {
        dir = new temp_dir;
        genome = dir->file("genome.fa");
        write_file(genome, repeat_genome({60000, 30000, 15000}, 0));
        const std::string mut = dir->file("mutated");
        ASSERT_EQ(run_kelvora({"random_genome", genome, "0.1", "0.01", "1", mut}).status, 0);
        single_fq = dir->file("single.fq");
        gap_fq = dir->file("gap.fq");
        many_fq = dir->file("many.fq");
        run_result r = run_kelvora({"single_reads", mut + ".fa", "100", "2000", "2", "5"});
        ASSERT_EQ(r.status, 0);
        write_file(single_fq, r.out);
        // Deletions and insertions, for the single-indel and gapped stages.
        // Each set draws the same places: its gap length goes into the names to keep them apart.
        std::string gaps;
        for (const std::string len : {"3", "-2", "12"}) {
            r = run_kelvora({"gap_reads", mut + ".fa", "100", "300", "1", "1", len});
            ASSERT_EQ(r.status, 0);
            const std::vector<std::string> lines = lines_of(r.out);
            for (size_t i = 0; i < lines.size(); ++i)
                gaps += (i % 4 == 0 ? "@g" + len + "_" + lines[i].substr(1) : lines[i]) + "\n";
        }
        write_file(gap_fq, gaps);
        r = run_kelvora({"single_reads", mut + ".fa", "100", "12000", "2", "5"});
        ASSERT_EQ(r.status, 0);
        write_file(many_fq, r.out);
        for (int mode = 0; mode < 5; ++mode) {
            index[mode] = dir->file("genome." + std::to_string(mode) + ".idx");
            r = run_kelvora({"index", "-I", std::to_string(mode), genome, mode < 2 ? "14" : "12", index[mode]});
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static run_result align(const std::vector<std::string>& words) {
        std::vector<std::string> all = {"align"};
        all.insert(all.end(), words.begin(), words.end());
        return run_kelvora(all);
    }
};

temp_dir* AlignRun::dir = nullptr;
std::string AlignRun::genome, AlignRun::single_fq, AlignRun::gap_fq, AlignRun::many_fq;
std::string AlignRun::index[5];

size_t fastq_records(const std::string& path) { return lines_of(read_file(path)).size() / 4; }

}  // namespace

TEST_F(AlignRun, SamIsValidInEveryIndexMode) {
    const size_t reads = fastq_records(single_fq) + fastq_records(gap_fq);
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE("index mode " + std::to_string(mode));
        run_result r = align({index[mode], "-1", single_fq, "-p", "2"});
        ASSERT_EQ(r.status, 0) << r.err;
        run_result g = align({index[mode], "-1", gap_fq, "-p", "2", "--pg", "--rg", "grp", "-n", "3"});
        ASSERT_EQ(g.status, 0) << g.err;
        const std::string sam = dir->file("run.sam");
        std::string all = r.out;
        for (const std::string& line : records(g.out)) all += line + "\n";
        write_file(sam, all);
        expect_samtools_accepts(sam, genome, reads);
        EXPECT_EQ(names_of(records(all)).size(), reads);
        size_t mapped = 0;
        for (const std::string& line : records(all)) mapped += fields(line)[1] != "4";
        EXPECT_GT(mapped, reads * 8 / 10);
    }
}

// N, IUPAC codes and '.' are mismatches in NM, XM, MD, the =/X CIGAR and XA
// entries, also in the first aligned column: samtools calmd finds nothing to
// change; and every SEQ gives back the read.
TEST_F(AlignRun, LettersOtherThanACGTAreMismatchesInEveryTag) {
    const std::string fq = dir->file("odd.fq");
    write_file(fq, with_odd_letters(read_file(single_fq) + read_file(gap_fq)));
    const size_t reads = fastq_records(fq);
    for (const char* cigar : {"", "--cigar14"}) {
        SCOPED_TRACE(cigar);
        std::vector<std::string> words = {index[1], "-1", fq, "-n", "3"};
        if (*cigar) words.push_back(cigar);
        run_result r = align(words);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string sam = dir->file("odd.sam");
        write_file(sam, r.out);
        expect_samtools_accepts(sam, genome, reads);
        const auto checked = expect_edits_of_letters(r.out, genome);
        EXPECT_GT(checked.first, reads / 4);
        EXPECT_GT(checked.second, 20u);
        // Reverse-strand records hold the reverse complement of the read, IUPAC letters included.
        EXPECT_GT(expect_seq_as_read(r.out, {read_file(fq)}), 50u);
    }
}

TEST_F(AlignRun, ReadsMapWhereTheyCameFrom) {
    run_result r = align({index[1], "-1", single_fq});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string sam = dir->file("check.sam");
    write_file(sam, r.out);
    run_result check = run_kelvora({"check_single", dir->file("mutated.fa.map"), sam, "20", "2000", "0",
                                    dir->file("check")});
    ASSERT_EQ(check.status, 0) << check.err;
    // About 5% of the reads are random bases; nearly all others must be placed right.
    EXPECT_GE(reads_correct(check.out), 1750) << check.out;
}

TEST_F(AlignRun, OneWorkerIsReproducibleAndSeveralMatchItWithinOneBatch) {
    for (int mode : {1, 3}) {
        run_result one = align({index[mode], "-1", single_fq});
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(align({index[mode], "-1", single_fq}).out, one.out);
        run_result several = align({index[mode], "-1", single_fq, "-p", "4"});
        ASSERT_EQ(several.status, 0) << several.err;
        // The header differs only in the command line of @PG.
        EXPECT_EQ(records(several.out), records(one.out));
        EXPECT_EQ(records(one.out).size(), fastq_records(single_fq));
    }
}

TEST_F(AlignRun, SeveralBatchesLoseAndDoubleNoRead) {
    run_result one = align({index[1], "-1", many_fq});
    ASSERT_EQ(one.status, 0) << one.err;
    run_result several = align({index[1], "-1", many_fq, "-p", "5"});
    ASSERT_EQ(several.status, 0) << several.err;
    std::vector<std::string> a = records(one.out), b = records(several.out);
    ASSERT_EQ(a.size(), 12000u);
    std::map<std::string, int> names = names_of(b);
    EXPECT_EQ(names.size(), 12000u);
    for (const auto& n : names) EXPECT_EQ(n.second, 1) << n.first;
    // One worker writes in input order.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].substr(0, a[i].find(';')), std::to_string(i + 1));
    // Records of a batch stay together: in several-worker output the input
    // order breaks at most at batch boundaries.
    std::vector<long> order;
    for (const std::string& r : b) order.push_back(std::atol(r.c_str()));
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i] != order[i - 1] + 1) {
            EXPECT_EQ((order[i] - 1) % 5000, 0) << i;
        }
    }
    EXPECT_EQ(names_of(a), names);
}

TEST(AlignRunBoundaries, ReadsStraddlingTwoSequencesStayInside) {
    temp_dir dir;
    // Forty short sequences; reads at both ends of each, and reads across every
    // boundary with 3, 50 and 97 of their bases before it.
    MT_random rng;
    std::vector<std::string> seqs;
    std::string fa, concat;
    for (int s = 0; s < 40; ++s) {
        seqs.push_back(random_bases(rng, 150 + rng.uniform_index(400)));
        fa += ">chr" + std::to_string(s + 1) + "\n" + seqs.back() + "\n";
        concat += seqs.back();
    }
    write_file(dir.file("short.fa"), fa);
    const std::string qual = "\n+\n" + std::string(100, 'I') + "\n";
    std::string fq;
    for (int s = 0; s < 40; ++s) {
        fq += "@in" + std::to_string(s) + "_first\n" + seqs[s].substr(0, 100) + qual;
        fq += "@in" + std::to_string(s) + "_last\n" + seqs[s].substr(seqs[s].size() - 100) + qual;
    }
    size_t boundary = 0;
    for (int s = 0; s + 1 < 40; ++s) {
        boundary += seqs[s].size();
        for (int back : {3, 50, 97}) {
            fq += "@x" + std::to_string(s) + "_" + std::to_string(back) + "\n";
            fq += concat.substr(boundary - back, 100) + qual;
        }
    }
    write_file(dir.file("straddle.fq"), fq);
    const size_t reads = 80 + 39 * 3;
    for (int mode = 0; mode < 5; ++mode) {
        const std::string idx = dir.file("short.idx");
        ASSERT_EQ(run_kelvora({"index", "-I", std::to_string(mode), dir.file("short.fa"), "12", idx}).status, 0);
        run_result r = run_kelvora({"align", idx, "-1", dir.file("straddle.fq")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::map<std::string, long> length;
        for (const std::string& line : lines_of(r.out)) {
            if (line.rfind("@SQ", 0) != 0) continue;
            std::vector<std::string> f = fields(line);
            length[f[1].substr(3)] = std::atol(f[2].c_str() + 3);
        }
        ASSERT_EQ(length.size(), 40u);
        int inside_mapped = 0;
        for (const std::string& line : records(r.out)) {
            std::vector<std::string> f = fields(line);
            if (f[2] == "*") continue;
            const long end = std::atol(f[3].c_str()) + cigar_reference_span(f[5]) - 1;
            EXPECT_LE(end, length[f[2]]) << "mode " << mode << ": " << line;
            inside_mapped += f[0].rfind("in", 0) == 0;
        }
        // The reads at the very ends of the sequences are found there.
        EXPECT_EQ(inside_mapped, 80) << "mode " << mode;
        write_file(dir.file("straddle.sam"), r.out);
        expect_samtools_accepts(dir.file("straddle.sam"), dir.file("short.fa"), reads);
    }
}

TEST_F(AlignRun, DamagedGzipGivesTheRecordsBeforeTheDamageAndAnError) {
    temp_dir here;
    const std::string text = read_file(many_fq);
    const std::string damaged = here.file("damaged.fq.gz");
    const std::vector<test_support::damaged_file> files = test_support::damaged_gzips(text);
    for (size_t k = 0; k < files.size(); ++k) {
        // Each kind of damage on one worker, and on three: every batch taken before the damage is written.
        const char* threads = k % 2 == 0 ? "1" : "3";
        SCOPED_TRACE(files[k].what + std::string(", -p ") + threads);
        write_file(damaged, files[k].bytes);
        const size_t complete = test_support::zcat_complete_records(damaged);
        run_result r = align({index[1], "-1", damaged, "-p", threads});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ERROR: cannot read input file: " + damaged + "\n"), std::string::npos) << r.err;
        const std::vector<std::string> recs = records(r.out);
        EXPECT_EQ(recs.size(), complete);
        EXPECT_TRUE(names_of(recs) == align_run_support::first_names(text, complete, 1)) << "not the first reads";
    }
}

TEST_F(AlignRun, UnwritableOutputEndsWithAnError) {
    test_support::run_result full = test_support::run_to({"align", index[1], "-1", single_fq}, "/dev/full");
    EXPECT_NE(full.status, 0);
    EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;

    // Room for the header but not for the first batch: the workers' own writes fail
    // (a file size limit of 64 KiB; the signal ignored, so the write returns an error).
    temp_dir here;
    const std::string sam = here.file("out.sam");
    for (const char* threads : {"1", "4"}) {
        run_result r = run_shell("bash -c \"trap '' XFSZ; ulimit -f 64; exec " + shell_quote(KELVORA_BIN) +
                                 " align " + shell_quote(index[1]) + " -1 " + shell_quote(many_fq) + " -p " +
                                 threads + " >" + shell_quote(sam) + "\"");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("ERROR: cannot write to standard output\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Alignment complete!"), std::string::npos);
        EXPECT_LE(read_file(sam).size(), 64u * 1024);
    }

    // A side file that cannot be written.
    ASSERT_EQ(symlink("/dev/full", here.file("side.fq").c_str()), 0);
    run_result r = align({index[1], "-1", single_fq, "-y", here.file("side")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR: cannot write to " + here.file("side.fq") + "\n"), std::string::npos) << r.err;
}

TEST_F(AlignRun, HybridModeSplitsTheReads) {
    temp_dir here;
    // FASTA reads: the side file must hold FASTA records, FASTQ reads FASTQ records.
    std::string fasta;
    const std::vector<std::string> fq = lines_of(read_file(single_fq));
    for (size_t i = 0; i + 3 < fq.size(); i += 4) fasta += ">" + fq[i].substr(1) + "\n" + fq[i + 1] + "\n";
    write_file(here.file("reads.fa"), fasta);
    for (const std::string& input : {here.file("reads.fa"), single_fq}) {
        const bool is_fasta = input == here.file("reads.fa");
        run_result r = align({index[1], "-1", input, "-y", here.file("side")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> side = lines_of(read_file(here.file("side.fq")));
        const size_t per_record = is_fasta ? 2 : 4;
        ASSERT_EQ(side.size() % per_record, 0u);
        std::set<std::string> names;
        for (size_t i = 0; i < side.size(); i += per_record) {
            ASSERT_EQ(side[i][0], is_fasta ? '>' : '@') << side[i];
            if (!is_fasta) {
                EXPECT_EQ(side[i + 2], "+");
            }
            names.insert(side[i].substr(1));
        }
        const std::vector<std::string> recs = records(r.out);
        for (const std::string& rec : recs) names.insert(rec.substr(0, rec.find('\t')));
        EXPECT_EQ(names.size(), fastq_records(single_fq));
        EXPECT_EQ(recs.size() + side.size() / per_record, fastq_records(single_fq));
        EXPECT_GT(side.size(), 0u);
    }
}
