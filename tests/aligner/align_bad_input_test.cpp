// `kelvora align` with bad input, odd reads, options at their limits and
// failing outputs, as one table: the command line, the fixture it reads, the
// status, a fragment of the message and what standard output must hold. Every
// run ends with a message and a non-zero status or with a SAM of exactly the
// records it should hold; none crashes, hangs or ends silently short.
//
// Covered elsewhere and not repeated here: each refused option value and its
// message (align_options_test.cpp), each damaged field of an index file and
// every cut of its content (index_loader_test.cpp), each kind of damage to a
// single-end gzip file on one and three workers and standard output or a
// hybrid file that cannot take the workers' writes (align_run_test.cpp), paired
// files of different lengths both ways, each kind of damage to a gzip file 1
// or 2 and a malformed record in file 2 (pair_run_test.cpp).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "align_run_support.h"
#include "common/string_utils.h"
#include "support/test_support.h"

using align_run_support::fields;
using align_run_support::lines_of;
using align_run_support::names_of;
using align_run_support::records;
using align_run_support::run_shell;
using test_support::read_file;
using test_support::read_gzip;
using test_support::run_kelvora;
using test_support::run_result;
using test_support::shell_quote;
using test_support::temp_dir;
using test_support::write_file;
using test_support::write_gzip;

// Under ThreadSanitizer each worker costs some 40 MiB of shadow memory: 255
// of them would exhaust the machine, so those rows run in the other builds.
#if defined(__SANITIZE_THREAD__)
#define KELVORA_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVORA_UNDER_TSAN 1
#endif
#endif
#ifndef KELVORA_UNDER_TSAN
// Defined as 0 rather than left out because the test reads it in an ordinary if statement, so the
// skip has to compile in every build.
#define KELVORA_UNDER_TSAN 0
#endif

namespace {

// A negative value cannot be a real count. The truncated gzip rows use it because the number of
// records written before the damage is not fixed; their check functions bound it instead.
constexpr int NOT_CHECKED = -1;

// Fixture files by name, made once for the suite.
temp_dir* fixture_dir = nullptr;
// Maps the name between braces in a command to the full path that expand puts in its place. A file
// that is written but not entered here, such as many.fq.gz, cannot be named by a row.
std::map<std::string, std::string> fixture_files;

// One row of the table. The test applies the plain fields to every row it runs and then calls
// check, if the row has one, for what they cannot express.
struct bad_input_case {
    const char* what;
    // Shell text run by bash with pipefail; {k} is the program and {name} a
    // fixture file. Standard output and error are captured unless redirected.
    std::string command;
    // Exit status of the whole shell command. With pipefail, a row that pipes into head expects
    // the program's own 1, although head itself succeeds.
    int status;
    const char* message;  // a fragment that standard error must hold ("" for none)
    // Header lines are not counted. A row that fails part-way can still expect records: 2 for the
    // malformed files, whose first two reads are sound.
    int records;          // SAM records on standard output, or NOT_CHECKED
    // Compared for equality, so false also demands that no header was written. That tells a
    // failure before the header from one after it.
    bool header;          // whether standard output begins with the SAM header
    // Defaults to null so that most rows can leave it off. It runs last, after the record lines
    // have been found to have their eleven columns, which column() relies on.
    void (*check)(const run_result&) = nullptr;
};

// The fixtures: a genome of a 1.05 Mbp sequence, a shorter one and a
// homopolymer run; its index in the default and the all-k-mers mode; reads.
class AlignBadInput : public testing::Test {
protected:
    static std::string path(const std::string& name) { return fixture_dir->file(name); }
    // Writes the file and registers it under the same name. Files made by write_gzip or by the
    // program itself are registered by hand in SetUpTestSuite.
    static void add(const std::string& name, const std::string& content) {
        write_file(path(name), content);
        fixture_files[name] = path(name);
    }

    static void SetUpTestSuite() {
        fixture_dir = new temp_dir;
        auto& files = fixture_files;
        // Not the workers' generator: a read of N, packed as the bases the worker
        // draws, would otherwise match the genome's first bases.
        std::mt19937 rng(14);
        auto random_bases = [&rng](size_t n) {
            std::string s(n, 'A');
            for (char& c : s) c = "ACGT"[rng() % 4];
            return s;
        };
        const std::string chr1 = random_bases(1050000);
        const std::string chr2 = random_bases(12000);
        const std::string poly = random_bases(300) + std::string(300, 'A') + random_bases(300);
        std::string fa;
        for (const auto& [name, seq] : {std::pair<std::string, const std::string*>{"chr1", &chr1},
                                        {"chr2", &chr2}, {"poly", &poly}}) {
            fa += ">" + name + "\n";
            for (size_t i = 0; i < seq->size(); i += 70) fa += seq->substr(i, 70) + "\n";
        }
        add("genome.fa", fa);
        for (const char* mode : {"0", "1"}) {
            const std::string idx = std::string("genome.") + mode + ".idx";
            ASSERT_EQ(run_kelvora({"index", "-I", mode, path("genome.fa"), "14", path(idx)}).status, 0);
            files[idx] = path(idx);
        }
        run_result r = run_kelvora({"single_reads", path("genome.fa"), "100", "2000", "2", "5"});
        ASSERT_EQ(r.status, 0);
        add("reads.fq", r.out);
        r = run_kelvora({"single_reads", path("genome.fa"), "100", "12000", "2", "5"});
        ASSERT_EQ(r.status, 0);
        add("many.fq", r.out);
        r = run_kelvora({"gap_reads", path("genome.fa"), "100", "500", "1", "1", "3"});
        ASSERT_EQ(r.status, 0);
        add("gaps.fq", r.out);
        // Deviation 0: the same pairs in every run, not template lengths from the clock-seeded C generator.
        r = run_kelvora({"pair_reads", path("genome.fa"), "100", "100", "3000", "2", "300", "0", "5", path("pairs")});
        ASSERT_EQ(r.status, 0) << r.err;
        files["pairs_1.fq"] = path("pairs_1.fq");
        files["pairs_2.fq"] = path("pairs_2.fq");

        // Damaged and wrong index files.
        const std::string gz = read_file(path("genome.1.idx"));
        const std::string raw = read_gzip(path("genome.1.idx"));
        add("empty.idx", "");
        add("cut.idx", gz.substr(0, gz.size() / 2));
        std::string flipped = gz;
        flipped[gz.size() / 3] = static_cast<char>(flipped[gz.size() / 3] ^ 0x10);
        add("flipped.idx", flipped);
        std::string magic = raw, version = raw;
        magic[0] = static_cast<char>(magic[0] + 1);
        version[4] = 5;
        write_gzip(path("magic.idx"), magic);
        files["magic.idx"] = path("magic.idx");
        write_gzip(path("version.idx"), version);
        files["version.idx"] = path("version.idx");
        // A header that claims the largest genome, and nothing after it.
        std::string huge;
        auto put = [&huge](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) huge += static_cast<char>(v >> (8 * i));
        };
        const uint64_t most = 4294967294ULL;
        put(314, 4), put(6, 4), put(1, 4), put(1, 4), put(most, 8), put(2 * most, 8), put((most + 3) / 4, 8);
        write_gzip(path("huge.idx"), huge);
        files["huge.idx"] = path("huge.idx");
        ASSERT_EQ(system(("mkdir " + shell_quote(path("folder")) + " " + shell_quote(path("side.fq")) + " " +
                          shell_quote(path("pside_2.fq")))
                             .c_str()),
                  0);
        files["folder"] = path("folder");

        // Read files.
        add("empty.fq", "");
        const std::string many_gz = path("many.fq.gz");
        write_gzip(many_gz, read_file(path("many.fq")));
        const std::string cut_gz = read_file(many_gz);
        add("cut.fq.gz", cut_gz.substr(0, cut_gz.size() / 2));
        write_gzip(path("pairs_2.fq.gz"), read_file(path("pairs_2.fq")));
        const std::string pairs_gz = read_file(path("pairs_2.fq.gz"));
        add("cut_2.fq.gz", pairs_gz.substr(0, pairs_gz.size() * 2 / 3));
        const std::vector<std::string> lines = lines_of(read_file(path("reads.fq")));
        std::string two;
        for (size_t i = 0; i < 8; ++i) two += lines[i] + "\n";
        add("malformed.fq", two + "@long_quality\nACGTACGTACGTACGT\n+\n" + std::string(30, 'I') + "\n" + two);
        add("short_quality.fq", two + "@short_quality\nACGTACGTACGTACGTACGT\n+\nIIII\n");
        auto fq = [](const std::string& name, const std::string& seq) {
            return "@" + name + "\n" + seq + "\n+\n" + std::string(seq.size(), 'I') + "\n";
        };
        add("lengths.fq", fq("len1", "A") + "@len0\n\n+\n\n" + fq("len13", chr1.substr(5000, 13)) +
                              fq("len14", chr1.substr(5000, 14)) + fq("len10000", chr1.substr(20000, 10000)));
        std::string mbp = chr1.substr(25000, 1000000);
        for (size_t i = 0; i < mbp.size(); i += 1000) mbp[i] = mbp[i] == 'A' ? 'C' : 'A';
        add("mbp.fq", fq("len1000000", mbp));
        add("all_n.fq", fq("n100", std::string(100, 'N')) + fq("n14", std::string(14, 'N')) +
                            ">n_fasta\n" + std::string(150, 'n') + "\n");
        add("one_letter.fq", fq("a100", std::string(100, 'A')) + fq("c100", std::string(100, 'C')) +
                                 fq("t5000", std::string(5000, 'T')) + fq("g14", std::string(14, 'G')));
        std::string lf, crlf;
        for (size_t i = 0; i < 40; ++i) lf += lines[i] + "\n", crlf += lines[i] + "\r\n";
        add("lf.fq", lf);
        add("crlf.fq", crlf);
        add("names.fq", fq("with blanks in it", chr2.substr(100, 100)) + fq("tab\tand more", chr2.substr(300, 100)) +
                            fq("slash/1", chr2.substr(500, 100)) + fq("/leading", chr2.substr(700, 100)) +
                            fq("a.b:c|d#e", chr2.substr(900, 100)));
        add("names_1.fq", fq("frag one/1", chr2.substr(2000, 100)) + fq("frag\ttwo/1", chr2.substr(4000, 100)));
        std::string m2a = chr2.substr(2250, 100), m2b = chr2.substr(4250, 100);
        compleseq(m2a);
        compleseq(m2b);
        add("names_2.fq", fq("frag one/2", m2a) + fq("frag\ttwo/2", m2b));
    }
    static void TearDownTestSuite() {
        delete fixture_dir;
        fixture_dir = nullptr;
        fixture_files.clear();
    }

    // Every opening brace starts a placeholder, so the rows cannot use shell braces for anything
    // else. Each value is quoted by itself and the shell joins it to the text behind it, which
    // makes {dir}/none.idx one word.
    static std::string expand(const std::string& command) {
        std::string out;
        for (size_t at = 0; at < command.size();) {
            if (command[at] != '{') {
                out += command[at++];
                continue;
            }
            const size_t end = command.find('}', at);
            const std::string name = command.substr(at + 1, end - at - 1);
            if (name == "k") out += shell_quote(KELVORA_BIN);
            else if (name == "dir") out += shell_quote(fixture_dir->path);
            else if (fixture_files.count(name)) out += shell_quote(fixture_files[name]);
            else ADD_FAILURE() << "no fixture " << name;
            at = end + 1;
        }
        return out;
    }
};

// Counts from 0: 0 is the read name, 1 the flag, 2 the reference, 3 the position and 5 the CIGAR.
// The record must have more than i fields, as nothing is checked here.
std::string column(const std::string& record, size_t i) { return fields(record)[i]; }

// Compares whole fields, because a search for part of the text would take XM:i:1000 for XM:i:1.
bool has_tag(const std::string& record, const std::string& tag) {
    for (const std::string& f : fields(record))
        if (f == tag) return true;
    return false;
}

// The peak memory that /usr/bin/time wrote: well below the genome the header claims.
void small_peak(const run_result& r) {
    const size_t at = r.err.find("peak ");
    ASSERT_NE(at, std::string::npos) << r.err;
    // Skips the five characters of "peak " and stops at the blank before KiB. The limit is in the
    // same unit: 200 x 1024 KiB is 200 MiB.
    EXPECT_LT(std::atol(r.err.c_str() + at + 5), 200L * 1024) << r.err;
}

void every_mapped_read_has_no_mismatch(const run_result& r) {
    int mapped = 0;
    for (const std::string& rec : records(r.out)) {
        if (column(rec, 2) == "*") continue;
        ++mapped;
        EXPECT_TRUE(has_tag(rec, "XM:i:0")) << rec;
    }
    // Without this the loop would pass on a run that mapped nothing.
    EXPECT_GT(mapped, 0);
}

void no_mapped_read_has_more_than_3_mismatches(const run_result& r) {
    for (const std::string& rec : records(r.out)) {
        if (column(rec, 2) == "*") continue;
        const std::vector<std::string> f = fields(rec);
        for (const std::string& tag : f)
            if (tag.rfind("XM:i:", 0) == 0) {
                // The five characters of XM:i: are removed before the number is read, so XM:i:3
                // passes and XM:i:4 fails.
                EXPECT_LE(std::stoi(tag.substr(5)), 3) << rec;
            }
    }
}

void no_gaps(const run_result& r) {
    int mapped = 0;
    for (const std::string& rec : records(r.out)) {
        if (column(rec, 2) == "*") continue;
        ++mapped;
        EXPECT_EQ(column(rec, 5).find_first_of("ID"), std::string::npos) << rec;
    }
    EXPECT_GT(mapped, 0);
}

void some_gaps(const run_result& r) {
    int gapped = 0;
    // Adds 1 for each record with an insertion or deletion. Unmapped records have * as their CIGAR
    // and add 0.
    for (const std::string& rec : records(r.out)) gapped += column(rec, 5).find_first_of("ID") != std::string::npos;
    EXPECT_GT(gapped, 0);
}

void every_read_once(const run_result& r) {
    const std::map<std::string, int> names = names_of(records(r.out));
    // As many distinct names as records means no name occurs twice. Together with the row's count
    // of 12,000 this shows that no read was lost or repeated between the workers.
    EXPECT_EQ(names.size(), records(r.out).size());
}

void lengths_as_expected(const run_result& r) {
    const std::vector<std::string> recs = records(r.out);
    ASSERT_EQ(recs.size(), 4u);
    std::map<std::string, std::string> placed;
    // Keyed by read name. A read with no record yields an empty string in the lookups below, which
    // fails the comparison with a clear message.
    for (const std::string& rec : recs) placed[column(rec, 0)] = column(rec, 5);
    EXPECT_EQ(placed["len1"], "*");
    EXPECT_EQ(placed["len13"], "*");  // below the span: skipped
    EXPECT_EQ(placed["len14"], "14M");
    EXPECT_EQ(placed["len10000"], "10000M");
}

void megabase_read_placed(const run_result& r) {
    const std::vector<std::string> recs = records(r.out);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(column(recs[0], 2), "chr1");
    // SAM positions count from 1, so the read cut at offset 25,000 is reported at 25001.
    EXPECT_EQ(column(recs[0], 3), "25001");
    EXPECT_EQ(column(recs[0], 5), "1000000M");
    EXPECT_TRUE(has_tag(recs[0], "XM:i:1000"));
}

void all_unmapped(const run_result& r) {
    // Flag 4 alone is an unmapped, unpaired read.
    for (const std::string& rec : records(r.out)) EXPECT_EQ(column(rec, 1), "4") << rec;
}

void crlf_reads_as_lf(const run_result& r) {
    // Runs the same reads with plain line ends, on the same index and with the same options as the
    // row. Records alone are compared, since the header repeats the command line with the name of
    // the read file.
    run_result lf = run_kelvora({"align", fixture_files["genome.1.idx"], "-1", fixture_files["lf.fq"]});
    ASSERT_EQ(lf.status, 0);
    EXPECT_EQ(records(r.out), records(lf.out));
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

void names_cut_at_blank_tab_and_slash(const run_result& r) {
    std::vector<std::string> names;
    for (const std::string& rec : records(r.out)) names.push_back(column(rec, 0));
    // Compared in file order. /leading is cut to nothing and is written as *, since a SAM name
    // column may not be empty.
    EXPECT_EQ(names, (std::vector<std::string>{"with", "tab", "slash", "*", "a.b:c|d#e"}));
}

void pair_names_cut(const run_result& r) {
    std::vector<std::string> names;
    for (const std::string& rec : records(r.out)) names.push_back(column(rec, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"frag", "frag", "frag", "frag"}));
    for (const std::string& rec : records(r.out)) EXPECT_NE(column(rec, 2), "*") << rec;
}

// The reads before the damage, each once: the first n of the file.
void first_reads_of_many(const run_result& r) {
    const std::vector<std::string> recs = records(r.out);
    ASSERT_GT(recs.size(), 0u);
    ASSERT_LT(recs.size(), 12000u);
    std::set<long> seen;
    // A record begins with the read's number, so atol reads it straight from the line. Several
    // workers may write out of order, hence a set.
    for (const std::string& rec : recs) seen.insert(std::atol(rec.c_str()));
    EXPECT_EQ(seen.size(), recs.size());
    // With n different numbers counted from 1, a largest number of n leaves no room for a gap:
    // records 1, 2 and 4 would give 4 against a count of 3.
    EXPECT_EQ(*seen.rbegin(), static_cast<long>(recs.size()));
}

void first_pairs(const run_result& r) {
    const std::vector<std::string> recs = records(r.out);
    ASSERT_GT(recs.size(), 0u);
    ASSERT_LT(recs.size(), 6000u);
    // Must hold before the loop, which reads the records two at a time.
    ASSERT_EQ(recs.size() % 2, 0u);
    std::set<long> seen;
    for (size_t i = 0; i < recs.size(); i += 2) {
        EXPECT_EQ(column(recs[i], 0), column(recs[i + 1], 0));
        seen.insert(std::atol(recs[i].c_str()));
    }
    EXPECT_EQ(seen.size(), recs.size() / 2);
    // The argument of first_reads_of_many applied to pairs: as many numbers as pairs, the largest
    // equal to their count, so no pair before the damage is missing.
    EXPECT_EQ(*seen.rbegin(), static_cast<long>(recs.size() / 2));
}

}  // namespace

namespace {

const char* const INDEX_ADVICE = "Please check that index file is correct or re-build it\n";
// The blank at the end is needed, because the rows append their options directly to this text.
const char* const ALIGN = "{k} align {genome.1.idx} ";

// Builds the table with its placeholders still in place; the test expands each command just before
// running it, when the fixtures exist.
std::vector<bad_input_case> cases() {
    const std::string a = ALIGN;
    return {
        // The index.
        {"missing index", "{k} align {dir}/none.idx -1 {reads.fq}", 1, "Could not open hash file: ", 0, false},
        {"empty index", "{k} align {empty.idx} -1 {reads.fq}", 1,
         "ERROR: Index file ends early or cannot be decompressed (header)\n", 0, false},
        // Both fail in the k-mer records, after the header went out with the dictionary.
        {"truncated index", "{k} align {cut.idx} -1 {reads.fq}", 1, INDEX_ADVICE, 0, true},
        {"bit-flipped index", "{k} align {flipped.idx} -1 {reads.fq}", 1, INDEX_ADVICE, 0, true},
        {"header of a 4 Gbp genome and nothing more",
         "/usr/bin/time -f 'peak %M KiB' {k} align {huge.idx} -1 {reads.fq}", 1,
         "ERROR: Index file ends early or cannot be decompressed (genome)\n", 0, false, small_peak},
        {"wrong magic", "{k} align {magic.idx} -1 {reads.fq}", 1, "Hash file is of the wrong format\n", 0, false},
        {"other version", "{k} align {version.idx} -1 {reads.fq}", 1, "Hash file is of the wrong version\n", 0,
         false},
        {"directory as index", "{k} align {folder} -1 {reads.fq}", 1, "Could not open hash file: ", 0, false},
        {"read file as index", "{k} align {reads.fq} -1 {reads.fq}", 1, "Hash file is of the wrong format\n", 0,
         false},

        // Read files.
        {"directory as read file 2", a + "-1 {reads.fq} -2 {folder}", 3, "ERROR: Cannot open file: ", 0, false},
        {"empty read file", a + "-1 {empty.fq}", 0, "", 0, true},
        {"empty read files, paired", a + "-1 {empty.fq} -2 {empty.fq}", 0, "Reads are paired\n", 0, true},
        {"truncated gzip read file", a + "-1 {cut.fq.gz} -p 4", 1, "ERROR: cannot read input file: ", NOT_CHECKED,
         true, first_reads_of_many},
        {"truncated gzip read file 2", a + "-1 {pairs_1.fq} -2 {cut_2.fq.gz} -p 3", 1,
         "ERROR: cannot read input file: ", NOT_CHECKED, true, first_pairs},
        {"malformed record", a + "-1 {malformed.fq}", 1, "ERROR: malformed FASTQ record in input file: ", 2, true},
        {"malformed last record", a + "-1 {short_quality.fq} -p 2", 1,
         "ERROR: malformed FASTQ record in input file: ", 2, true},

        // Reads.
        {"lengths 0, 1, 13, 14 and 10,000", "{k} align {genome.0.idx} -1 {lengths.fq} -l 0", 0, "", 4, true,
         lengths_as_expected},
        {"length 1,000,000", a + "-1 {mbp.fq}", 0, "", 1, true, megabase_read_placed},
        {"all N", a + "-1 {all_n.fq} -l 0", 0, "", 3, true, all_unmapped},
        {"one letter", a + "-1 {one_letter.fq} -l 0 -p 2", 0, "", 4, true},
        {"CRLF line ends", a + "-1 {crlf.fq}", 0, "", 10, true, crlf_reads_as_lf},
        {"names with blanks, tabs and slashes", a + "-1 {names.fq}", 0, "", 5, true,
         names_cut_at_blank_tab_and_slash},
        {"pair names with blanks, tabs and slashes", a + "-1 {names_1.fq} -2 {names_2.fq}", 0, "", 4, true,
         pair_names_cut},

        // Options at their limits (each refused value: align_options_test.cpp).
        {"-p 0", a + "-1 {reads.fq} -p 0", 3, "[-p] Need at least one thread\n", 0, false},
        {"-p 1", a + "-1 {many.fq} -p 1", 0, "Number of threads: 1\n", 12000, true, every_read_once},
        {"-p 255", a + "-1 {many.fq} -p 255", 0, "Number of threads: 255\n", 12000, true, every_read_once},
        {"-p 255, paired", a + "-1 {pairs_1.fq} -2 {pairs_2.fq} -p 255", 0, "", 6000, true},
        {"-p 256", a + "-1 {reads.fq} -p 256", 3, "[-p] Maximum number of threads is 255\n", 0, false},
        {"-n 0", a + "-1 {reads.fq} -n 0", 3, "[-n] Need at least one hit\n", 0, false},
        {"-n 1", a + "-1 {reads.fq} -n 1", 0, "", 2000, true},
        {"-r 0", a + "-1 {reads.fq} -r 0", 0, "", 2000, true, every_mapped_read_has_no_mismatch},
        {"-r 0.01", a + "-1 {reads.fq} -r 0.01", 0, "", 2000, true},
        {"-r 3", a + "-1 {reads.fq} -r 3", 0, "", 2000, true, no_mapped_read_has_more_than_3_mismatches},
        // -o 0 lowers the gapped ceiling by the gap-open term; a single gap still fits under it.
        {"-o 0", a + "-1 {gaps.fq} -o 0", 0, "", 500, true},
        {"-o 0 -u", a + "-1 {gaps.fq} -o 0 -u", 0, "", 500, true, no_gaps},
        {"-o 0.01", a + "-1 {gaps.fq} -o 0.01", 0, "", 500, true, some_gaps},
        {"-o 2", a + "-1 {gaps.fq} -o 2", 0, "", 500, true, some_gaps},

        // Outputs.
        {"hybrid file in no folder", a + "-1 {reads.fq} -y {dir}/no/side", 3, "[-y] Could not write hybrid file: ",
         0, false},
        {"hybrid file that is a folder", a + "-1 {reads.fq} -y {dir}/side", 3,
         "[-y] Could not write hybrid file: ", 0, false},
        {"second hybrid file that is a folder", a + "-1 {pairs_1.fq} -2 {pairs_2.fq} -y {dir}/pside", 3,
         "[-y] Could not write hybrid file: ", 0, false},
        {"standard output closed early", a + "-1 {many.fq} -p 4 | head -c 100 >/dev/null", 1,
         "cannot write to standard output\n", 0, false},
        {"standard output closed early, paired", a + "-1 {pairs_1.fq} -2 {pairs_2.fq} -p 4 | head -c 100 >/dev/null",
         1, "cannot write to standard output\n", 0, false},
        {"standard output on /dev/full, paired", a + "-1 {pairs_1.fq} -2 {pairs_2.fq} -p 2 >/dev/full", 1,
         "cannot write to standard output\n", 0, false},
    };
}

// EXPECT failures are collected, so one bad row does not hide the next. An ASSERT in this body
// ends the whole table; inside a check function it ends that check alone.
TEST_F(AlignBadInput, EveryCaseEndsWithItsStatusMessageAndRecords) {
    for (const bad_input_case& c : cases()) {
        SCOPED_TRACE(c.what);
        if (KELVORA_UNDER_TSAN && c.command.find("-p 255") != std::string::npos) continue;
        // Without pipefail, head's status of 0 would hide the program's failure. bash would report
        // 141 for a program killed by the broken pipe, so an expected 1 also shows that it handled
        // the write error itself. The expanded text is quoted a second time to pass through the
        // outer shell as one argument.
        const run_result r = run_shell("bash -c " + shell_quote("set -o pipefail; " + expand(c.command)));
        EXPECT_EQ(r.status, c.status) << r.err;
        // An empty message is found at position 0, so rows with "" pass here.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.err.find("Alignment complete! \n"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
        } else {
            // A failed run must not claim completion, even if it has already written records.
            EXPECT_EQ(r.err.find("Alignment complete!"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out.rfind("@HD\t", 0) == 0, c.header) << r.out.substr(0, 200);
        if (c.records != NOT_CHECKED) {
            EXPECT_EQ(records(r.out).size(), static_cast<size_t>(c.records));
        }
        for (const std::string& line : lines_of(r.out)) {
            if (line.empty() || line[0] == '@') continue;
            // Whole record lines only: the eleven columns and the read's own length.
            const std::vector<std::string> f = fields(line);
            // Stops here because the lines below read columns 9 and 10. A record cut off in the
            // middle fails at this point or in the length comparison.
            ASSERT_GE(f.size(), 11u) << line.substr(0, 200);
            // A read without qualities has * in this column, which says nothing about its length.
            if (f[10] != "*") {
                EXPECT_EQ(f[9].size(), f[10].size()) << line.substr(0, 200);
            }
        }
        if (c.check != nullptr) c.check(r);
    }
}

}  // namespace
