#pragma once
#include "common/command.h"

// Writes the number of reads of each sequence length with the cumulative percentage.
int fastq_stats(command_args args);
