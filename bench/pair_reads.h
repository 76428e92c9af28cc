#pragma once
#include "common/command.h"

// Simulates paired-end reads into <prefix>_1.fq and <prefix>_2.fq.
int pair_reads(command_args args);
