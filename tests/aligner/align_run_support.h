#pragma once
// Helpers of the tests that run `kelvora align` end to end: shell commands,
// generated genomes, and the record lines of the SAM it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/mt_random.h"
#include "common/string_utils.h"
#include "kernels/kernel_types.h"
#include "support/test_support.h"

namespace align_run_support {

using test_support::read_file;
using test_support::run_result;
using test_support::shell_quote;
using test_support::temp_dir;

// Runs a shell command line; its standard output and error are captured.
inline run_result run_shell(const std::string& command) {
    temp_dir dir;
    const std::string cmd =
        command + " >" + shell_quote(dir.file("out")) + " 2>" + shell_quote(dir.file("err")) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    run_result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir.file("out"));
    r.err = read_file(dir.file("err"));
    return r;
}

inline std::string random_bases(MT_random& rng, size_t n) {
    std::string s(n, 'A');
    for (char& c : s) c = "ACGT"[rng.random_base()];
    return s;
}

// FASTA of plain A/C/G/T sequences named chr1, chr2, ...: random bases with
// exact and slightly changed copies of earlier stretches, so that reads have
// equal and nearly equal hits.
inline std::string repeat_genome(const std::vector<size_t>& lengths, uint64_t skip) {
    MT_random rng;
    for (uint64_t i = 0; i < skip; ++i) rng.genrand64_int64();
    std::vector<std::string> seqs;
    for (size_t len : lengths) seqs.push_back(random_bases(rng, len));
    for (size_t s = 0; s < seqs.size(); ++s) {
        std::string& seq = seqs[s];
        for (size_t at = 2000; at + 700 < seq.size(); at += 5000) {
            const std::string& from = seqs[rng.uniform_index(s + 1)];
            if (from.size() < 1000) continue;
            std::string copy = from.substr(rng.uniform_index(from.size() - 600), 300 + rng.uniform_index(300));
            if (rng.uniform_real() < 0.5) copy[copy.size() / 2] = copy[copy.size() / 2] == 'A' ? 'C' : 'A';
            seq.replace(at, copy.size(), copy);
        }
    }
    std::string fa;
    for (size_t s = 0; s < seqs.size(); ++s) {
        fa += ">chr" + std::to_string(s + 1) + " generated\n";
        for (size_t i = 0; i < seqs[s].size(); i += 60) fa += seqs[s].substr(i, 60) + "\n";
    }
    return fa;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The record lines of a SAM text, without the header.
inline std::vector<std::string> records(const std::string& sam) {
    std::vector<std::string> out;
    for (std::string& line : lines_of(sam))
        if (!line.empty() && line[0] != '@') out.push_back(line);
    return out;
}

inline std::vector<std::string> fields(const std::string& line) { return split(line, '\t'); }

// Asserts what samtools says of the SAM file: every record read, no word on
// standard error, and (on a plain-base reference) no NM or MD that calmd would change.
inline void expect_samtools_accepts(const std::string& sam, const std::string& reference, size_t expected_records) {
    run_result view = run_shell("samtools view -c " + shell_quote(sam));
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.err, "") << sam;
    EXPECT_EQ(view.out, std::to_string(expected_records) + "\n") << sam;
    run_result calmd = run_shell("samtools calmd " + shell_quote(sam) + " " + shell_quote(reference));
    EXPECT_EQ(calmd.status, 0) << calmd.err;
    EXPECT_EQ(calmd.err.find("different"), std::string::npos) << calmd.err.substr(0, 2000);
    EXPECT_EQ(calmd.err, "") << calmd.err.substr(0, 2000);
}

// The FASTQ text with letters other than A, C, G, T put into every third read:
// N and IUPAC codes in either case, and '.', at its first and last letter and inside.
inline std::string with_odd_letters(const std::string& fq) {
    const char odd[] = "NnR.NKYNbDhVmWsy";
    std::vector<std::string> lines = lines_of(fq);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const size_t read = i / 4;
        if (i % 4 == 1 && read % 3 == 0 && !line.empty()) {
            line[read % 2 == 0 ? 0 : line.size() - 1] = odd[read % 16];
            line[(read * 7) % line.size()] = odd[(read + 3) % 16];
        }
        out += line + "\n";
    }
    return out;
}

// The sequences of a FASTA file by name (the header's first word).
inline std::map<std::string, std::string> fasta_sequences(const std::string& path) {
    std::map<std::string, std::string> seqs;
    std::string* at = nullptr;
    for (const std::string& line : lines_of(read_file(path))) {
        if (!line.empty() && line[0] == '>') at = &seqs[line.substr(1, line.find_first_of(" \t") - 1)];
        else if (at) *at += line;
    }
    return seqs;
}

// Edits of a CIGAR over the letters of `seq` against `ref` from 1-based `pos`:
// an aligned column is a match only for the same letter in upper case. `eqx`
// turns false at an '=' over a mismatch or an 'X' over a match.
inline long letter_edits(const std::string& cigar, const std::string& seq, const std::string& ref, long pos,
                         bool& eqx) {
    long edits = 0, n = 0;
    size_t q = 0, r = static_cast<size_t>(pos - 1);
    for (char c : cigar) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            continue;
        }
        for (long i = 0; i < n; ++i) {
            if (c == 'M' || c == '=' || c == 'X') {
                const bool same = q < seq.size() && r < ref.size() && (seq[q] & ~0x20) == ref[r];
                edits += !same;
                if ((c == '=' && !same) || (c == 'X' && same)) eqx = false;
                ++q, ++r;
            } else if (c == 'I') {
                ++q, ++edits;
            } else if (c == 'S') {
                ++q;
            } else if (c == 'D') {
                ++r, ++edits;
            }
        }
        n = 0;
    }
    return edits;
}

// Asserts that every placed record's NM and =/X CIGAR, and those of each of its
// XA entries (on the SEQ of the entry's strand), are its letters against the
// reference. Returns the records and the XA entries checked whose SEQ holds a
// letter other than A, C, G, T.
inline std::pair<size_t, size_t> expect_edits_of_letters(const std::string& sam, const std::string& reference) {
    const std::map<std::string, std::string> ref = fasta_sequences(reference);
    size_t odd_records = 0, odd_entries = 0;
    for (const std::string& line : records(sam)) {
        const std::vector<std::string> f = fields(line);
        if (std::stoi(f[1]) & 4) continue;
        const bool odd = f[9].find_first_not_of("ACGTacgt") != std::string::npos;
        // An XA entry's sign is its candidate's strand; that of mate 2's line is the
        // opposite of its FLAG's 0x10, which tells of mate 2's reverse complement.
        const int flag = std::stoi(f[1]);
        const bool reverse = ((flag & 16) != 0) != ((flag & 0x80) != 0);
        for (size_t i = 11; i < f.size(); ++i) {
            bool eqx = true;
            if (f[i].compare(0, 5, "NM:i:") == 0) {
                EXPECT_EQ(std::stol(f[i].substr(5)), letter_edits(f[5], f[9], ref.at(f[2]), std::stol(f[3]), eqx))
                    << line;
                EXPECT_TRUE(eqx) << line;
                odd_records += odd;
            }
            if (f[i].compare(0, 5, "XA:Z:") != 0) continue;
            for (const std::string& entry : split(f[i].substr(5), ';')) {
                if (entry.empty()) continue;
                const std::vector<std::string> e = split(entry, ',');
                EXPECT_EQ(e.size(), 4u) << line;
                if (e.size() != 4) continue;
                const bool entry_reverse = e[1][0] == '-';
                std::string seq = f[9];
                if (entry_reverse != reverse) compleseq(seq);
                EXPECT_EQ(std::stol(e[3]), letter_edits(e[2], seq, ref.at(e[0]), std::labs(std::stol(e[1])), eqx))
                    << entry << " of " << line;
                EXPECT_TRUE(eqx) << entry << " of " << line;
                odd_entries += odd;
            }
        }
    }
    return {odd_records, odd_entries};
}

// Asserts that every record's SEQ, turned back by the reverse complement where
// its FLAG has 0x10, is its read as read in the FASTQ text of its mate
// (`fastq[0]`, or `fastq[1]` for FLAG 0x80). Returns the reverse-strand records
// checked whose SEQ holds a letter that the complement exchanges, other than A, C, G, T.
inline size_t expect_seq_as_read(const std::string& sam, const std::vector<std::string>& fastq) {
    std::vector<std::map<std::string, std::string>> reads(fastq.size());
    for (size_t m = 0; m < fastq.size(); ++m) {
        const std::vector<std::string> lines = lines_of(fastq[m]);
        for (size_t i = 0; i + 1 < lines.size(); i += 4)
            reads[m][lines[i].substr(1, lines[i].find_first_of(" \t/") - 1)] = lines[i + 1];
    }
    size_t turned = 0;
    for (const std::string& line : records(sam)) {
        const std::vector<std::string> f = fields(line);
        const int flag = std::stoi(f[1]);
        const auto& by_name = reads.at((flag & 0x80) ? 1 : 0);
        const auto read = by_name.find(f[0]);
        if (read == by_name.end()) {
            ADD_FAILURE() << "no read for " << line;
            continue;
        }
        std::string seq = f[9];
        if (flag & 16) {
            // Spelled out here rather than through compleseq, which made SEQ.
            const std::string from = "ACGTRYKMBVDHacgtrykmbvdh", to = "TGCAYRMKVBHDtgcayrmkvbhd";
            seq.assign(f[9].rbegin(), f[9].rend());
            for (char& c : seq)
                if (from.find(c) != std::string::npos) c = to[from.find(c)];
            turned += f[9].find_first_of("RYKMBVDHrykmbvdh") != std::string::npos;
        }
        EXPECT_EQ(seq, read->second) << line;
    }
    return turned;
}

// Number of records per read name.
inline std::map<std::string, int> names_of(const std::vector<std::string>& recs) {
    std::map<std::string, int> names;
    for (const std::string& r : recs) ++names[r.substr(0, r.find('\t'))];
    return names;
}

// The names of the first n records of FASTQ text as align writes them (cut at
// a blank, tab or '/'), each counted `times` times.
inline std::map<std::string, int> first_names(const std::string& fq, size_t n, int times) {
    std::map<std::string, int> names;
    size_t at = 0;
    for (size_t i = 0; i < n && at < fq.size(); ++i) {
        const size_t end = fq.find_first_of(" \t/\n", at + 1);
        names[fq.substr(at + 1, end - at - 1)] += times;
        for (int line = 0; line < 4 && at != std::string::npos; ++line) at = fq.find('\n', at) + 1;
    }
    return names;
}

// The count on the line "Total reads correct:" of a checker's statistics, -1 when missing.
inline int reads_correct(const std::string& statistics) {
    const std::string key = "Total reads correct:  ";
    const size_t at = statistics.find(key);
    return at == std::string::npos ? -1 : std::atoi(statistics.c_str() + at + key.size());
}

}  // namespace align_run_support
