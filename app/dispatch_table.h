#pragma once
#include <vector>

#include "common/command.h"

struct command_entry {
    const char* word;
    command_fn entry;
};

// The commands in the order the command word is compared with them.
const std::vector<command_entry>& dispatch_table();
