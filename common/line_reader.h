#pragma once
// A plain text file read line by line in large blocks, without an allocation
// per line. A line ends at '\n', which is not part of it; a last line without
// one still counts. A read error is told apart from the end of the file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct line_reader_t {
    FILE* file = nullptr;  // null once the end of the file has been read
    std::vector<char> block;
    size_t begin = 0;
    size_t end = 0;
    bool failed = false;  // a read error (not the end of input) stopped the reader

    line_reader_t() = default;
    line_reader_t(const line_reader_t&) = delete;
    line_reader_t& operator=(const line_reader_t&) = delete;
    ~line_reader_t() {
        if (file) std::fclose(file);
    }
};

// False when the file cannot be opened.
bool open_line_reader(line_reader_t& reader, const std::string& path);
// The next line, as a view into the reader's block that stays valid until the
// next call. False at the end of input, or on a read error, which sets `failed`.
bool next_line(line_reader_t& reader, std::string_view& line);
// The same, copied into `line` (whose storage is reused).
inline bool next_line(line_reader_t& reader, std::string& line) {
    std::string_view view;
    if (!next_line(reader, view)) return false;
    line.assign(view.data(), view.size());
    return true;
}
