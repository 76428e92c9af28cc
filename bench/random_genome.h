#pragma once
#include "common/command.h"

// Writes a mutated copy of a genome with its edits file and genome map file.
int random_genome(command_args args);
