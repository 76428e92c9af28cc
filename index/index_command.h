#pragma once
#include "common/command.h"

// `index`: builds the k-mer index file of a FASTA genome.
int index(command_args args);
