#pragma once
#include "common/command.h"

// Simulates single-end reads as FASTQ on standard output.
int single_reads(command_args args);
