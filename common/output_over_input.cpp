/*
 * Finds out whether writing would hit a file that is also being read. Files are compared by device
 * and inode rather than by path, so other spellings and links are caught. The check has to run
 * before outputs are opened for writing, since that could already truncate an input.
 */
#include "common/output_over_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "common/file_system.h"

namespace {

// The result points into inputs and lives only as long as that vector's element. An output that
// does not exist yet matches nothing.
const std::string* input_with_identity(const file_identity_t& id, const std::vector<std::string>& inputs) {
    if (!id.exists) return nullptr;
    for (const std::string& input : inputs) {
        if (same_file(id, identify_file(input))) return &input;
    }
    return nullptr;
}

}  // namespace

const std::string* input_at(const std::string& path, const std::vector<std::string>& inputs) {
    return input_with_identity(identify_file(path), inputs);
}

bool output_is_an_input(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (const std::string& output : outputs) {
        if (input_at(output, inputs) != nullptr) {
            std::cerr << "Error: output file is an input file: " << output << "\n";
            return true;
        }
    }
    return false;
}

bool standard_output_is_an_input(const std::vector<std::string>& inputs) {
    struct stat st;
    // Standard output has no path, so its descriptor is queried; pipes and terminals are not
    // regular files and pass.
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    file_identity_t out;
    out.exists = true;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    if (const std::string* input = input_with_identity(out, inputs)) {
        std::cerr << "Error: output is an input file: " << *input << "\n";
        return true;
    }
    return false;
}
