#include "common/output_file.h"

namespace {

// Room for a chunk and the record that pushed it over, so the buffer never regrows.
constexpr size_t BUFFER_RESERVE = OUTPUT_CHUNK + (size_t(1) << 16);

}  // namespace

bool open_output_file(output_file_t& file, const std::string& name) {
    file.name = name;
    file.buffer.clear();
    file.buffer.reserve(BUFFER_RESERVE);
    file.fp = std::fopen(name.c_str(), "wb");
    file.owned = file.fp != nullptr;
    file.failed = file.fp == nullptr;
    return file.fp != nullptr;
}

void use_standard_output(output_file_t& file) {
    file.name = "standard output";
    file.buffer.clear();
    file.buffer.reserve(BUFFER_RESERVE);
    file.fp = stdout;
    file.owned = false;
    file.failed = false;
}

bool flush_output(output_file_t& file) {
    if (file.failed || !file.fp) {
        // Text that can never be written is dropped, so callers that keep going do not hoard it.
        file.buffer.clear();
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
        file.fp = nullptr;
    } else if (std::fflush(file.fp) != 0) {
        ok = false;
    }
    if (!ok) file.failed = true;
    return ok;
}
