#pragma once
#include "common/command.h"

// Concatenates two SAM files, keeping the header lines of the first only.
int merge_sam(command_args args);
