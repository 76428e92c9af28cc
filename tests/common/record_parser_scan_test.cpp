// The parser copies runs of letters and quality bytes in blocks; a plain
// byte-at-a-time transcription of the record rules must give the same records
// on random inputs full of the bytes at the edges of each class.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "common/record_parser.h"
#include "support/test_support.h"

namespace {

// One result of a read: status is the sequence length, or -1 at the end and -2 for a malformed
// record.
struct parsed {
    int status;
    std::string name, seq, qual;
    bool operator==(const parsed& o) const {
        return status == o.status && name == o.name && seq == o.seq && qual == o.qual;
    }
};

std::ostream& operator<<(std::ostream& os, const parsed& p) {
    return os << p.status << " {" << p.name << "|" << p.seq << "|" << p.qual << "}";
}

// Byte-at-a-time reading of records, up to and including the first negative result.
std::vector<parsed> reference_records(const std::string& in) {
    std::vector<parsed> out;
    size_t pos = 0;
    // Holds the '>' or '@' that ended the last sequence and is already consumed; 0 means that the
    // next header has still to be found.
    int marker = 0;
    // Going through unsigned char keeps byte 0xff at 255, apart from the -1 that stands for the
    // end.
    auto get = [&]() -> int { return pos < in.size() ? static_cast<unsigned char>(in[pos++]) : -1; };
    for (;;) {
        parsed r{0, "", "", ""};
        if (marker == 0) {
            int c;
            while ((c = get()) != -1 && c != '>' && c != '@') {
            }
            if (c == -1) return out.push_back({-1, "", "", ""}), out;
            marker = c;
        }
        // A marker with nothing behind it is the end, not a record with an empty name.
        if (pos >= in.size()) return out.push_back({-1, "", "", ""}), out;
        int c;
        while ((c = get()) != -1 && c != '\n') r.name += static_cast<char>(c);
        if (!r.name.empty() && r.name.back() == '\r') r.name.pop_back();
        int stop = -1;
        while ((c = get()) != -1) {
            // A marker ends the sequence wherever it stands, even in the middle of a line.
            if (c == '>' || c == '+' || c == '@') {
                stop = c;
                break;
            }
            if (c > 32 && c < 127) r.seq += static_cast<char>(c);
        }
        if (stop == '>' || stop == '@') marker = stop;
        // Covers FASTA and the end of input. At the end `marker` keeps its old value, and the next
        // round returns -1 because nothing is left.
        if (stop != '+') {
            r.status = static_cast<int>(r.seq.size());
            out.push_back(r);
            continue;
        }
        while ((c = get()) != -1 && c != '\n') {
        }
        if (c == -1) return out.push_back({-2, r.name, r.seq, ""}), out;
        // Line ends do not count and markers do. Byte 127 is kept here although a sequence drops
        // it.
        while (r.qual.size() < r.seq.size() && (c = get()) != -1)
            if (c >= 33 && c <= 127) r.qual += static_cast<char>(c);
        bool line_ended = false;
        // With the full length read, only blanks, tabs and carriage returns may come before the
        // line end or the end of input. A short quality leaves line_ended false and so gives -2.
        if (r.qual.size() == r.seq.size()) {
            c = get();
            while (c == ' ' || c == '\t' || c == '\r') c = get();
            line_ended = c == '\n' || c == -1;
        }
        marker = 0;
        r.status = line_ended ? static_cast<int>(r.seq.size()) : -2;
        if (r.status < 0) r.qual.clear();
        out.push_back(r);
        if (r.status < 0) return out;
    }
}

std::vector<parsed> parser_records(const std::string& path) {
    std::vector<parsed> out;
    const int fd = ::open(path.c_str(), O_RDONLY);
    gzip_stream_t input;
    open_gzip_stream(input, fd, fastest_inflate_backend());
    // The parser works on `input` through this pointer, so the stream has to stay alive until
    // kseq_destroy.
    kseq_t* seq = kseq_init(&input);
    for (;;) {
        int status = kseq_read(seq);
        // A text pointer may still be null when nothing has been stored in it, and std::string
        // must not be built from null.
        parsed r{status, std::string(seq->name.text ? seq->name.text : "", seq->name.length),
                 std::string(seq->seq.text ? seq->seq.text : "", seq->seq.length),
                 std::string(seq->qual.text ? seq->qual.text : "", seq->qual.length)};
        // After a failure the buffers can hold leftovers, so they are emptied where the reference
        // returns empty fields.
        if (status < 0) r.qual.clear();
        if (status == -1) r.name.clear(), r.seq.clear();
        out.push_back(r);
        if (status < 0) break;
    }
    kseq_destroy(seq);
    ::close(fd);
    return out;
}

}  // namespace

TEST(RecordParserScan, MatchesByteAtATimeReading) {
    // Letters, and every byte at the edge of a class: controls, blank, 33, 127, 128, 255, markers.
    const std::string edges = std::string("\n\n\r \t!~\x7f\x80\xff>+@#") + '\0';
    // The fixed seed gives the same 300 inputs on each run, so a failing round can be repeated.
    std::mt19937 rng(11);
    test_support::temp_dir dir;
    for (int round = 0; round < 300; ++round) {
        std::string in;
        const int records = 1 + static_cast<int>(rng() % 6);
        for (int r = 0; r < records; ++r) {
            const bool fastq = rng() % 2;
            const size_t len = rng() % (round < 150 ? 40 : 9000);  // long ones cross 4096-byte blocks
            in += fastq ? "@r" : ">r";
            in += std::to_string(r) + "\n";
            std::string body;
            // Counts what the reference would keep as sequence, to fit the quality to it. A marker
            // in the body ends the sequence early and makes the count too high, which only adds
            // odd inputs.
            size_t letters = 0;
            for (size_t i = 0; i < len; ++i) {
                const unsigned roll = rng() % 100;
                const char b = roll < 4 ? edges[rng() % edges.size()] : "ACGTNacgtn"[rng() % 10];
                body += b;
                if (b > 32 && b < 127 && b != '>' && b != '+' && b != '@') ++letters;
                if (rng() % 61 == 0) body += '\n';
            }
            in += body + "\n";
            if (fastq) {
                // Mostly a quality as long as the sequence, sometimes one byte longer or shorter.
                const unsigned off = rng() % 10;
                // One time in ten the quality is a byte too long and one time in ten a byte too
                // short, unless there are no letters to take from.
                const size_t want = off == 0 ? letters + 1 : off == 1 && letters > 0 ? letters - 1 : letters;
                in += "+\n";
                for (size_t kept = 0; kept < want;) {
                    const unsigned roll = rng() % 100;
                    const char b = roll < 4 ? edges[rng() % edges.size()] : static_cast<char>(33 + rng() % 95);
                    in += b;
                    // Only bytes from 33 to 127 count towards the length, as in the reference;
                    // other edge bytes go into the input without moving `kept`.
                    if (static_cast<unsigned char>(b) >= 33 && static_cast<unsigned char>(b) <= 127) ++kept;
                    if (rng() % 73 == 0) in += '\n';
                }
                in += rng() % 3 == 0 ? "\r\n" : "\n";
            }
        }
        const std::string path = dir.file("in");
        test_support::write_file(path, in);
        // Compares each status too, including the negative one that ends both lists, and stops at
        // the first round that differs.
        ASSERT_EQ(parser_records(path), reference_records(in)) << "round " << round;
    }
}
