/*
 * Writes reads to a file through a memory buffer with a lasting failure flag, and offers two
 * checks on files by name. Opening resets the state, flushing hands the buffer to stdio, and
 * closing flushes once more before it releases the handle.
 */
#include "tools/read_output.h"

bool open_read_output(read_output_t& out, const std::string& name) {
    out.name = name;
    out.buffer.clear();
    // append_read flushes after the buffer has reached 1 MiB, so the extra 64 KiB takes the
    // overshoot of the last record without a reallocation.
    out.buffer.reserve((1u << 20) + (1u << 16));
    out.failed = false;
    out.file = std::fopen(name.c_str(), "w");
    return out.file != nullptr;
}

bool flush_read_output(read_output_t& out) {
    if (out.failed || out.file == nullptr) {
        out.failed = true;
        return false;
    }
    if (!out.buffer.empty()) {
        size_t n = std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.file);
        if (n != out.buffer.size()) out.failed = true;
        out.buffer.clear();
    }
    return !out.failed;
}

bool close_read_output(read_output_t& out) {
    if (out.file == nullptr) return false;
    bool ok = flush_read_output(out);
    if (std::fflush(out.file) != 0 || std::ferror(out.file)) ok = false;
    // The handle is closed even after a failed flush, so it does not leak.
    if (std::fclose(out.file) != 0) ok = false;
    out.file = nullptr;
    if (!ok) out.failed = true;
    return ok;
}

file_identity_t identify_file(const std::string& name) {
    file_identity_t id;
    struct stat st;
    // stat follows symbolic links, so a link and its target get the same identity. When it fails,
    // exists stays false and same_file matches nothing.
    if (::stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    return id;
}

bool can_open_for_reading(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}
