// Usage texts, argument checks, missing inputs and unwritable outputs of the four simulators.
#include <gtest/gtest.h>

#include <unistd.h>

#include "simulator_test_support.h"

using test_support::banner;
using test_support::file_exists;
using test_support::read_file;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// The usage texts are compared in full, so the uneven spacing of the columns and the blank line at
// the end are part of what is checked.
const std::string RANDOM_GENOME_USAGE =
    "Usage: kelvora random_genome <genome_file> <%_mismatch> <%_gapped> <gap_len_param> <output_prefix>\n"
    "    genome_file    -- FASTA file of reference sequences\n"
    "    %_mismatch     -- Probability that a base is substituted\n"
    "    %_gapped       -- Probability that a gap or insertion is opened\n"
    "    gap_len_param    -- Parameter in power law distribution (specify 1 for human genome)\n"
    "    output_prefix  -- Output files are <output_prefix>{.fa, .fa.map and .edits}\n"
    "Generate a haploid genome with specified mutation rates\n\n";

// The read commands name their options first and say that the reads go to standard output.
const std::string SINGLE_READS_USAGE =
    "Usage: kelvora single_reads [-i] <genome_file> <read_len> <num_reads> <%_mismatch> <%_unmappable>\n"
    "    -i           -- use ion torrent error profile\n"
    "    genome_file  -- FASTA file of reference sequences\n"
    "    read_len     -- Read length to generate\n"
    "    num_reads    -- Number of reads to generate\n"
    "    %_mismatch   -- Probability that a base is substituted\n"
    "    %_unmappable -- Probability that a read will be random bases\n"
    "Generate random single-end reads from genome, each with a specified error profile.\n"
    "Outputted in FASTQ format to stdout\n\n";

// The sign of gap_len chooses between deletion and insertion, which is why the tests below pass it
// values such as -6.
const std::string GAP_READS_USAGE =
    "Usage: kelvora gap_reads [-i] <genome_file> <read_len> <num_reads> <%_mismatch> <num_gaps> <gap_len>\n"
    "    -i           -- use ion torrent error profile\n"
    "    genome_file  -- FASTA file of reference sequences\n"
    "    read_len     -- Read length to generate\n"
    "    num_reads    -- Number of reads to generate\n"
    "    %_mismatch   -- Probability that a base is substituted\n"
    "    num_gaps     -- Total number of gaps in each read\n"
    "    gap_len      -- Length of each gap in each read (negative means insertion)\n"
    "Generate random reads from genome, each has specified gap number and length.\n"
    "Outputted in FASTQ format to stdout\n\n";

// Nine words follow the command name, more than for the other simulators.
const std::string PAIR_READS_USAGE =
    "Usage: kelvora pair_reads <genome_file> <read_len1> <read_len2> <num_pairs> <%_mismatch> "
    "<avg_template_len> <sd_template_len> <%unmappable> <output_prefix>\n"
    "    genome_file       -- Reference genome in FASTA format\n"
    "    read_len1         -- Read length of first pair (forward)\n"
    "    read_len2         -- Read length of second pair (reverse)\n"
    "    num_pairs         -- Number of pairs to generate\n"
    "    %_mismatch        -- Probability that a base will be substituted\n"
    "    avg_template_len  -- Average length of template\n"
    "    sd_template_len   -- Standard deviation of template length\n"
    "    %unmappable       -- % of pairs that are random bases\n"
    "    output_prefix     -- Output will be <output_prefix>_1.fq and <output_prefix>_2.fq\n"
    "Template length drawn from a normal distribution where \n"
    "templates less than the maximum read length are discarded\n\n";

// One command line with the exit status and the messages it must give.
struct cli_case {
    std::vector<std::string> words;
    int status;
    std::string err_after_banner;  // whole standard error after the banner
};

// Expects standard error to match to the last character and standard output to be empty, so it
// suits only runs that end before a read is printed. The joined words are shown on failure to tell
// which case it was.
void run_cases(const std::vector<cli_case>& cases) {
    for (const cli_case& c : cases) {
        auto r = run_kelvora(c.words);
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.err, banner() + c.err_after_banner) << line;
        EXPECT_EQ(r.out, "") << line;
    }
}

}  // namespace

// The genome g.fa is not created here, yet the answer is the usage text and not a message about
// the file: the words are checked before anything is opened.
TEST(SimulatorCli, WrongWordCountsGiveTheUsageTextAndThree) {
    const std::vector<std::string> five = {"g.fa", "1", "2", "3", "4"};
    run_cases({
        {{"random_genome"}, 3, RANDOM_GENOME_USAGE},
        {{"random_genome", "g.fa", "1", "1", "1"}, 3, RANDOM_GENOME_USAGE},
        {{"random_genome", "g.fa", "1", "1", "1", "p", "x"}, 3, RANDOM_GENOME_USAGE},
        {{"single_reads"}, 3, SINGLE_READS_USAGE},
        {{"single_reads", "g.fa", "1", "2", "3"}, 3, SINGLE_READS_USAGE},
        {{"single_reads", "-x", "g.fa", "1", "2", "3", "4"}, 3, SINGLE_READS_USAGE},
        {{"single_reads", "-i", "-i", "g.fa", "1", "2", "3", "4"}, 3, SINGLE_READS_USAGE},
        {{"gap_reads"}, 3, GAP_READS_USAGE},
        {{"gap_reads", "-i", "g.fa", "1", "2", "3", "4", "5"}, 3, GAP_READS_USAGE},
        {{"pair_reads", "g.fa", "1", "2", "3", "4", "5", "6", "7"}, 3, PAIR_READS_USAGE},
        {{"pair_reads", "g.fa", "1", "2", "3", "4", "5", "6", "7", "p", "x"}, 3, PAIR_READS_USAGE},
    });
}

TEST(SimulatorCli, MissingGenomeFileGivesThreeAndCreatesNothing) {
    temp_dir dir;
    const std::string missing = dir.file("none.fa");
    const std::string msg = "ERROR: Cannot open genome file, " + missing + "\n";
    // The numbers are ones the commands accept, so the missing file is the only reason to stop.
    run_cases({
        {{"random_genome", missing, "1", "1", "1", dir.file("m")}, 3, msg},
        {{"single_reads", missing, "10", "5", "0", "0"}, 3, msg},
        {{"gap_reads", missing, "10", "5", "0", "1", "2"}, 3, msg},
        {{"pair_reads", missing, "10", "10", "5", "0", "50", "0", "0", dir.file("p")}, 3, msg},
    });
    // No output may appear, which means the genome has to be opened before the output files are
    // created.
    EXPECT_FALSE(file_exists(dir.file("m.fa")));
    EXPECT_FALSE(file_exists(dir.file("p_1.fq")));
}

// No "Found" line is expected in these cases, so the outputs must be opened before the genome is
// loaded. A path that cannot be written is thus reported before any long work starts.
TEST(SimulatorCli, UnopenableOutputFilesGiveThreeAndKeepEarlierFilesEmpty) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGTACGTACGTACGTACGTACGTACGTACGT\n");
    const std::string g = dir.file("g.fa");
    // The parent folder of this prefix does not exist, so the first output of either command
    // already fails to open.
    const std::string none = dir.file("no/such/dir");
    run_cases({
        {{"random_genome", g, "1", "1", "1", none}, 3, "ERROR: Cannot write genome file, " + none + ".fa\n"},
        {{"pair_reads", g, "5", "5", "3", "0", "10", "0", "0", none}, 3,
         "ERROR: Cannot write to reads file, " + none + "_1.fq\n"},
    });
    // The edits file cannot be created where a folder of its name stands; the genome file stays empty.
    ASSERT_EQ(::mkdir(dir.file("q.edits").c_str(), 0755), 0);
    run_cases({{{"random_genome", g, "1", "1", "1", dir.file("q")}, 3,
                "ERROR: Cannot write edits file, " + dir.file("q") + ".edits\n"}});
    // random_genome opens the FASTA file, then the edits, then the map. A failure at a later one
    // leaves the earlier ones created but empty.
    EXPECT_TRUE(file_exists(dir.file("q.fa")));
    EXPECT_EQ(read_file(dir.file("q.fa")), "");
    ASSERT_EQ(::mkdir(dir.file("r.fa.map").c_str(), 0755), 0);
    run_cases({{{"random_genome", g, "1", "1", "1", dir.file("r")}, 3,
                "ERROR: Cannot write map file, " + dir.file("r") + ".fa.map\n"}});
    // Only the second mate file is blocked here, so the first has already been created when the
    // command stops.
    ASSERT_EQ(::mkdir(dir.file("t_2.fq").c_str(), 0755), 0);
    run_cases({{{"pair_reads", g, "5", "5", "3", "0", "10", "0", "0", dir.file("t")}, 3,
                "ERROR: Cannot write to reads file, " + dir.file("t") + "_2.fq\n"}});
    EXPECT_EQ(read_file(dir.file("t_1.fq")), "");
}

// Loading comes after the outputs are opened, so these errors leave empty files behind. The status
// is the one from the genome reader: 2 for a duplicate name, 3 if no sequence was found.
TEST(SimulatorCli, GenomeReaderErrorsReturnTheReaderStatusWithEmptyOutputs) {
    temp_dir dir;
    write_file(dir.file("dup.fa"), ">a\nACGT\n>a\nACGT\n");
    write_file(dir.file("empty.fa"), "no header\n");
    // The name is announced a second time before the duplicate is noticed, hence two "Found a"
    // lines.
    const std::string dup_err = "Found a\nFound a\nERROR: duplicate chromosome (a) in file \n"
                                "Please ensure that all genome files are unique.\n";
    const std::string none_err = "Did not read any chromosomes! :(\n";
    // single_reads and gap_reads have no output files of their own, so for them only status and
    // messages count.
    run_cases({
        {{"random_genome", dir.file("dup.fa"), "1", "1", "1", dir.file("m")}, 2, dup_err},
        {{"single_reads", dir.file("empty.fa"), "2", "5", "0", "0"}, 3, none_err},
        {{"gap_reads", dir.file("dup.fa"), "2", "5", "0", "0", "0"}, 2, dup_err},
        {{"pair_reads", dir.file("empty.fa"), "2", "2", "5", "0", "3", "0", "0", dir.file("p")}, 3, none_err},
        // A genome that cannot be read (here a directory) is not taken for an empty one.
        {{"random_genome", dir.path, "1", "1", "1", dir.file("n")}, 3, "ERROR: Cannot read genome file, " + dir.path + "\n"},
        {{"single_reads", dir.path, "2", "5", "0", "0"}, 3, "ERROR: Cannot read genome file, " + dir.path + "\n"},
    });
    // These are the outputs of the duplicate-name run with prefix m and of the run without
    // sequences with prefix p.
    for (const char* f : {"m.fa", "m.edits", "m.fa.map", "p_1.fq", "p_2.fq"}) {
        EXPECT_TRUE(file_exists(dir.file(f))) << f;
        EXPECT_EQ(read_file(dir.file(f)), "") << f;
    }
}

// Reads are drawn again until a usable window turns up, so a request that no window can meet would
// loop forever. Checks on the numbers alone come before loading and give just the error; those
// that need the genome come after the "Found" and length lines.
TEST(SimulatorCli, ParametersThatCouldNeverFinishAreRefused) {
    temp_dir dir;
    // The N pair splits the 20 letters into runs of 10 and 8, so the longest window of plain bases
    // is 10.
    write_file(dir.file("g.fa"), ">s\nACGTACGTACNNACGTACGT\n");
    write_file(dir.file("n.fa"), ">s\nNNNNNNNNNNNNNNNNNNNNNNNN\n");
    const std::string g = dir.file("g.fa"), n = dir.file("n.fa"), p = dir.file("p");
    const std::string loaded = "Found s\nGenome Length: 20\n";
    const std::string loaded_n = "Found s\nGenome Length: 24\n";
    // single_reads asks for a window of twice the read length: 6 needs 12 letters and fails
    // against the run of 10. gap_reads needs just read_len, so 11 is the first length to fail.
    // pair_reads tests the template length first against the longer mate, then against the longest
    // sequence, and looks for plain bases only over the length of a mate.
    run_cases({
        {{"random_genome", g, "1", "1", "-1", p}, 3, "ERROR: gap_len_param must not be negative\n"},
        {{"single_reads", g, "-1", "5", "0", "0"}, 3, "ERROR: read_len must not be negative\n"},
        {{"single_reads", g, "6", "5", "0", "0"}, 3,
         loaded + "ERROR: The genome holds no window of 12 bases of A, C, G and T only, so no read can be drawn\n"},
        {{"single_reads", n, "1", "5", "0", "50"}, 3,
         loaded_n + "ERROR: The genome holds no window of 2 bases of A, C, G and T only, so no read can be drawn\n"},
        {{"gap_reads", g, "-3", "5", "0", "1", "1"}, 3, "ERROR: read_len must not be negative\n"},
        {{"gap_reads", g, "5", "5", "0", "1", "-7"}, 3,
         "ERROR: An insertion (negative gap_len) can be at most read_len + 1 = 6 bases long\n"},
        {{"gap_reads", g, "11", "5", "0", "1", "2"}, 3,
         loaded + "ERROR: The genome holds no window of 11 bases of A, C, G and T only, so no read can be drawn\n"},
        {{"pair_reads", g, "5", "-1", "5", "0", "10", "0", "0", p}, 3,
         "ERROR: read_len1 and read_len2 must not be negative\n"},
        {{"pair_reads", g, "8", "10", "5", "0", "9", "0", "0", p}, 3,
         "ERROR: No template length drawn from avg_template_len and sd_template_len reaches the longer read "
         "length, 10\n"},
        {{"pair_reads", g, "8", "10", "5", "0", "6", "-0.25", "0", p}, 3,
         "ERROR: No template length drawn from avg_template_len and sd_template_len reaches the longer read "
         "length, 10\n"},
        {{"pair_reads", g, "5", "5", "5", "0", "30", "0", "0", p}, 3,
         loaded + "ERROR: No genome sequence is long enough for a template of 30 bases\n"},
        {{"pair_reads", n, "5", "5", "5", "0", "10", "0", "0", p}, 3,
         loaded_n + "ERROR: The genome holds no window of 5 bases of A, C, G and T only, so no pair can be drawn\n"},
        {{"pair_reads", g, "5", "5", "5", "0", "3e9", "0", "0", p}, 3,
         "ERROR: avg_template_len and sd_template_len give template lengths beyond 2147483647\n"},
    });
    // Gap lengths of (1 - u)^-40 soon need more mutated positions than the map file can hold.
    auto huge = run_kelvora({"random_genome", g, "0", "100", "40", p});
    // For u = 0.5 the length is 2 to the power 40, about 1.1 million million, far beyond the
    // 4294967295 that a 32-bit map value can hold.
    EXPECT_EQ(huge.status, 3);
    // The length inserted is not fixed by the test, so the message is checked in two parts around
    // it.
    EXPECT_NE(huge.err.find("ERROR: An insertion of "), std::string::npos) << huge.err;
    EXPECT_NE(huge.err.find(" bases makes sequence s longer than 4294967295 bases\n"), std::string::npos);
    // A gap of read_len + 1 inserted letters is still accepted, as are genomes where only random reads are asked for.
    EXPECT_EQ(run_kelvora({"gap_reads", g, "5", "2", "0", "1", "-6"}).status, 0);
    // The genome is all N, but at 100 percent random reads no window of it is needed. The same
    // genome is refused above at 50 percent.
    EXPECT_EQ(run_kelvora({"single_reads", n, "3", "2", "0", "100"}).status, 0);
}

// These requests are possible on paper and pass the checks made beforehand, but success is so
// unlikely that the command must stop by itself. Both end after the genome has been loaded.
TEST(SimulatorCli, PairReadsGivesUpWhenUsableTemplatesAreTooRare) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">s\nACGTACGTACNNACGTACGT\n");
    write_file(dir.file("short.fa"), ">s\n" + std::string(900, 'A') + "\n");
    const std::string p = dir.file("p");
    // The first case differs from the refused ones by its positive deviation, which makes a length
    // of 10 possible. In the second, lengths are easily drawn, but a template has to be 100
    // letters shorter than the mean to fit into 900.
    run_cases({
        // Reachable only 11.7 deviations above the mean.
        {{"pair_reads", dir.file("g.fa"), "8", "10", "5", "0", "6", "0.3", "0", p}, 3,
         "Found s\nGenome Length: 20\nERROR: Template lengths of at least 10 bases are too rare with "
         "avg_template_len and sd_template_len\n"},
        // Templates fit only ten deviations below the mean, so placements fail in a row.
        {{"pair_reads", dir.file("short.fa"), "50", "50", "5", "0", "1000", "10", "0", p}, 3,
         "Found s\nGenome Length: 900\n"
         "ERROR: 10000000 attempts in a row found no usable window in the genome; giving up\n"},
    });
}

// /dev/full can be opened like a normal file, but writes to it fail as if the disk were full. The
// error therefore shows only when data is written or flushed, not at opening.
TEST(SimulatorCli, FullDiskEndsWithMessageAndThree) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    temp_dir dir;
    std::string genome;
    for (int k = 0; k < 400; ++k) genome += "ACGTTGCAAC";
    write_file(dir.file("g.fa"), ">s\n" + genome + "\n");
    const std::string g = dir.file("g.fa");

    // 50000 reads of 50 letters make over 5 million bytes, more than output buffers usually hold,
    // so the failure comes up while reads are still being made.
    auto single = test_support::run_to({"single_reads", g, "50", "50000", "1", "0"}, "/dev/full");
    EXPECT_EQ(single.status, 3);
    EXPECT_NE(single.err.find("Error: cannot write to standard output"), std::string::npos) << single.err;
    // Three short reads may all wait in a buffer until the end, so the last flush has to be
    // checked as well.
    auto gap = test_support::run_to({"gap_reads", g, "20", "3", "1", "1", "2"}, "/dev/full");
    EXPECT_EQ(gap.status, 3);

    // The link lets the map file open normally and makes its writes fail. The message is the same
    // as for a map file that cannot be opened.
    ASSERT_EQ(symlink("/dev/full", dir.file("m.fa.map").c_str()), 0);
    auto mutated = run_kelvora({"random_genome", g, "1", "1", "1", dir.file("m")});
    EXPECT_EQ(mutated.status, 3);
    EXPECT_NE(mutated.err.find("ERROR: Cannot write map file, " + dir.file("m") + ".fa.map\n"), std::string::npos)
        << mutated.err;

    // Just the second mate file is on the full device, so success with the first must not hide the
    // failure. With four pairs the data is again small enough to reach the device only at the
    // final flush.
    ASSERT_EQ(symlink("/dev/full", dir.file("p_2.fq").c_str()), 0);
    auto pairs = run_kelvora({"pair_reads", g, "20", "20", "4", "0", "60", "0", "0", dir.file("p")});
    EXPECT_EQ(pairs.status, 3);
    EXPECT_NE(pairs.err.find("ERROR: Cannot write to reads file, " + dir.file("p") + "_2.fq\n"), std::string::npos)
        << pairs.err;
}
