#pragma once
#include <ostream>
#include <string>

// Three lines of a global path (last column first) against its two texts: a
// marker line with "*" above each mismatch, the reference and the read, gaps as "-".
void print_SW_path2(std::ostream& out, const std::string& path, const std::string& ref, const std::string& read);
