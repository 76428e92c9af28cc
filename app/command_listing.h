#pragma once

// Writes the command listing to standard error and ends the process with status 2.
[[noreturn]] void print_usage_and_exit();
