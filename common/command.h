#pragma once
#include <string>
#include <vector>

// Every command is one free function named like its command word: it gets its
// own copy of the words after the command word and returns the exit status.
using command_args = std::vector<std::string>;
using command_fn = int (*)(command_args);
