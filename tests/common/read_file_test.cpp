/*
 * Checks how the `fast` reader turns FASTA and FASTQ files into records, and which status it
 * leaves when it stops. Most tests write a file, collect its records with read_all and compare
 * them, together with the final status, with a table, a generated list or the same text read
 * uncompressed. Status is -1 after a normal end, -2 after a malformed record and KSEQ_READ_ERROR
 * when the compressed input is damaged. Records before a malformed or damaged one must still be
 * returned, and the broken one must not.
 */
#include "common/read_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "common/mt_random.h"
#include "support/test_support.h"

using test_support::temp_dir;
using test_support::write_file;
using test_support::write_gzip;

namespace {

struct record {
    std::string name, seq, qual;
    bool is_fastq;
    // gtest needs this to compare whole vectors of records, and the operator<< below to print them
    // when they differ.
    bool operator==(const record& o) const {
        return name == o.name && seq == o.seq && qual == o.qual && is_fastq == o.is_fastq;
    }
};

std::ostream& operator<<(std::ostream& os, const record& r) {
    return os << "{" << r.name << "|" << r.seq << "|" << r.qual << "|" << r.is_fastq << "}";
}

// Every record of a file, and the status that ended the reading.
std::pair<std::vector<record>, int> read_all(const std::string& path, bool trim = true) {
    fast reader(path, trim);
    std::vector<record> records;
    fast_t rec;
    while (reader.get_next_record(rec)) records.push_back({rec.name, rec.seq, rec.qual, rec.is_fastq});
    // The status belongs to the call that returned no record, so it is read after the loop: it
    // tells a normal end from a malformed or damaged file.
    return {records, reader.status};
}

std::pair<std::vector<record>, int> read_text(const std::string& content, bool trim = true) {
    // The folder has to outlive the reading, and the result is complete before `dir` goes out of
    // scope.
    temp_dir dir;
    write_file(dir.file("in"), content);
    return read_all(dir.file("in"), trim);
}

}  // namespace

TEST(ReadFile, FormatsAndLayouts) {
    struct Case {
        const char* what;
        std::string input;
        bool trim;
        std::vector<record> expected;
        int end_status;
    };
    // FASTA records carry "*" as their quality. A FASTQ quality is read by length and not by line,
    // so ACGTACGTAC takes ten bytes over two lines and the leading '@' is one of them. Once the
    // length is reached only blanks may come before the line end: IIIIII against ACGT fails at the
    // fifth I. An empty record is skipped if its quality line is there, while "@e\n+\n@b" fails
    // because '@' stands where that line should end.
    const std::vector<Case> cases = {
        {"fasta header keeps the description when not trimmed", ">read1 sample one\nACGT\n", false,
         {{"read1 sample one", "ACGT", "*", false}}, -1},
        {"trimmed at blank, tab or slash", "@r1/1 desc\nAC\n+\nII\n>r2\tx\nGG\n", true,
         {{"r1", "AC", "II", true}, {"r2", "GG", "*", false}}, -1},
        {"a name that begins with a cut character is empty", ">/x\nA\n", true, {{"", "A", "*", false}}, -1},
        {"multi-line fasta, blanks and carriage returns dropped", ">a\nAC GT\r\nAA\r\nC\n", true,
         {{"a", "ACGTAAC", "*", false}}, -1},
        {"multi-line fastq with '@' opening the quality", "@q\nACGTA\nCGTAC\n+\n@IIII\nIIIII\n@n\nA\n+\n#\n", true,
         {{"q", "ACGTACGTAC", "@IIIIIIIII", true}, {"n", "A", "#", true}}, -1},
        {"crlf line ends", "@a desc\r\nACG\r\n+\r\nIII\r\n@b\r\nT\r\n+\r\nJ\r\n", false,
         {{"a desc", "ACG", "III", true}, {"b", "T", "J", true}}, -1},
        {"no final line end", "@a\nACG\n+\nIII", true, {{"a", "ACG", "III", true}}, -1},
        {"text before the first marker and empty records skipped", "junk\n>e\n>f\nAC\n>g\n", true,
         {{"f", "AC", "*", false}}, -1},
        {"header on the last line without a line end", ">a\nAC\n>last", true, {{"a", "AC", "*", false}}, -1},
        {"mixed fasta and fastq", ">a\nAC\n@b\nGT\n+b\nII\n>c\nT\n", true,
         {{"a", "AC", "*", false}, {"b", "GT", "II", true}, {"c", "T", "*", false}}, -1},
        {"quality lines split short, '@'-first and crlf",
         "@a\r\nACGTACGT\r\n+\r\n@II\r\nI\r\n@III\r\n@b\r\nA\r\n+\r\n@\r\n", true,
         {{"a", "ACGTACGT", "@III@III", true}, {"b", "A", "@", true}}, -1},
        {"carriage return at the end of input ends the quality", "@a\nAC\n+\nII\r", true,
         {{"a", "AC", "II", true}}, -1},
        {"short quality is malformed", "@a\nACGT\n+\nII\n", true, {}, -2},
        {"short quality followed by a record is malformed, not filled from it",
         "@bad\nACGTACGT\n+\nIIII\n@r0/1 second read\nACGTACGT\n+\nIIIIIIII\n", true, {}, -2},
        {"quality longer than its sequence is malformed, not cut",
         "@ok\nAC\n+\nII\n@long\nACGT\n+\nIIIIII\n@c\nA\n+\nI\n", true, {{"ok", "AC", "II", true}}, -2},
        {"longer quality in crlf or in the last record too", "@a\r\nAC\r\n+\r\nIII\r\n", true, {}, -2},
        {"trailing blanks after a quality are space, not text", "@a\nAC\n+\nII \t\r\n@b\nA\n+\nI\n", true,
         {{"a", "AC", "II", true}, {"b", "A", "I", true}}, -1},
        {"text after a quality and a blank is malformed", "@a\nAC\n+\nII I\n", true, {}, -2},
        {"empty fastq record skipped", "@e\n\n+\n\n@b\nAC\n+\nII\n", true, {{"b", "AC", "II", true}}, -1},
        {"empty sequence without its quality line is malformed", "@e\n+\n@b\nAC\n+\nII\n", true, {}, -2},
        {"plus line at the end is malformed", "@a\nAC\n+", true, {}, -2},
        {"empty file", "", true, {}, -1},
        {"bytes above 127 never end the input",
         std::string(">a\nAC\xff\x80GT\n@b\nA\n+\n\xffI\n"), true,
         {{"a", "ACGT", "*", false}, {"b", "A", "I", true}}, -1},
    };
    for (const Case& c : cases) {
        auto got = read_text(c.input, c.trim);
        EXPECT_EQ(got.first, c.expected) << c.what;
        // Checked apart from the records, since a file can give good records first and still end
        // as malformed.
        EXPECT_EQ(got.second, c.end_status) << c.what;
    }
}

TEST(ReadFile, GzipGivesTheSameRecords) {
    std::string content;
    // Lengths run from 100 to 106 and the letter changes with each record, so mixed-up records
    // would show. Record 17 has 103 times C.
    for (int i = 0; i < 3000; ++i)
        content += "@read" + std::to_string(i) + " x\n" + std::string(100 + i % 7, "ACGT"[i % 4]) + "\n+\n" +
                   std::string(100 + i % 7, 'I') + "\n";
    temp_dir dir;
    write_file(dir.file("plain.fq"), content);
    write_gzip(dir.file("packed.fq.gz"), content);
    auto plain = read_all(dir.file("plain.fq"));
    auto packed = read_all(dir.file("packed.fq.gz"));
    EXPECT_EQ(plain.first.size(), 3000u);
    // The pairs hold records and status, so the packed file must also end in the same way.
    EXPECT_EQ(plain, packed);
    EXPECT_EQ(plain.first[17].name, "read17");
}

TEST(ReadFile, DamagedGzipGivesEveryRecordBeforeTheDamage) {
    MT_random rng;
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        const size_t len = 80 + rng.uniform_index(60);
        std::string qual;
        // The values run from 35 to 74 and so include '+', '>' and '@', which must count as
        // quality even at the start of a line.
        for (size_t j = 0; j < len; ++j) qual += static_cast<char>(35 + rng.uniform_index(40));
        content += "@r" + std::to_string(i) + " x\n" + rand_mer(len, rng) + "\n+\n" + qual + "\n";
    }
    temp_dir dir;
    write_file(dir.file("whole.fq"), content);
    const std::vector<record> whole = read_all(dir.file("whole.fq")).first;
    ASSERT_EQ(whole.size(), 3000u);
    for (const test_support::damaged_file& d : test_support::damaged_gzips(content)) {
        write_file(dir.file("damaged.gz"), d.bytes);
        // zcat's count is the exact number wanted here: one record fewer would lose data, one more
        // would return a record that the damage cut.
        const size_t complete = test_support::zcat_complete_records(dir.file("damaged.gz"));
        auto got = read_all(dir.file("damaged.gz"));
        EXPECT_EQ(got.second, KSEQ_READ_ERROR) << d.what;
        // Has to stop the test on a mismatch, because std::equal below takes its length from got
        // alone and trusts `whole` to be at least as long.
        ASSERT_EQ(got.first.size(), complete) << d.what;
        EXPECT_TRUE(std::equal(got.first.begin(), got.first.end(), whole.begin())) << d.what;
    }
}

namespace {

// A gzip file whose first `cut` bytes of text inflate exactly, with nothing
// of the rest: a sync point after them, the file cut there.
std::string gzip_cut_at(const std::string& text, size_t cut) {
    // Zeroed fields make zlib use its own allocator.
    z_stream s{};
    // 15 is the largest window, and adding 16 asks for a gzip header and trailer instead of the
    // zlib ones.
    EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The extra 64 bytes leave room for the flush marker, so that one deflate call can write
    // everything.
    std::string out(deflateBound(&s, text.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(cut);
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    // The flush pushes out all input so far and ends on a byte boundary, but writes no final
    // block. A reader thus gets the `cut` bytes and then finds the stream unfinished.
    EXPECT_EQ(deflate(&s, Z_SYNC_FLUSH), Z_OK);
    out.resize(out.size() - s.avail_out);
    // Frees the state without a Z_FINISH call, so the trailer is never written.
    deflateEnd(&s);
    return out;
}

}  // namespace

TEST(ReadFile, TheRecordThatTheDamageCutsIsNotReturned) {
    const std::string one = "@a\nACGT\n+\nIIII\n";
    const std::string text = one + "@b desc\nACGTAC\n+\nIIIIII\n>c\nAC\nGT\n>d\nTT\n";
    // With these texts b is 15, c is 39 and d is 48.
    const size_t b = one.size(), c = text.find(">c"), d = text.find(">d");
    struct Case {
        const char* what;
        size_t cut;
        std::vector<std::string> names;
    };
    // A record counts only when its end was seen. At c - 1 all six qualities of b are there, but
    // more could have followed, so b is held back. At d - 3 the text stops after "AC\n" and c
    // could go on in another line; at d + 1 the next '>' has been read, which settles c.
    const std::vector<Case> cases = {
        {"nothing decoded", 0, {}},
        {"damage right after a record's line end", b, {"a"}},
        {"inside the next header", b + 3, {"a"}},
        {"inside the sequence", b + 10, {"a"}},
        {"after the '+' line", b + 17, {"a"}},
        {"inside the quality", b + 20, {"a"}},
        {"before the quality's line end", c - 1, {"a"}},
        {"a fasta record may go on in its next line", d - 3, {"a", "b"}},
        {"a fasta record ended by the next marker", d + 1, {"a", "b", "c"}},
    };
    temp_dir dir;
    for (const Case& k : cases) {
        write_file(dir.file("cut.gz"), gzip_cut_at(text, k.cut));
        auto got = read_all(dir.file("cut.gz"));
        std::vector<std::string> names;
        for (const record& r : got.first) names.push_back(r.name);
        EXPECT_EQ(names, k.names) << k.what;
        EXPECT_EQ(got.second, KSEQ_READ_ERROR) << k.what;
    }
}

TEST(ReadFile, EndAndNotOpen) {
    temp_dir dir;
    write_file(dir.file("a.fa"), ">a\nAC\n");
    fast reader;
    EXPECT_FALSE(reader.is_open);
    // A reader that is not open returns a record with the message in its quality, so callers have
    // to go by the status.
    fast_t none = reader.get_next_record();
    EXPECT_EQ(none.qual, "File not open!");
    EXPECT_EQ(reader.status, -1);
    reader.open(dir.file("a.fa"));
    EXPECT_TRUE(reader.is_open);
    EXPECT_EQ(reader.status, 0);
    EXPECT_EQ(reader.get_next_record().seq, "AC");
    // After a record the status is the length of its sequence, here 2 for AC.
    EXPECT_EQ(reader.status, 2);
    // Reading on past the end must keep giving the same empty record and -1. is_fastq is true in
    // it, so that flag does not tell it from a real record.
    for (int i = 0; i < 3; ++i) {
        fast_t end = reader.get_next_record();
        EXPECT_TRUE(end.name.empty() && end.seq.empty() && end.qual.empty() && end.is_fastq);
        EXPECT_EQ(reader.status, -1);
    }
    reader.close();
    // Closing twice must do no harm.
    reader.close();
    EXPECT_FALSE(reader.is_open);

    fast missing;
    missing.open(dir.file("missing"));
    EXPECT_FALSE(missing.is_open);
    EXPECT_EQ(missing.status, -1);
}

TEST(ReadFile, LongRecordsAcrossBlocks) {
    std::string seq(100000, 'G');
    std::string content = ">big\n";
    // Lines of 61 letters do not divide a power of two, so line ends fall on shifting block
    // offsets. The last of the 1640 lines has 21 letters.
    for (size_t i = 0; i < seq.size(); i += 61) content += seq.substr(i, 61) + "\n";
    content += "@fq\n" + seq + "\n+\n" + std::string(seq.size(), 'F') + "\n";
    auto got = read_text(content);
    ASSERT_EQ(got.first.size(), 2u);
    EXPECT_EQ(got.first[0].seq, seq);
    EXPECT_EQ(got.first[1].qual, std::string(seq.size(), 'F'));
}

TEST(ReadFile, RandomRecordsWrappedAcrossBlocks) {
    // Records of random lengths, wrapped at random widths with LF or CR LF,
    // so that every kind of byte lands on every block offset.
    MT_random rng;
    std::vector<record> expected;
    std::string content;
    for (int i = 0; i < 4000; ++i) {
        bool fastq = rng.uniform_index(2) == 1;
        // At least one letter, because the reader skips empty records and the expected list would
        // no longer line up. Every fiftieth record may be up to 70000 long.
        size_t len = 1 + rng.uniform_index(i % 50 == 0 ? 70000 : 300);
        std::string seq, qual;
        for (size_t j = 0; j < len; ++j) seq += "ACGTNacgtn"[rng.uniform_index(10)];
        // Qualities cover 33 to 126, markers included, so a wrapped line may well begin with '@'
        // or '>'.
        for (size_t j = 0; fastq && j < len; ++j) qual += static_cast<char>(33 + rng.uniform_index(94));
        const char* eol = rng.uniform_index(3) == 0 ? "\r\n" : "\n";
        size_t width = 1 + rng.uniform_index(200);
        auto wrapped = [&](const std::string& text) {
            std::string out;
            for (size_t j = 0; j < text.size(); j += width) out += text.substr(j, width) + eol;
            return out;
        };
        std::string name = "r" + std::to_string(i);
        // The " d" must be gone from the result, as read_all trims names by default.
        content += (fastq ? "@" : ">") + name + " d" + eol + wrapped(seq);
        if (fastq) content += std::string("+") + eol + wrapped(qual);
        expected.push_back({name, seq, fastq ? qual : "*", fastq});
    }
    temp_dir dir;
    write_file(dir.file("r.fq"), content);
    write_gzip(dir.file("r.fq.gz"), content);
    auto plain = read_all(dir.file("r.fq"));
    EXPECT_EQ(plain.second, -1);
    // Stops here on a mismatch, since the next loop indexes both lists by the expected size.
    ASSERT_EQ(plain.first.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(plain.first[i], expected[i]) << i;
    EXPECT_EQ(read_all(dir.file("r.fq.gz")), plain);
}
