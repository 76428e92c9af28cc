/*
 * Opens, checks and closes the files for commands that copy some reads to new files. Opening goes
 * from the least to the most destructive step: inputs are probed, names compared, and only then
 * are outputs created and readers attached. Errors are printed here and come back as a status,
 * which callers pass through the closing function to get their final return value.
 */
#include "tools/read_subset_files.h"

#include <iostream>
#include <vector>

#include "common/output_over_input.h"
#include "tools/fastq_input.h"

namespace {

const char* const MSG_CANNOT_OPEN = "Error: cannot open: ";
const char* const MSG_MALFORMED = "Error: malformed FASTQ record in: ";
const char* const MSG_CANNOT_READ = "Error: cannot read: ";
const char* const MSG_CANNOT_WRITE = "Error: cannot write: ";

}  // namespace

int open_read_subset_files(const std::string* inputs, int ends, fast* readers, const std::string* out_names,
                           output_file_t* outs, int out_count) {
    for (int e = 0; e < ends; ++e) {
        if (!can_open_for_reading(inputs[e])) {
            std::cerr << MSG_CANNOT_OPEN << inputs[e] << "\n";
            return 1;
        }
    }
    // Creating an output truncates it: never let that destroy an input.
    if (output_is_an_input(std::vector<std::string>(out_names, out_names + out_count),
                           std::vector<std::string>(inputs, inputs + ends)))
        return 1;
    for (int i = 0; i < out_count; ++i) {
        if (!open_output_file(outs[i], out_names[i])) {
            std::cerr << MSG_CANNOT_OPEN << out_names[i] << "\n";
            // Only the i outputs opened before this one are closed.
            return close_read_subset_outputs(outs, i, 1);
        }
    }
    for (int e = 0; e < ends; ++e) {
        readers[e].open(inputs[e]);
        if (!readers[e].is_open) {
            std::cerr << MSG_CANNOT_OPEN << inputs[e] << "\n";
            return close_read_subset_outputs(outs, out_count, 1);
        }
    }
    return 0;
}

// Sorts the reader's status into three cases: KSEQ_MALFORMED gives the caller's own status,
// anything below it is a read failure, and anything above it, a normal end included, gives 0.
int reader_error(const fast& reader, int malformed_status) {
    if (reader.status == KSEQ_MALFORMED) {
        std::cerr << MSG_MALFORMED << reader.filename << "\n";
        return malformed_status;
    }
    if (reader.status < KSEQ_MALFORMED) {
        std::cerr << MSG_CANNOT_READ << reader.filename << "\n";
        return 1;
    }
    return 0;
}

int close_read_subset_outputs(output_file_t* outs, int count, int status) {
    for (int i = 0; i < count; ++i) {
        // Outputs without an open file are passed over, so the whole array can be handed in
        // whatever was opened.
        if (outs[i].fp == nullptr) continue;
        if (!close_output_file(outs[i])) {
            std::cerr << MSG_CANNOT_WRITE << outs[i].name << "\n";
            // An earlier error wins: status 2 stays 2 even if a close fails too.
            if (status == 0) status = 1;
        }
    }
    return status;
}
