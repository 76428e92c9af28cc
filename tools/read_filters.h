#pragma once
#include "common/command.h"

// Split single or paired FASTQ into kept and rejected reads: by the length of
// every end, or by the share of bases at or above a Phred score in any end.
int fq_len_filter(command_args args);
int fastq_filter(command_args args);
