#pragma once
#include <string>
#include <vector>

bool program_exists(const std::string& program);
// Creates one directory whose parent exists; false when it cannot (it exists, say).
bool mkdir(const std::string& path);
// Entry names without dot-files, sorted; a file path gives itself; unreadable gives none.
std::vector<std::string> list_dir(const std::string& path);
