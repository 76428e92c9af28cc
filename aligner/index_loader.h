#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ferro_params_t;
struct index_reader;

// Zero bytes kept after the loaded genome's last byte, so that reading a
// machine word at any base of the genome stays inside its vector.
constexpr size_t GENOME_PAD_BYTES = 16;

// Opens the index file and sets its read buffer; ALIGN_OK, or ALIGN_FAILED after the message.
int open_index(ferro_params_t& p, index_reader& in, const std::string& path);
// Loads the genome, dictionary, records and bucket table, writing the SAM
// header to standard output once the dictionary is known. ALIGN_OK, or after
// the message ALIGN_FAILED (damaged or wrong file, output that takes no
// header) or ALIGN_USAGE (k-mer span too small).
int load_index(ferro_params_t& p, index_reader& in, const std::vector<std::string>& option_words);
// The SAM header text, its @SQ lines from the sequence list.
std::string sam_header(const ferro_params_t& p, const std::vector<std::string>& option_words);
