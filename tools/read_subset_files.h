#pragma once
// The files of the commands that copy a subset of the reads of one or two
// (paired) FASTA/FASTQ inputs to new files: fq_len_filter, fastq_filter and
// sample_reads. Every step reports its own failure on standard error.
#include <string>

#include "common/output_file.h"
#include "common/read_file.h"

// Checks that each input opens and that no output is an input (creating it
// would destroy the input), then creates the outputs and opens a reader per
// input. 0, or the status of the reported failure with the outputs closed.
int open_read_subset_files(const std::string* inputs, int ends, fast* readers, const std::string* out_names,
                           output_file_t* outs, int out_count);

// 0 when the reader ended cleanly, else the reported error's status:
// `malformed_status` for a malformed record, 1 for an unreadable file.
int reader_error(const fast& reader, int malformed_status);

// Closes every open output, reporting each that could not be written; the
// status to return (1 instead of 0 when a close failed).
int close_read_subset_outputs(output_file_t* outs, int count, int status);
