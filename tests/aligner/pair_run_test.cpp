// Whole paired runs of `kelvora align`: SAM that samtools reads and whose mates
// agree with each other, reproducible output, rescued mates, hybrid files, and
// read files that do not end together.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "align_run_support.h"
#include "common/mt_random.h"
#include "common/string_utils.h"
#include "support/test_support.h"

using align_run_support::expect_edits_of_letters;
using align_run_support::expect_seq_as_read;
using align_run_support::expect_samtools_accepts;
using align_run_support::fields;
using align_run_support::lines_of;
using align_run_support::names_of;
using align_run_support::reads_correct;
using align_run_support::records;
using align_run_support::repeat_genome;
using align_run_support::run_shell;
using align_run_support::with_odd_letters;
using test_support::read_file;
using test_support::run_kelvora;
using test_support::run_result;
using test_support::shell_quote;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Matched in full, with the trailing space and newline. Tests also look for its absence, to tell
// files of unequal length from damaged ones.
const char* const UNEQUAL = "ERROR: files not the same length ... \n";

// The search resumes one character after each hit, so overlapping occurrences count too. The
// callers need the number, not mere presence, to show that a message is printed once however many
// workers run.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The first n FASTQ records of a file's text.
std::string first_records(const std::string& fq, size_t n) {
    // A file with fewer than n records is returned whole, since the loop also stops at the last
    // line. Every line gets a newline again, so the cut text ends on a complete record.
    const std::vector<std::string> lines = lines_of(fq);
    std::string out;
    for (size_t i = 0; i < 4 * n && i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// Optional SAM fields start after the 11 fixed columns, hence index 11. The tag is given with its
// type, so "XM:i:" on the field "XM:i:8" returns "8". An absent tag gives an empty string.
std::string tag_of(const std::vector<std::string>& f, const std::string& tag) {
    for (size_t i = 11; i < f.size(); ++i)
        if (f[i].compare(0, tag.size(), tag) == 0) return f[i].substr(tag.size());
    return "";
}

// A genome with repeats, a mutated copy, simulated pairs and an index, made once.
class PairRun : public testing::Test {
protected:
    // These are static because the files are costly to make and the tests only read them. Tests
    // that need altered input write it under names of their own or in their own temp_dir.
    static temp_dir* dir;
    static std::string genome, pairs[2], many[2], index;

    // The order matters: the mutated copy needs the genome, and the pairs are cut from the copy.
    // The index is built from the unmutated genome, so the reads carry real differences from what
    // they are aligned to. A failed ASSERT leaves only this function, and the paths not yet set
    // stay empty.
    static void SetUpTestSuite() {
        dir = new temp_dir;
        genome = dir->file("genome.fa");
        write_file(genome, repeat_genome({60000, 30000, 15000}, 7));
        const std::string mut = dir->file("mutated");
        ASSERT_EQ(run_kelvora({"random_genome", genome, "0.1", "0.01", "1", mut}).status, 0);
        // A template length deviation of 0: otherwise pair_reads draws the lengths from the clock-seeded C
        // generator, and the counts below would see other pairs in every run.
        for (const auto& [prefix, count] : {std::pair<std::string, std::string>{"pairs", "3000"}, {"many", "11000"}}) {
            run_result r = run_kelvora({"pair_reads", mut + ".fa", "100", "100", count, "2", "350", "0", "5",
                                        dir->file(prefix)});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        for (int m = 0; m < 2; ++m) {
            pairs[m] = dir->file("pairs_" + std::to_string(m + 1) + ".fq");
            many[m] = dir->file("many_" + std::to_string(m + 1) + ".fq");
        }
        index = dir->file("genome.idx");
        run_result r = run_kelvora({"index", genome, "14", index});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Runs once after the last test of the suite. Clearing the pointer keeps it from dangling
    // until a repeated run sets it again.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // Puts the subcommand and the shared index in front, so callers pass just the read files and
    // options.
    static run_result align(const std::vector<std::string>& words) {
        std::vector<std::string> all = {"align", index};
        all.insert(all.end(), words.begin(), words.end());
        return run_kelvora(all);
    }
};

temp_dir* PairRun::dir = nullptr;
std::string PairRun::genome, PairRun::pairs[2], PairRun::many[2], PairRun::index;

}  // namespace

TEST_F(PairRun, SamIsValidAndTheMatesAgree) {
    run_result r = align({"-1", pairs[0], "-2", pairs[1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Reads are paired\n"), std::string::npos);
    const std::string sam = dir->file("pairs.sam");
    write_file(sam, r.out);
    expect_samtools_accepts(sam, genome, 6000);
    run_result flagstat = run_shell("samtools flagstat " + shell_quote(sam));
    EXPECT_EQ(flagstat.status, 0);
    EXPECT_EQ(flagstat.err, "");

    // Two lines per pair with one name, one line per mate; proper pairs on both strands.
    const std::vector<std::string> recs = records(r.out);
    ASSERT_EQ(recs.size(), 6000u);
    std::map<std::string, int> flags;
    for (size_t i = 0; i < recs.size(); i += 2) {
        const std::vector<std::string> a = fields(recs[i]), b = fields(recs[i + 1]);
        ASSERT_EQ(a[0], b[0]);
        // 0x40 marks the first mate and 0x80 the second. Flags 99 and 147 give 64 + 128 = 192,
        // which is 0xC0, while two lines for the same mate would give 128 or 256.
        ASSERT_EQ((std::stoi(a[1]) & 0xC0) + (std::stoi(b[1]) & 0xC0), 0xC0) << recs[i];
        ++flags[a[1] + "/" + b[1]];
    }
    // 99/147 is a proper pair with mate 1 forward and mate 2 reverse; 83/163 is the same with the
    // strands swapped. The separate bounds below keep one orientation from hiding the loss of the
    // other.
    EXPECT_GT(flags["99/147"] + flags["83/163"], 2400) << flags.size();
    EXPECT_GT(flags["99/147"], 1000);
    EXPECT_GT(flags["83/163"], 1000);
    // In 77/141 both mates are unmapped. Requiring some of these shows that pairs without a
    // placement still get their two lines.
    EXPECT_GT(flags["77/141"], 50);

    // fixmate recomputes what each line says of its mate. For two placed mates it
    // must agree on FLAG, RNEXT and PNEXT, and on TLEN unless an indel makes the
    // reference span differ from the mate length (TLEN counts mate lengths here).
    const std::string fixed = dir->file("fixed.sam");
    run_result fix = run_shell("samtools fixmate -O sam " + shell_quote(sam) + " " + shell_quote(fixed));
    ASSERT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.err, "");
    const std::vector<std::string> fixed_recs = records(read_file(fixed));
    ASSERT_EQ(fixed_recs.size(), recs.size());
    size_t compared = 0;
    for (size_t i = 0; i < recs.size(); i += 2) {
        const std::vector<std::string> mine[2] = {fields(recs[i]), fields(recs[i + 1])};
        // 0xC joins the bits for "unmapped" (4) and "mate unmapped" (8), so a pair is left out as
        // soon as either mate has no position.
        if ((std::stoi(mine[0][1]) | std::stoi(mine[1][1])) & 0xC) continue;
        const bool indel = mine[0][5].find_first_of("ID") != std::string::npos ||
                           mine[1][5].find_first_of("ID") != std::string::npos;
        for (int m = 0; m < 2; ++m) {
            const std::vector<std::string> theirs = fields(fixed_recs[i + m]);
            // Column 8 is TLEN. Stopping at 8 leaves it out for pairs with an indel; otherwise the
            // first nine columns are compared, including position, mapping quality and CIGAR.
            for (int col = 0; col < (indel ? 8 : 9); ++col) EXPECT_EQ(mine[m][col], theirs[col]) << recs[i + m];
        }
        ++compared;
    }
    // Without this bound the loop above could skip every pair and still pass.
    EXPECT_GT(compared, 2500u);

    // Pairs come back where they were simulated.
    run_result check = run_kelvora({"check_pair", dir->file("mutated.fa.map"), sam, "20", "3000", "0", "0",
                                    dir->file("check")});
    ASSERT_EQ(check.status, 0) << check.err;
    // 2700 of the 3000 pairs is nine in ten. The rest leaves room for pairs from repeats and for
    // pairs that find no place.
    EXPECT_GE(reads_correct(check.out), 2700) << check.out;
}

// N, IUPAC codes and '.' are mismatches in NM, XM, MD, the =/X CIGAR and XA
// entries of both mates: samtools calmd finds nothing to change; and every SEQ
// gives back its mate as read.
TEST_F(PairRun, LettersOtherThanACGTAreMismatchesInEveryTag) {
    std::string fq[2];
    for (int m = 0; m < 2; ++m) {
        fq[m] = dir->file("odd_" + std::to_string(m + 1) + ".fq");
        write_file(fq[m], with_odd_letters(read_file(pairs[m])));
    }
    // The empty string stands for the default CIGAR style and adds no word to the command, so the
    // same reads are checked in both styles.
    for (const char* cigar : {"", "--cigar14"}) {
        SCOPED_TRACE(cigar);
        std::vector<std::string> words = {"-1", fq[0], "-2", fq[1], "-n", "3"};
        if (*cigar) words.push_back(cigar);
        run_result r = align(words);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string sam = dir->file("odd.sam");
        write_file(sam, r.out);
        expect_samtools_accepts(sam, genome, 6000);
        const auto checked = expect_edits_of_letters(r.out, genome);
        // The helper can only check records that exist, so these bounds keep the test from passing
        // on output with hardly any suitable ones.
        EXPECT_GT(checked.first, 1500u);
        EXPECT_GT(checked.second, 20u);
        // Each mate's reverse-strand records hold the reverse complement of the mate as read.
        EXPECT_GT(expect_seq_as_read(r.out, {read_file(fq[0]), read_file(fq[1])}), 300u);
    }
}

TEST_F(PairRun, OneWorkerIsReproducibleAndSeveralMatchItWithinOneBatch) {
    run_result one = align({"-1", pairs[0], "-2", pairs[1]});
    ASSERT_EQ(one.status, 0) << one.err;
    // The same command must give the same output to the last byte, header included. The run with
    // four workers is held to the records alone, but in the same order.
    EXPECT_EQ(align({"-1", pairs[0], "-2", pairs[1]}).out, one.out);
    run_result several = align({"-1", pairs[0], "-2", pairs[1], "-p", "4"});
    ASSERT_EQ(several.status, 0) << several.err;
    EXPECT_EQ(records(several.out), records(one.out));
}

TEST_F(PairRun, FilesOfDifferentLengthAlignEveryCompletePairAndFail) {
    // 11,000 pairs: the end of the shorter file lies in the third batch of 5000.
    temp_dir here;
    const std::string text[2] = {read_file(many[0]), read_file(many[1])};
    // The rows let either file be the shorter one, by as little as one record. The last row ends
    // within the first batch, where 3 and 4 records must still give 3 pairs.
    struct row {
        size_t n1, n2;
    } rows[] = {{11000, 10997}, {11000, 10999}, {10998, 11000}, {3, 4}};
    for (const row& r : rows) {
        write_file(here.file("a.fq"), first_records(text[0], r.n1));
        write_file(here.file("b.fq"), first_records(text[1], r.n2));
        for (const char* threads : {"1", "3"}) {
            SCOPED_TRACE(std::to_string(r.n1) + " and " + std::to_string(r.n2) + " records, -p " + threads);
            run_result res = align({"-1", here.file("a.fq"), "-2", here.file("b.fq"), "-p", threads});
            EXPECT_NE(res.status, 0);
            EXPECT_EQ(count_of(res.err, UNEQUAL), 1u) << res.err;
            // The closing statistics must appear although the run fails, which shows that the work
            // already read was finished and not dropped.
            EXPECT_NE(res.err.find("Number of NW and SW   "), std::string::npos);
            const std::vector<std::string> recs = records(res.out);
            EXPECT_EQ(recs.size(), 2 * std::min(r.n1, r.n2));
            std::set<std::string> names;
            for (const std::string& rec : recs) names.insert(rec.substr(0, rec.find('\t')));
            // Together with the record count this rules out repeats: for 3 and 4 records there are
            // 6 lines but 3 names, so no pair is written twice in place of another.
            EXPECT_EQ(names.size(), std::min(r.n1, r.n2));
        }
    }
}

TEST_F(PairRun, AMalformedRecordInFileTwoIsADamagedFile) {
    temp_dir here;
    std::string two = first_records(read_file(pairs[1]), 99);
    // Three quality letters for eight bases make the record malformed. It is number 100, after 99
    // good ones.
    two += "@broken\nACGTACGT\n+\nIII\n";
    write_file(here.file("b.fq"), two);
    run_result r = align({"-1", pairs[0], "-2", here.file("b.fq")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(here.file("b.fq")), std::string::npos) << r.err;
    // File one is longer too, with 3000 records, but the damage has to be reported and not the
    // difference in length.
    EXPECT_EQ(r.err.find(UNEQUAL), std::string::npos) << r.err;
    // The 99 pairs before the broken record are still written, two lines each.
    EXPECT_EQ(records(r.out).size(), 198u);
}

TEST_F(PairRun, ADamagedGzipFileGivesEveryPairBeforeTheDamage) {
    temp_dir here;
    const std::string damaged = here.file("damaged.fq.gz");
    for (int m = 0; m < 2; ++m) {
        const std::string text = read_file(pairs[m]);
        const std::vector<test_support::damaged_file> files = test_support::damaged_gzips(text);
        for (size_t k = 0; k < files.size(); ++k) {
            // Alternating the thread count over the kinds of damage covers one and several workers
            // without doubling the runs.
            const char* threads = k % 2 == 0 ? "1" : "3";
            SCOPED_TRACE(files[k].what + std::string(" in file ") + std::to_string(m + 1) + ", -p " + threads);
            write_file(damaged, files[k].bytes);
            // zcat sets the expectation: however many whole records it recovers from the damaged
            // file, the aligner must pair exactly that many.
            const size_t complete = test_support::zcat_complete_records(damaged);
            run_result r = m == 0 ? align({"-1", damaged, "-2", pairs[1], "-p", threads})
                                  : align({"-1", pairs[0], "-2", damaged, "-p", threads});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("ERROR: cannot read input file: " + damaged + "\n"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(UNEQUAL), std::string::npos) << r.err;
            const std::vector<std::string> recs = records(r.out);
            EXPECT_EQ(recs.size(), 2 * complete);
            // Comparing inside EXPECT_TRUE keeps a failure from printing two lists of thousands of
            // names.
            EXPECT_TRUE(names_of(recs) == align_run_support::first_names(text, complete, 2)) << "not the first pairs";
        }
    }
}

TEST_F(PairRun, MatesWithoutSeedsAreRescued) {
    // 200 fragments of the genome; mate 2 differs from it at every 12th base, so
    // none of its 14-base k-mers is in the index, and only a rescue places it.
    std::string text;
    // Joining the sequence lines without their headers puts the first sequence at offset 0, so the
    // first 60000 letters are exactly that sequence.
    for (const std::string& line : lines_of(read_file(genome)))
        if (!line.empty() && line[0] != '>') text += line;
    const std::string chr1 = text.substr(0, 60000);
    MT_random rng;
    std::string fq1, fq2;
    const std::string qual = "\n+\n" + std::string(100, 'I') + "\n";
    std::vector<long> starts;
    for (int i = 0; i < 200; ++i) {
        // f is 1-based, to match SAM positions, hence the f - 1 in substr. The range keeps the
        // whole 350-base fragment inside the 60000 letters.
        const long f = 1 + static_cast<long>(rng.uniform_index(59000 - 400));
        const std::string frag = chr1.substr(static_cast<size_t>(f - 1), 350);
        std::string m2 = frag.substr(250);
        // The changes fall on offsets 5, 17, up to 89, eight in all, with at most 11 untouched
        // bases between them. They are made before the reverse complement, and each one really
        // alters the base: A becomes C, anything else becomes A.
        for (size_t j = 5; j < m2.size(); j += 12) m2[j] = m2[j] == 'A' ? 'C' : 'A';
        compleseq(m2);
        if (i % 4 == 0) m2[0] = m2[60] = 'N';  // mismatches however they are packed
        fq1 += "@p" + std::to_string(i) + "\n" + frag.substr(0, 100) + qual;
        fq2 += "@p" + std::to_string(i) + "\n" + m2 + qual;
        starts.push_back(f);
    }
    temp_dir here;
    write_file(here.file("r1.fq"), fq1);
    write_file(here.file("r2.fq"), fq2);
    for (bool no_sw : {false, true}) {
        std::vector<std::string> words = {"-1", here.file("r1.fq"), "-2", here.file("r2.fq")};
        // With these options a rescued mate is tagged W instead of S, which the filter below takes
        // into account.
        if (no_sw) words.insert(words.end(), {"-s", "--cigar14"});
        run_result r = align(words);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> recs = records(r.out);
        ASSERT_EQ(recs.size(), 400u);
        int rescued = 0, rescued_with_n = 0;
        for (size_t i = 0; i < recs.size(); i += 2) {
            const std::vector<std::string> a = fields(recs[i]), b = fields(recs[i + 1]);
            // In a repeat the draw may report the other copy.
            if (tag_of(b, "XT:A:") != (no_sw ? "W" : "S") || tag_of(b, "H0:i:") != "1") continue;
            EXPECT_EQ(a[1] + "/" + b[1], "99/147");
            // Mate 2 covers the last 100 of the 350 bases, so a fragment starting at 1 must place
            // it at 251.
            EXPECT_EQ(std::stol(b[3]), starts[i / 2] + 250) << recs[i + 1];
            // i counts records, two per pair, so i % 8 selects every fourth pair, the ones given
            // N. Those letters come on top of the eight changed bases, so the XM check below does
            // not apply.
            if (i % 8 == 0) {
                ++rescued_with_n;
                continue;
            }
            EXPECT_EQ(tag_of(b, "XM:i:"), "8");
            ++rescued;
        }
        // 150 of the 200 pairs have no N and 50 have one, so the bounds ask for most of each
        // group. The others may be lost to repeats.
        EXPECT_GT(rescued, 125) << (no_sw ? "-s" : "");
        EXPECT_GT(rescued_with_n, 40) << (no_sw ? "-s" : "");
        EXPECT_GT(expect_edits_of_letters(r.out, genome).first, 40u);
        write_file(here.file("rescued.sam"), r.out);
        expect_samtools_accepts(here.file("rescued.sam"), genome, 400);
    }
}

TEST_F(PairRun, HybridModeWritesBothMatesOfARoutedPair) {
    temp_dir here;
    // FASTA reads go to the side files as FASTA records.
    std::string fasta[2];
    for (int m = 0; m < 2; ++m) {
        const std::vector<std::string> fq = lines_of(read_file(pairs[m]));
        // Replaces the leading '@' of the name with '>' and drops the separator and quality lines.
        for (size_t i = 0; i + 3 < fq.size(); i += 4) fasta[m] += ">" + fq[i].substr(1) + "\n" + fq[i + 1] + "\n";
        write_file(here.file("reads_" + std::to_string(m) + ".fa"), fasta[m]);
    }
    for (bool is_fasta : {false, true}) {
        const std::string in1 = is_fasta ? here.file("reads_0.fa") : pairs[0];
        const std::string in2 = is_fasta ? here.file("reads_1.fa") : pairs[1];
        run_result r = align({"-1", in1, "-2", in2, "-y", here.file("side")});
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t per_record = is_fasta ? 2 : 4;
        std::vector<std::string> side[2];
        // The side files end in .fq even when their records are FASTA, which is why the lines per
        // record depend on the input and not on the name.
        for (int m = 0; m < 2; ++m) side[m] = lines_of(read_file(here.file("side_" + std::to_string(m + 1) + ".fq")));
        ASSERT_EQ(side[0].size(), side[1].size());
        ASSERT_GT(side[0].size(), 0u);
        std::set<std::string> names;
        for (size_t i = 0; i < side[0].size(); i += per_record) {
            const std::string& n1 = side[0][i];
            const std::string& n2 = side[1][i];
            ASSERT_EQ(n1[0], is_fasta ? '>' : '@');
            ASSERT_EQ(n1.substr(n1.size() - 2), "/1");
            ASSERT_EQ(n2.substr(n2.size() - 2), "/2");
            ASSERT_EQ(n1.substr(0, n1.size() - 2), n2.substr(0, n2.size() - 2));
            // Drops the leading '@' or '>' and the mate suffix: "@r7/1" has 5 characters, and
            // substr(1, 2) leaves "r7". The names can then be merged with those in the SAM.
            names.insert(n1.substr(1, n1.size() - 3));
        }
        const std::vector<std::string> recs = records(r.out);
        for (const std::string& rec : recs) names.insert(rec.substr(0, rec.find('\t')));
        EXPECT_EQ(names.size(), 3000u);
        // The names above show that no pair is lost. With the counts also adding up to 3000, each
        // pair is either in the SAM or in the side files, never in both.
        EXPECT_EQ(recs.size() / 2 + side[0].size() / per_record, 3000u);
    }
}
