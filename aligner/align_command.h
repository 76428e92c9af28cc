#pragma once
#include "common/command.h"

// align <index_file> [options]: aligns single- or paired-end reads and writes SAM.
int align(command_args args);
