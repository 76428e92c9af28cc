#pragma once
#include "common/command.h"

// Prints a 1-based inclusive stretch of a one-sequence FASTA file in upper case
// and its reverse complement.
int subseq(command_args args);
