#pragma once
#include <string>
#include <vector>

struct ferro_params_t;

// Upper bounds of the options whose values enter the stages' 32-bit cost and
// window arithmetic. With every value at its bound the cost ceilings stay
// exact for reads up to about 300 kbp (far longer with ordinary scores) and
// the band, gap opens x extension + 5, stays below 2^27 for a fixed gap-open
// count; the ceilings themselves never pass PEN_LIMIT_MAX.
constexpr int MAX_SCORE_OPTION = 1000;          // --nw_*, --sw_*
constexpr int MAX_EXTENSION = 1000;             // -e
constexpr int MAX_FIXED_COUNT = 100000;         // -r and -o as whole numbers
constexpr int MAX_END_PENALTY_LEN = 1000000;    // -h
constexpr int MAX_TEMPLATE_LEN = 100000000;     // -i, -m
constexpr int MAX_PAIR_PRIOR = 1000000;         // -d
constexpr int MAX_LOOK_AHEAD = 1000000;         // --look_ahead, --look_ahead_nw
constexpr int MAX_KMER_PEN = 1000;              // --kmer_pen, --kmer_pen_nw
constexpr int MAX_TRIM_QUAL = 1000;             // --trim

// The usage text of `align`, showing the built-in defaults of the run record.
std::string align_usage_text();

// Parses the option words (those after the index file name) and checks them
// in the fixed order, filling the record: read files (probed), presets, limits,
// the pen_tester and the hybrid files (created). 0, or 3 after the message.
int read_align_options(ferro_params_t& p, const std::string& index_file, const std::vector<std::string>& words);
