/*
 * Runs the index command on small genomes and checks its status, its messages and the decompressed
 * bytes of the file it writes. Two tests compare whole files or fixed offsets, which pins the
 * binary layout. The mode test instead rebuilds the expected k-mer groups straight from the genome
 * text and compares them with what the index reader functions return, so writer and reader are
 * checked together. Positions count from 1 over all sequences joined in file order, while the
 * dictionary is sorted by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/packed_dna.h"
#include "index/index_file.h"
#include "index/kmer_code.h"
#include "support/test_support.h"

using test_support::banner;
using test_support::read_gzip;
using test_support::run_kelvora;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Appends the value's bytes as they lie in memory, so the integer type chosen at each call fixes
// the field's width in the expected file.
template <typename T>
void put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Compared character for character after the banner, so a change to the command's help text must
// be made here too.
const char* const USAGE =
    "Usage: kelvora index [options] <genome_file> <k-mer_size> <output_file>\n"
    "    genome_file    -- Genome in FASTA format\n"
    "    k-mer_size     -- k-mer size for the index, usually around 22\n"
    "    output_file    -- Output filename of the index, usually genome_name.tarv\n"
    "Options:\n"
    "    -I <num>       -- Type of index [Default: 1]\n"
    "                         0 = Index all k-mers (about 23G needed for alignment to human genome)\n"
    "                         1 = Default mode (about 7G needed for alignment to human genome)\n"
    "                         2 = Spaced-seed mode (about 7G needed for alignment to human genome)\n"
    "                         3 = Spaced-seed and continuous seed mode (about 7G needed for alignment to human "
    "genome)\n"
    "                         4 = all k-mers Spaced-seed mode (about 23G needed for alignment to human genome)\n"
    "Index the genome with a fixed k-mer size. You need to re-index the genome to change k-mer size.\n"
    "Memory required is approximately size_of_genome*4 bytes (default mode),\n"
    "size_of_genome*12 bytes (all k-mers mode)\n";

// Expected groups of an index, made from the genome text window by window.
std::map<uint64_t, std::vector<uint32_t>> expected_groups(const std::vector<std::string>& seqs, int k, int mode) {
    // A plain model of the index. Modes 0 and 1 use contiguous windows, 2 and 4 spaced ones, and 3
    // both. Modes 0 and 4 keep every window, while the others keep only codes that is_sampled
    // accepts.
    std::map<uint64_t, std::vector<uint32_t>> groups;
    uint64_t start = 1;
    for (const std::string& s : seqs) {
        for (int spaced = 0; spaced < 2; ++spaced) {
            if (spaced == 0 && (mode == 2 || mode == 4)) continue;
            if (spaced == 1 && mode < 2) continue;
            // A spaced seed covers four more bases than it has in its code: with k = 16 it needs a
            // window of 20.
            size_t w = spaced ? k + 4 : k;
            // Written as a sum because s.size() - w would wrap around for a sequence shorter than
            // the window. Windows stay within one sequence, so none joins the end of one to the
            // start of the next.
            for (size_t i = 0; i + w <= s.size(); ++i) {
                if (std::any_of(s.begin() + i, s.begin() + i + w, [](char c) { return base_code(c) < 0; })) continue;
                uint64_t c = kmer_code(s.data() + i, static_cast<int>(w));
                if (spaced) c = spaced_code(c, k, 4);
                bool all = spaced ? mode == 4 : mode == 0;
                // Positions run on through the genome: after a first sequence of 5 bases, offset 0
                // of the second is stored as 6.
                if (all || is_sampled(c)) groups[c].push_back(static_cast<uint32_t>(start + i));
            }
        }
        start += s.size();
    }
    // In mode 3 a contiguous and a spaced window can give the same code. The spaced pass starts
    // again at the sequence's beginning, so positions may have been added out of order.
    for (auto& g : groups) std::sort(g.second.begin(), g.second.end());
    return groups;
}

// Reads fields one after another from the decompressed bytes. Tests may also set the offset
// directly to jump over parts they do not check.
struct reader_view {
    std::string raw;
    size_t at = 0;
    template <typename T>
    T get() {
        T v{};
        EXPECT_LE(at + sizeof v, raw.size());
        // memcpy is used because fields after the packed bases or a name need not be aligned. A
        // read past the end records a failure and gives zero instead of touching memory outside
        // the string.
        if (at + sizeof v <= raw.size()) std::memcpy(&v, raw.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
};

}  // namespace

TEST(IndexCommand, ArgumentErrors) {
    temp_dir dir;
    std::string g = dir.file("g.fa");
    write_file(g, ">chr1\nACGTACGTACGTACGTACGTACGTACGT\n");
    std::string o = dir.file("o.tarv");
    struct failure {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Covers both sides of the accepted sizes 10 to 28. The value 4294967306 is 2^32 + 10, which
    // would pass as 10 if it were cut to 32 bits before the range check. Text without digits
    // counts as 0, and options are case-sensitive.
    const failure cases[] = {
        {{}, 3, USAGE},
        {{g, "22"}, 3, USAGE},
        {{"-I", "1", g, "22", o, "x"}, 3, USAGE},
        {{"-I", "2", g, "22"}, 3, USAGE},
        {{"-I", "5", g, "22", o}, 4, "Invalid index mode: 5\n"},
        {{"-I", "-1", g, "22", o}, 4, "Invalid index mode: -1\n"},
        {{"-X", "1", g, "22", o}, 3, "Invalid argument: -X\n"},
        {{"-i", "1", g, "22", o}, 3, "Invalid argument: -i\n"},
        {{g, "9", o}, 16, "k-mer size toooo big... or small! -- 9\n"},
        {{g, "29", o}, 16, "k-mer size toooo big... or small! -- 29\n"},
        {{g, "x", o}, 16, "k-mer size toooo big... or small! -- 0\n"},
        {{g, "4294967306", o}, 16, "k-mer size toooo big... or small! -- 4294967306\n"},
        {{"-I", "2", g, "21", o}, 2, "ERROR: spaced seed much have a k-mer that is even number\n"},
        {{"-I", "4", g, "11", o}, 2, "ERROR: spaced seed much have a k-mer that is even number\n"},
        {{dir.file("missing.fa"), "22", o}, 1, "Could not open genome file: " + dir.file("missing.fa") + "\n"},
        {{g, "22", dir.file("no/such/dir.tarv")}, 1, "Could not write hash file: " + dir.file("no/such/dir.tarv") + "\n"},
    };
    for (const failure& f : cases) {
        auto r = run_kelvora([&] {
            std::vector<std::string> words = {"index"};
            words.insert(words.end(), f.args.begin(), f.args.end());
            return words;
        }());
        EXPECT_EQ(r.status, f.status) << f.args.size() << " " << f.err;
        // The full error stream is compared, so a rejected command must not print progress or a
        // second message.
        EXPECT_EQ(r.err, banner() + f.err);
        EXPECT_EQ(r.out, "");
    }
    // Checked once after the loop: none of the rejected commands may have created the output.
    EXPECT_FALSE(test_support::file_exists(o));
}

TEST(IndexCommand, AcceptedArgumentForms) {
    temp_dir dir;
    std::string g = dir.file("g.fa");
    write_file(g, ">chr1\nACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT\n");
    struct accepted {
        std::vector<std::string> args;
        int32_t mode, span;
    };
    // Numbers are read up to the first character that does not fit, so "22abc" gives 22 and "abc"
    // gives mode 0. The spaced modes store a span of k + 4, so 20 becomes 24 and 28 becomes 32.
    const accepted cases[] = {
        {{g, "10"}, 1, 10},           {{g, "28"}, 1, 28},           {{g, "22abc"}, 1, 22},
        {{g, " 21"}, 1, 21},          {{"-I", "abc", g, "12"}, 0, 12}, {{"-I", "3", g, "20"}, 3, 24},
        {{"-I", "4", g, "28"}, 4, 32},
    };
    for (const accepted& a : cases) {
        std::vector<std::string> words = {"index"};
        words.insert(words.end(), a.args.begin(), a.args.end());
        words.push_back(dir.file("o.tarv"));
        auto r = run_kelvora(words);
        ASSERT_EQ(r.status, 0) << r.err;
        reader_view v{read_gzip(dir.file("o.tarv"))};
        // Skips the three 32-bit fields in front of the index mode.
        v.at = 12;
        EXPECT_EQ(v.get<int32_t>(), a.mode);
        // The terms are the 40-byte header, 40 bases packed into 10 bytes, the dictionary count,
        // the name length, the four letters of "chr1", its start, and two 64-bit counts. The span
        // therefore lies at offset 94.
        v.at = 40 + 10 + 8 + 8 + 4 + 8 + 8 + 8;
        EXPECT_EQ(v.get<int32_t>(), a.span);
    }
}

// Eight bases cannot hold a 10-mer, so the file has no groups and is short enough to spell out in
// full.
TEST(IndexCommand, ShortGenomeGivesTheExactFileAndProgress) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">chr1\nACGTACGT\n");
    auto r = run_kelvora({"index", "-I", "0", dir.file("g.fa"), "10", dir.file("g.tarv")});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, banner() +
                         "Reading genome...\nFound chr1\nProcessing ... chr1 -- 0\nAllocating 12 Bytes\n"
                         "Record size: 12 bytes\nScanning genome for 10-mers...\nProcessing ... chr1 -- 0\n"
                         "Sorting list... 0 entries\nAnalysing hash...\nLength: 0\nNumber of records: 0\n"
                         "Writing hash to disk... " +
                         dir.file("g.tarv") + "\n");
    std::string expect;
    put<int32_t>(expect, 314);
    put<int32_t>(expect, 6);
    put<int32_t>(expect, 1);
    put<int32_t>(expect, 0);
    // Eight bases at two bits each make 16 bits, which fill 2 bytes; the next two fields hold
    // those numbers.
    put<int64_t>(expect, 8);
    put<uint64_t>(expect, 16);
    put<uint64_t>(expect, 2);
    // The first base takes the lowest bits: with A, C, G, T as 0 to 3, ACGT packs to 0 + 4 + 32 +
    // 192 = 228, or 0xE4.
    expect += "\xE4\xE4";
    put<uint64_t>(expect, 1);
    put<uint64_t>(expect, 4);
    expect += "chr1";
    put<int64_t>(expect, 1);
    put<uint64_t>(expect, 0);
    put<uint64_t>(expect, 0);
    put<int32_t>(expect, 10);
    put<int32_t>(expect, 4);
    put<int32_t>(expect, 26);
    EXPECT_EQ(read_gzip(dir.file("g.tarv")), expect);
}

TEST(IndexCommand, DictionaryByNameWithFileOrderOffsets) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">b\nACGTA\n>a\nCCG\n");
    ASSERT_EQ(run_kelvora({"index", dir.file("g.fa"), "10", dir.file("g.tarv")}).status, 0);
    reader_view v{read_gzip(dir.file("g.tarv"))};
    // The two sequences have 8 bases together, which take 2 bytes after the 40-byte header.
    v.at = 40 + 2;
    EXPECT_EQ(v.get<uint64_t>(), 2u);
    EXPECT_EQ(v.get<uint64_t>(), 1u);
    EXPECT_EQ(v.raw.substr(v.at, 1), "a");
    v.at += 1;
    // "a" is listed first by name but comes second in the genome, after the five bases of "b", so
    // it starts at 6.
    EXPECT_EQ(v.get<int64_t>(), 6);
    EXPECT_EQ(v.get<uint64_t>(), 1u);
    EXPECT_EQ(v.raw.substr(v.at, 1), "b");
    v.at += 1;
    EXPECT_EQ(v.get<int64_t>(), 1);
}

TEST(IndexCommand, EveryModeMatchesTheGenomeText) {
    temp_dir dir;
    MT_random rng;
    std::vector<std::string> names = {"chr2", "chr10", "alt", "chrM"};
    std::vector<std::string> seqs;
    std::string fasta;
    for (size_t s = 0; s < names.size(); ++s) {
        std::string seq;
        size_t len = 2000 + rng.uniform_index(3000);
        for (size_t i = 0; i < len; ++i) seq += "ACGTacgt"[rng.uniform_index(8)];
        for (int run = 0; run < 3; ++run) {
            size_t at = rng.uniform_index(len - 60);
            seq.replace(at, 1 + rng.uniform_index(50), std::string(1 + rng.uniform_index(50), 'N'));
        }
        seq.resize(len);
        // Repeats, for groups of several positions, also across sequences
        // whose name order differs from their file order.
        seq += (s == 0 ? seq : seqs[s - 1]).substr(0, 300);
        seqs.push_back(seq);
        fasta += ">" + names[s] + " description\n";
        // Wrapped lines with CRLF ends check that the reader drops both characters; a kept one
        // would shift later positions.
        for (size_t i = 0; i < seq.size(); i += 60) fasta += seq.substr(i, 60) + "\r\n";
    }
    write_file(dir.file("g.fa"), fasta);
    std::string concat;
    for (const std::string& s : seqs) concat += s;
    // Packing takes a generator, and rng has already moved on while making the sequences. A new
    // one starts from the default state, and the packed bytes must equal those the command stores.
    MT_random packer;
    bit_DNA_t packed(concat, packer, nullptr);

    for (int mode = 0; mode <= 4; ++mode) {
        // Mode 1 is tried with an odd size; the spaced modes refuse odd sizes, so they need an
        // even one.
        const int k = mode == 1 ? 21 : 16;
        ASSERT_EQ(run_kelvora({"index", "-I", std::to_string(mode), dir.file("g.fa"), std::to_string(k),
                               dir.file("g.tarv")})
                      .status,
                  0);
        index_reader in;
        ASSERT_EQ(open_index_reader(in, dir.file("g.tarv")), index_open_status::ok);
        index_header_t header;
        bit_DNA_t genome;
        std::vector<std::pair<std::string, int64_t>> dict;
        index_params_t params;
        // The reader goes through the file as a stream, so preamble, genome, dictionary,
        // parameters and groups have to be read in this order.
        ASSERT_EQ(read_index_preamble(in, header), index_check::ok);
        ASSERT_EQ(read_index_genome(in, header, genome), index_check::ok);
        EXPECT_EQ(header.index_mode, mode);
        EXPECT_EQ(genome.bytes, packed.bytes);
        EXPECT_EQ(genome.bits, packed.bits);
        ASSERT_EQ(read_index_dictionary(in, header, dict), index_check::ok);
        int64_t chr2 = 1, chr10 = chr2 + seqs[0].size(), alt = chr10 + seqs[1].size(), chrm = alt + seqs[2].size();
        // Names sort as text, which puts chr10 before chr2, while the starts still follow the file
        // order.
        EXPECT_EQ(dict, (std::vector<std::pair<std::string, int64_t>>{
                            {"alt", alt}, {"chr10", chr10}, {"chr2", chr2}, {"chrM", chrm}}));
        ASSERT_EQ(read_index_params(in, header, params), index_check::ok);
        EXPECT_EQ(params.kmer_span, mode >= 2 ? k + 4 : k);
        auto expect = expected_groups(seqs, k, mode);
        EXPECT_EQ(params.group_count, expect.size());
        std::map<uint64_t, std::vector<uint32_t>> got;
        index_group_cursor cursor = start_index_groups(header, params);
        bool more = true;
        uint64_t code;
        std::vector<uint32_t> positions;
        while (more) {
            ASSERT_EQ(read_index_group(in, cursor, more, code, positions), index_check::ok);
            // The call that finds no further group clears more and delivers nothing, so its code
            // and positions must not be stored.
            if (more) got[code] = positions;
        }
        // Bytes left after the last group would mean that the group count and the data disagree.
        EXPECT_TRUE(index_at_end(in));
        close_index_reader(in);
        EXPECT_EQ(got, expect) << "mode " << mode;
    }
}

TEST(IndexCommand, SameInputSameContent) {
    temp_dir dir;
    write_file(dir.file("g.fa"), ">x\nACGTNNACGGTCAGTCGATCGATCGTAGCTAGCTAGCTGACTNACTGATCGATCGAT\n>y\nRYKMACGATCGATTGAC\n");
    for (const char* out : {"a.tarv", "b.tarv"})
        ASSERT_EQ(run_kelvora({"index", "-I", "3", dir.file("g.fa"), "10", dir.file(out)}).status, 0);
    std::string a = read_gzip(dir.file("a.tarv"));
    // Keeps two empty or nearly empty outputs from passing as equal. The genome has N and other
    // ambiguity letters, whose handling must also be the same in both runs.
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, read_gzip(dir.file("b.tarv")));
}

TEST(IndexCommand, OccurrenceHistogram) {
    temp_dir dir;
    // Code 0 three times (class 1), one other window (class 0), and 2^20 + 1
    // windows of poly-T (class 20, printed with six significant digits).
    write_file(dir.file("g.fa"), ">a\nAAAAAAAAAAAA\n>b\nACGTACGTAC\n>c\n" + std::string(1048586, 'T') + "\n");
    auto r = run_kelvora({"index", "-I", "0", dir.file("g.fa"), "10", dir.file("g.tarv")});
    ASSERT_EQ(r.status, 0);
    // Each line gives the class, two to the power of the class, and the number of codes in it.
    // Three occurrences fall in class 1, shown as 2, and 1048577 in class 20, whose 1048576 prints
    // as 1.04858e+06.
    EXPECT_NE(r.err.find("Analysing hash...\nLength: 3\n0:1,1\n1:2,1\n20:1.04858e+06,1\nNumber of records: 3\n"),
              std::string::npos)
        << r.err;
}

TEST(IndexCommand, GenomeReadingFailures) {
    temp_dir dir;
    struct failure {
        std::string fasta;
        int status;
        std::string tail;
    };
    const failure cases[] = {
        {">a\n>b\n", 3, "Did not read any chromosomes! :(\nError reading genome\n"},
        {"", 3, "Did not read any chromosomes! :(\n"},
        {">a\nACGT\n>a\nACGT\n", 2, "ERROR: duplicate chromosome (a) in file \nPlease ensure that all genome files are unique.\n"},
    };
    for (const failure& f : cases) {
        write_file(dir.file("g.fa"), f.fasta);
        auto r = run_kelvora({"index", dir.file("g.fa"), "10", dir.file("g.tarv")});
        EXPECT_EQ(r.status, f.status) << f.fasta;
        // Stops the test before the subtraction below could wrap around on a short message. Only
        // the tail is compared, as progress messages come first.
        ASSERT_GE(r.err.size(), f.tail.size());
        EXPECT_EQ(r.err.substr(r.err.size() - f.tail.size()), f.tail) << r.err;
    }
    // A genome that cannot be read is not taken for an empty one.
    auto r = run_kelvora({"index", dir.path, "10", dir.file("d.tarv")});
    // A folder as the genome gives status 1, apart from the 3 used when no sequence was found.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner() + "Reading genome...\nCould not read genome file: " + dir.path + "\n");
}

TEST(IndexCommand, OutputNamingTheGenomeLeavesItAlone) {
    temp_dir dir;
    const std::string fasta = ">a\nACGTACGTACGTACGTACGTTGCATGCA\n";
    write_file(dir.file("g.fa"), fasta);
    // The extra "/./" makes the two paths differ as text, so only a comparison of the files
    // themselves can see the clash. It has to come before the output is opened, since opening
    // would empty the genome.
    auto r = run_kelvora({"index", dir.file("g.fa"), "10", dir.path + "/./g.fa"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner() + "ERROR: output file is the genome file: " + dir.path + "/./g.fa\n");
    EXPECT_EQ(test_support::read_file(dir.file("g.fa")), fasta);
}

TEST(IndexCommand, FullDiskIsAFailure) {
    temp_dir dir;
    // A file of one block, and one of many blocks compressed on several threads.
    MT_random rng;
    std::string long_seq;
    for (int i = 0; i < 300000; ++i) long_seq += "ACGT"[rng.uniform_index(4)];
    for (const std::string& seq : {std::string("ACGTACGTACGTACGTACGTTGCATGCA"), long_seq}) {
        write_file(dir.file("g.fa"), ">a\n" + seq + "\n");
        // On Linux /dev/full opens normally but every write fails for lack of space, so the error
        // appears only once data is written out. Small output may stay buffered until the end, so
        // late failures must be reported too.
        auto r = run_kelvora({"index", "-I", "0", dir.file("g.fa"), "10", "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Error writing hash file: /dev/full\n"), std::string::npos) << r.err;
    }
}
