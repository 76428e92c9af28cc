#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ferro_params_t;
struct index_reader;

// Zero bytes kept after the loaded genome's last byte, so that reading a
// machine word at any base of the genome stays inside its vector.
constexpr size_t GENOME_PAD_BYTES = 16;

// Opens the index file and sets its read buffer; 0, or 1 after the message.
int open_index(ferro_params_t& p, index_reader& in, const std::string& path);
// Loads the genome, dictionary, records and bucket table, writing the SAM
// header to standard output once the dictionary is known. 0, or the status
// (1 damaged or wrong file, 3 k-mer span too small) after the message.
int load_index(ferro_params_t& p, index_reader& in, const std::vector<std::string>& option_words);
// The SAM header text.
std::string sam_header(const ferro_params_t& p, const std::vector<std::string>& option_words);
