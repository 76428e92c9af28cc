#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/command.h"

// Trims the 3' end of every FASTQ read by a running quality sum.
int fastq_trim(command_args args);

// The number of leading bases a read of Phred+33 qualities keeps: scanning from
// the 3' end, the position of the highest running sum of threshold - Phred,
// never below min_len; reads shorter than min_len are kept whole.
size_t trimmed_length(const std::string& qual, int32_t min_len, int32_t threshold);
