/*
 * Reads a text file line by line through getline, with one buffer that the struct owns and its
 * destructor frees. Trimming only narrows the caller's view of that buffer.
 */
#include "tools/text_lines.h"

#include <cstdlib>

text_lines::~text_lines() {
    std::free(line);
    if (file != nullptr) std::fclose(file);
}

bool open_text_lines(text_lines& in, const std::string& path) {
    in.file = std::fopen(path.c_str(), "r");
    if (in.file == nullptr) return false;
    // setvbuf has to come before the first read of the stream.
    std::setvbuf(in.file, nullptr, _IOFBF, size_t(1) << 17);
    return true;
}

bool next_line(text_lines& in, const char*& begin, size_t& length) {
    if (in.file == nullptr || in.read_error) return false;
    // getline may move the buffer as it grows, so a returned line is valid only until the next
    // call.
    ssize_t n = getline(&in.line, &in.capacity, in.file);
    if (n < 0) {
        // getline returns -1 both at the end and on an error; ferror tells them apart.
        if (std::ferror(in.file)) in.read_error = true;
        return false;
    }
    size_t len = static_cast<size_t>(n);
    if (len > 0 && in.line[len - 1] == '\n') --len;
    begin = in.line;
    length = len;
    return true;
}

static inline bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void trim_line(const char*& begin, size_t& length) {
    while (length > 0 && is_c_space(begin[0])) {
        ++begin;
        --length;
    }
    while (length > 0 && is_c_space(begin[length - 1])) --length;
}
