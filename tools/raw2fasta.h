#pragma once
#include "common/command.h"

// Turns a text file with one read per line into FASTA records numbered from 1.
int raw2fasta(command_args args);
