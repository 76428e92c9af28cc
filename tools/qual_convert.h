#pragma once
#include "common/command.h"

// Rewrites FASTQ quality lines from one encoding (Sanger, Solexa, Illumina 1.3+) into another.
int qual_convert(command_args args);
