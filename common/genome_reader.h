#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <string>

#include "common/mt_random.h"
#include "common/packed_dna.h"

// Multi-FASTA genome readers. Each fills a map of sequence name -> 1-based start
// in the concatenation of all sequences in file order, and the total length.
// Result: 0 success, 2 duplicate name, 3 nothing read, GENOME_READ_ERROR when
// the stream failed (a directory, an I/O error): the caller, who has the file's
// name, reports that one, since what was read is only part of the genome.
constexpr int GENOME_READ_ERROR = 1;
int read_genome(std::istream& in, std::map<std::string, std::string>& genome,
                std::map<std::string, int64_t>& offsets, int64_t& total);
int read_genome_str(std::istream& in, std::string& genome, std::map<std::string, int64_t>& offsets,
                    int64_t& total);
int read_genome_str_bit(std::istream& in, bit_DNA_t& genome, std::map<std::string, int64_t>& offsets,
                        int64_t& total, MT_random& rng);
