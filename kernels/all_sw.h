#pragma once
#include "common/command.h"

// Hidden command: runs the global, local and ungapped kernels on two sequences
// given on the command line and prints costs, paths, a CIGAR and displays.
int all_sw(command_args args);
