#pragma once
#include "common/command.h"

// Hidden command: the global text kernel with the four end anchorings, then a
// fixed run of the single-indel placement.
int affine_nw(command_args args);
