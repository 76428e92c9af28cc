/*
 * Parses multi-FASTA text with one shared line loop and three ways of storing a finished sequence.
 * The loop gathers the lines of a sequence and hands them to the reader's store callback at the
 * next header or at the end of input. Each callback keeps the sequence, records its start and
 * advances the running position, and its false return turns into status 2.
 */
#include "common/genome_reader.h"

#include <cctype>
#include <iostream>

#include "common/string_utils.h"

namespace {

// Name of a header: after '>' up to the first white space.
std::string header_name(const std::string& line) {
    // Starts behind the '>', so white space directly after it gives an empty name.
    size_t end = 1;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(1, end - 1);
}

void report_duplicate(const std::string& name) {
    std::cerr << "ERROR: duplicate chromosome (" << name << ") in file \n"
              << "Please ensure that all genome files are unique.\n";
}

// The line loop shared by the three readers. `store` takes a finished sequence
// and returns false for a duplicate name.
template <typename Store>
int read_fasta_lines(std::istream& in, bool announce, Store store) {
    std::string name, seq, line;
    auto finish = [&](bool warn_empty) {
        if (warn_empty && seq.empty()) std::cerr << "Warning: Zero length chromosome: " << name << "\n";
        if (!store(name, seq)) {
            report_duplicate(name);
            return false;
        }
        seq.clear();
        return true;
    };
    while (in.good()) {
        if (!std::getline(in, line)) break;
        ltrim(line);
        rtrim(line);
        if (line.empty()) continue;
        if (line[0] == '>') {
            // An empty name means no sequence is open. Lines before the first header, or under a
            // header without a name, are therefore skipped and never stored.
            if (!name.empty() && !finish(true)) return 2;
            name = header_name(line);
            seq.clear();
            if (announce) std::cerr << "Found " << name << "\n";
        } else if (!name.empty()) {
            seq += line;
        }
    }
    // Tested before the last sequence is stored, so one cut short by a read error is not kept;
    // sequences finished earlier already are.
    if (in.bad()) return GENOME_READ_ERROR;
    if (!name.empty() && !finish(false)) return 2;
    return 0;
}

int nothing_read() {
    std::cerr << "Did not read any chromosomes! :(\n";
    return 3;
}

}  // namespace

int read_genome(std::istream& in, std::map<std::string, std::string>& genome,
                std::map<std::string, int64_t>& offsets, int64_t& total) {
    total = 0;
    int64_t next = 1;
    int status = read_fasta_lines(in, true, [&](const std::string& name, std::string& seq) {
        // The maps are not cleared here, unlike in the other two readers, so a name already in
        // genome counts as a duplicate.
        if (!genome.emplace(name, seq).second) return false;
        offsets.emplace(name, next);
        // Starts are 1-based: sequences of 10 and 5 bases get 1 and 11, with a total of 15.
        next += static_cast<int64_t>(seq.size());
        total += static_cast<int64_t>(seq.size());
        return true;
    });
    if (status != 0) return status;
    return genome.empty() ? nothing_read() : 0;
}

int read_genome_str(std::istream& in, std::string& genome, std::map<std::string, int64_t>& offsets,
                    int64_t& total) {
    genome.clear();
    offsets.clear();
    total = 0;
    int64_t next = 1;
    int status = read_fasta_lines(in, false, [&](const std::string& name, std::string& seq) {
        // The bases go in before the name is checked, so after status 2 genome also holds the
        // duplicate's bases, while offsets and total leave them out.
        genome += seq;
        if (!offsets.emplace(name, next).second) return false;
        next += static_cast<int64_t>(seq.size());
        total += static_cast<int64_t>(seq.size());
        return true;
    });
    if (status != 0) return status;
    // This tests for bases, not names: input with headers only gives 3 here, whereas read_genome
    // accepts it because its map has entries.
    return genome.empty() ? nothing_read() : 0;
}

int read_genome_str_bit(std::istream& in, bit_DNA_t& genome, std::map<std::string, int64_t>& offsets,
                        int64_t& total, MT_random& rng) {
    genome.clear();
    offsets.clear();
    total = 0;
    int64_t next = 1;
    int status = read_fasta_lines(in, false, [&](const std::string& name, std::string& seq) {
        for (char c : seq) genome.append(c, rng);
        if (!offsets.emplace(name, next).second) return false;
        next += static_cast<int64_t>(seq.size());
        total += static_cast<int64_t>(seq.size());
        return true;
    });
    if (status != 0) return status;
    return genome.bits == 0 ? nothing_read() : 0;
}
