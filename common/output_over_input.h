#pragma once
// Refusing an output that is one of the command's own inputs. Creating it would
// truncate the input before it is read; appending to it while the input is read
// would read the command's own output back without end. Files are compared by
// device and inode, so other names, links and "./" spellings are caught too.
#include <string>
#include <vector>

// The first of `inputs` that is the same file as `path`; null when there is none
// (a path that does not exist yet is no input).
const std::string* input_at(const std::string& path, const std::vector<std::string>& inputs);

// True, after "Error: output file is an input file: " and the output's name on
// standard error, when one of `outputs` is one of `inputs`. Call it before any
// output is created.
bool output_is_an_input(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

// True, after "Error: output is an input file: " and the input's name on
// standard error, when standard output is a regular file that is one of
// `inputs` (a shell's ">>" or ">" onto an input). Call it before reading.
bool standard_output_is_an_input(const std::vector<std::string>& inputs);
