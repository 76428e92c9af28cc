#pragma once
#include "common/command.h"

// `check_idx`: every k-mer of a read and of its reverse complement, with its
// code and a mark for the ones the default index mode keeps.
int check_idx(command_args args);
// `index_depth`: depth-1 lines for the sampled k-mer starts of the first
// sequence of a FASTA file and for the positions around non-base letters.
int index_depth(command_args args);
