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

// Reference bases that a CIGAR consumes.
inline long reference_span(const std::string& cigar) {
    long span = 0, n = 0;
    for (char c : cigar) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            continue;
        }
        if (c == 'M' || c == 'D' || c == 'N' || c == '=' || c == 'X') span += n;
        n = 0;
    }
    return span;
}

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
