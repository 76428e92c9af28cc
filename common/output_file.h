#pragma once
// Text written to a named file or to standard output through one reused
// buffer, handed to the system in large chunks; every write and the close are
// checked, and a failed write is sticky.
#include <cstdio>
#include <string>

struct output_file_t {
    FILE* fp = nullptr;
    std::string name;
    std::string buffer;  // text waiting to be written
    bool owned = false;  // standard output is flushed here but closed by main
    bool failed = false;

    output_file_t() = default;
    output_file_t(const output_file_t&) = delete;
    output_file_t& operator=(const output_file_t&) = delete;
    // A file abandoned on an error path is closed unchecked; it is left as far as it got.
    ~output_file_t() {
        if (fp && owned) std::fclose(fp);
    }
};

// Buffered text is handed to the system in pieces of about this size.
constexpr size_t OUTPUT_CHUNK = size_t(1) << 20;

// Creates or truncates the file; false when it cannot be opened.
bool open_output_file(output_file_t& file, const std::string& name);
void use_standard_output(output_file_t& file);
// Writes out the whole buffer; false (and `failed` set) on a write error.
bool flush_output(output_file_t& file);
// Writes out the buffer once it has grown to a chunk; false once a write failed.
inline bool flush_output_chunk(output_file_t& file) {
    return file.buffer.size() < OUTPUT_CHUNK ? !file.failed : flush_output(file);
}
// Writes the rest and closes the file; standard output is only flushed, so
// that a full disk is noticed while the command can still return its status.
bool close_output_file(output_file_t& file);
