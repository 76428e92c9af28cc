/*
 * Collects output in a buffer and passes it to a C stream. A failed write sets a flag that later
 * flushes keep, so closing still reports an early error. Only a file opened here is closed;
 * standard output is merely flushed, which leaves it open for main's final check.
 */
#include "bench/output_file.h"

bool open_output_file(output_file_t& file, const std::string& name) {
    file.name = name;
    file.fp = std::fopen(name.c_str(), "wb");
    file.owned = file.fp != nullptr;
    file.failed = file.fp == nullptr;
    return file.fp != nullptr;
}

void use_standard_output(output_file_t& file) {
    file.name = "standard output";
    file.fp = stdout;
    file.owned = false;
    file.failed = false;
}

bool flush_output(output_file_t& file) {
    if (file.failed || !file.fp) {
        file.failed = true;
        return false;
    }
    if (!file.buffer.empty() && std::fwrite(file.buffer.data(), 1, file.buffer.size(), file.fp) != file.buffer.size())
        file.failed = true;
    file.buffer.clear();
    return !file.failed;
}

bool close_output_file(output_file_t& file) {
    bool ok = flush_output(file);
    if (!file.fp) return false;
    if (file.owned) {
        if (std::fclose(file.fp) != 0) ok = false;
        // Keeps a second call from closing the same stream twice.
        file.fp = nullptr;
    } else if (std::fflush(file.fp) != 0) {
        ok = false;
    }
    if (!ok) file.failed = true;
    return ok;
}
