// Every command that reads a file refuses an output that is one of its inputs,
// before it creates or reads anything: a named output would truncate the input,
// and standard output appended to an input would be read back without end.
#include "common/output_over_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"

using test_support::banner;
using test_support::file_exists;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// Files are matched by device and inode and not by the text of the path, so another spelling or a
// hard link still counts as the same file.
TEST(OutputOverInput, FindsAnInputByDeviceAndInode) {
    temp_dir dir;
    write_file(dir.file("a"), "x");
    write_file(dir.file("b"), "x");
    // The link gives the inode of "a" a second name, which a comparison of paths would miss.
    ASSERT_EQ(::link(dir.file("a").c_str(), dir.file("hard").c_str()), 0);
    const std::vector<std::string> inputs = {dir.file("b"), dir.file("a")};
    // The result points at the matching element of the list itself, so the caller can name the
    // input as it was given.
    EXPECT_EQ(input_at(dir.file("hard"), inputs), &inputs[1]);
    EXPECT_EQ(input_at(dir.path + "/./b", inputs), &inputs[0]);
    // A path that does not exist has no inode and matches nothing; the same goes for a missing
    // input in the list below.
    EXPECT_EQ(input_at(dir.file("missing"), inputs), nullptr);
    EXPECT_EQ(input_at(dir.file("a"), {dir.file("b"), dir.file("missing")}), nullptr);
}

// Each case runs a command whose output lands on one of its inputs, either by redirection or
// through a name built from an output prefix, and expects the refusal, an unchanged input and no
// trace of the other outputs.
TEST(OutputOverInput, EveryCommandRefusesItAndLeavesTheInputAlone) {
    temp_dir dir;
    auto f = [&dir](const std::string& name) { return dir.file(name); };
    const std::string reads = "@r1\nACGTACGTAC\n+\nIIIIIIIIII\n@r2\nTTGACCAGTA\n+\nIIIII#####\n";
    const std::string genome = ">c\nACGTACGTTGCATGCAACGTACGTTGCATGCA\n";
    const std::string sam = "@HD\tVN:1.0\nr1;c:1;0;0\t0\tc\t1\t60\t4M\t*\t0\t0\tACGT\tIIII\n";
    const std::string edits = "c\t5\tSNP\tA\tC\n";
    const std::string vcf = "c\t5\t.\tA\tC\t50\n";
    for (const char* name : {"r.fq", "other.fq"}) write_file(f(name), reads);
    // Some names are chosen to collide with prefix plus suffix: prefix gs yields gs.fa, and prefix
    // pp yields pp_1.fq, which holds FASTA text in spite of its name.
    for (const char* name : {"g.fa", "gs.fa", "pp_1.fq", "linked.fa"}) write_file(f(name), genome);
    for (const char* name : {"a.sam", "b.sam", "x_wrong.sam", "s.sam"}) write_file(f(name), sam);
    for (const char* name : {"e.edits", "e.missed"}) write_file(f(name), edits);
    write_file(f("v.vcf"), vcf);
    // The refusal must come before any parsing, so the content does not matter.
    write_file(f("y.err"), "not read");
    write_file(f("raw.txt"), "ACGT\nTTGA\n");
    // With prefix h, random_genome would write its map through this link into linked.fa, its own
    // input.
    ASSERT_EQ(::link(f("linked.fa").c_str(), f("h.fa.map").c_str()), 0);

    // With standard output the message names the input; with a named output it names the output
    // path, which differs from the input's in the hard-link case.
    const std::string stdout_message = "Error: output is an input file: ";
    const std::string file_message = "Error: output file is an input file: ";
    // qual_convert prints these two lines before it refuses, so they stand ahead of the error.
    const std::string formats = "Original format: Sanger\nNew format: Illumina 1.3+\n";
    // The align case names an index that is never created, yet expects just the refusal, so the
    // check has to come before the index is opened.
    const struct {
        std::vector<std::string> words;
        // Appending matters: a plain redirection would empty the file before the command started.
        std::string appended_to;  // standard output is appended (">>") to this input; empty: a named output
        int status;
        std::string err;
        std::string kept;                       // the input that must stay as it was
        // Other outputs of the same command; their absence shows that the check runs before the
        // first file is created, whichever of the names collides.
        std::vector<std::string> not_created;   // outputs that must not appear
    } cases[] = {
        {{"merge_sam", f("a.sam"), f("b.sam")}, f("a.sam"), 1, stdout_message + f("a.sam"), f("a.sam"), {}},
        {{"merge_sam", f("a.sam"), f("b.sam")}, f("b.sam"), 1, stdout_message + f("b.sam"), f("b.sam"), {}},
        {{"raw2fasta", f("raw.txt")}, f("raw.txt"), 1, stdout_message + f("raw.txt"), f("raw.txt"), {}},
        {{"subseq", f("g.fa"), "1", "4"}, f("g.fa"), 1, stdout_message + f("g.fa"), f("g.fa"), {}},
        {{"qual_convert", "S", "I", f("r.fq")}, f("r.fq"), 3, formats + stdout_message + f("r.fq"), f("r.fq"), {}},
        {{"fastq_trim", "5", "20", f("r.fq")}, f("r.fq"), 3, stdout_message + f("r.fq"), f("r.fq"), {}},
        {{"fastq_stats", f("r.fq")}, f("r.fq"), 3, stdout_message + f("r.fq"), f("r.fq"), {}},
        {{"single_reads", f("g.fa"), "4", "2", "0", "0"}, f("g.fa"), 3, stdout_message + f("g.fa"), f("g.fa"), {}},
        {{"gap_reads", f("g.fa"), "4", "2", "0", "0", "0"}, f("g.fa"), 3, stdout_message + f("g.fa"), f("g.fa"), {}},
        {{"index_depth", f("g.fa"), "10"}, f("g.fa"), 3, stdout_message + f("g.fa"), f("g.fa"), {}},
        {{"align", f("no.idx"), "-1", f("r.fq")}, f("r.fq"), 3, stdout_message + f("r.fq"), f("r.fq"), {}},
        {{"check_single", f("s.sam"), "3", "1", "0", f("cs")}, f("s.sam"), 1, stdout_message + f("s.sam"),
         f("s.sam"), {f("cs_wrong.fq")}},
        {{"check_pair", f("y.err"), f("s.sam"), "3", "1", "0", "0", f("cp")}, f("y.err"), 1,
         stdout_message + f("y.err"), f("y.err"), {f("cp_wrong.fq")}},
        {{"check_edits", f("e.edits"), f("v.vcf"), "5", "5", "5", "0", f("ce")}, f("v.vcf"), 1,
         stdout_message + f("v.vcf"), f("v.vcf"), {f("ce.missed")}},
        {{"random_genome", f("gs.fa"), "1", "1", "1", f("gs")}, "", 3, file_message + f("gs.fa"), f("gs.fa"),
         {f("gs.edits"), f("gs.fa.map")}},
        // Another name for the same file is caught as well.
        {{"random_genome", f("linked.fa"), "1", "1", "1", f("h")}, "", 3, file_message + f("h.fa.map"),
         f("linked.fa"), {f("h.fa"), f("h.edits")}},
        {{"pair_reads", f("pp_1.fq"), "4", "4", "2", "0", "10", "0", "0", f("pp")}, "", 3,
         file_message + f("pp_1.fq"), f("pp_1.fq"), {f("pp_2.fq")}},
        {{"check_edits", f("e.missed"), f("v.vcf"), "5", "5", "5", "0", f("e")}, "", 1, file_message + f("e.missed"),
         f("e.missed"), {f("e.wrong_snp"), f("e.missed_indel"), f("e.wrong_indel")}},
        {{"check_single", f("x_wrong.sam"), "3", "1", "0", f("x")}, "", 1, file_message + f("x_wrong.sam"),
         f("x_wrong.sam"), {f("x_wrong.fq"), f("x.err")}},
        {{"check_pair", f("y.err"), f("s.sam"), "3", "1", "0", "0", f("y")}, "", 1, file_message + f("y.err"),
         f("y.err"), {f("y_wrong.fq"), f("y_wrong.sam")}},
        {{"fq_len_filter", "4", f("other"), f("other.fq")}, "", 1, file_message + f("other.fq"), f("other.fq"),
         {f("other_reject.fq")}},
    };
    for (const auto& c : cases) {
        const std::string what = c.words[0] + " " + c.err;
        // The files are shared between cases, so the content is taken afresh just before each run.
        const std::string before = read_file(c.kept);
        test_support::run_result r = c.appended_to.empty()
                                         ? test_support::run_kelvora(c.words)
                                         : test_support::run_redirected(c.words, ">>", c.appended_to);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err, banner() + c.err + "\n") << what;
        EXPECT_EQ(read_file(c.kept), before) << what;
        for (const std::string& out : c.not_created) EXPECT_FALSE(file_exists(out)) << what << ": " << out;
    }
}
