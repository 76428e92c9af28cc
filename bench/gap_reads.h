#pragma once
#include "common/command.h"

// Simulates single-end reads with a fixed number of gaps of one length, as FASTQ on standard output.
int gap_reads(command_args args);
