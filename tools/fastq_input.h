#pragma once
#include <string>

#include "common/read_file.h"

// Shared input handling of the FASTQ tools that read through `fast` with whole
// header lines as names.

// Opens and closes the file for reading, as a check before a reader is built
// (the reader reports nothing when a file will not open).
bool can_open_for_reading(const std::string& path);

// Probes the file as a plain file and then opens the reader on it; on failure
// writes "Error: cannot open input file: " and the name to standard error.
bool open_fastq_input(fast& reader, const std::string& path);

// True when the reader stopped on an error rather than at the end of input; the
// error (malformed FASTQ, or a file that could not be read or decompressed) is
// then reported on standard error.
bool report_read_error(const fast& reader);
