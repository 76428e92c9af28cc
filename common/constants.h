#pragma once
#include <string>

// Program name, version text and ln 2, fixed before main runs.
extern const std::string PROG_NAME;
extern const std::string BUILD;
extern const double LOG_2;
