/*
 * Reads the simulators' text and binary outputs back into plain containers for the tests to
 * compare. The parsers are written out here without calling the program's own code, so a mistake
 * there is not repeated in the expected values. fields is the shared splitter: read_fasta cuts its
 * lines with it, and the tests take read names and edit lines apart with it.
 */
#pragma once
// Helpers of the simulator command tests: FASTQ records, genome map decoding
// and running a command with standard output sent to a given file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace sim_test {

struct fastq_record {
    std::string name, seq, plus, qual;
};

// The name keeps its "@". Empty lines count, so a read of length 0 still forms a record, while
// fewer than four lines left at the end are dropped.
inline std::vector<fastq_record> parse_fastq(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<fastq_record> records;
    for (size_t i = 0; i + 3 < lines.size(); i += 4) {
        records.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
    }
    return records;
}

// Empty pieces are kept: an empty text gives one empty field, and a delimiter at the end gives an
// empty last one.
inline std::vector<std::string> fields(const std::string& text, char delimiter) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == delimiter) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Only upper-case A, C, G and T are complemented; other letters are just moved.
inline std::string revcomp(std::string s) {
    std::string out(s.rbegin(), s.rend());
    for (char& c : out) {
        switch (c) {
            case 'A': c = 'T'; break;
            case 'C': c = 'G'; break;
            case 'G': c = 'C'; break;
            case 'T': c = 'A'; break;
            default: break;
        }
    }
    return out;
}

// name -> value list V[1..n] (0-based here), expanded from the stored pairs.
inline std::map<std::string, std::vector<uint32_t>> decode_map(const std::string& bytes, std::vector<std::string>* order) {
    size_t at = 0;
    // Numbers are stored lowest byte first. at() throws at the end of the data, so a map cut short
    // cannot be read as a valid one.
    auto u64 = [&]() {
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes.at(at++))) << (8 * b);
        return v;
    };
    auto u32 = [&]() {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at++))) << (8 * b);
        return v;
    };
    std::map<std::string, std::vector<uint32_t>> maps;
    uint64_t count = u64();
    for (uint64_t s = 0; s < count; ++s) {
        uint64_t len = u64();
        std::string name = bytes.substr(at, len);
        at += len;
        if (order) order->push_back(name);
        uint64_t n = u64();
        std::vector<uint32_t> values;
        uint32_t prev_index = 0, prev_value = 0;
        while (values.size() < n) {
            // The index comes first in the file, and the two declarations are evaluated in that
            // order.
            uint32_t index = u32(), value = u32();
            // Positions between two stored pairs count up by one from the earlier value. Pairs (1,
            // 1) and (4, 6) expand to 1, 2, 3, 6.
            for (uint32_t k = prev_index + 1; k < index; ++k) values.push_back(prev_value + (k - prev_index));
            values.push_back(value);
            prev_index = index;
            prev_value = value;
        }
        maps[name] = values;
    }
    // Bytes left over after the last sequence are an error too.
    EXPECT_EQ(at, bytes.size());
    return maps;
}

// Sequences of a FASTA text by name, letters joined.
inline std::map<std::string, std::string> read_fasta(const std::string& text) {
    std::map<std::string, std::string> seqs;
    std::string name;
    for (const std::string& line : fields(text, '\n')) {
        if (line.empty()) continue;
        if (line[0] == '>') {
            name = line.substr(1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
            // Creates the entry at the header, so that a sequence without letters is still listed.
            seqs[name];
        } else {
            seqs[name] += line;
        }
    }
    return seqs;
}

}  // namespace sim_test
