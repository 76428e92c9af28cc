#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// A plain text file read line by line (no gzip, no record parser). A line ends
// at '\n', which is not part of it; a last line without one still counts.
// Unlike a bare line loop, a read error is told apart from the end of the file.
struct text_lines {
    FILE* file = nullptr;
    char* line = nullptr;  // owned by getline(3), reused from line to line
    size_t capacity = 0;
    bool read_error = false;

    text_lines() = default;
    text_lines(const text_lines&) = delete;
    text_lines& operator=(const text_lines&) = delete;
    ~text_lines();
};

// False when the file cannot be opened.
bool open_text_lines(text_lines& in, const std::string& path);

// The next line as [begin, begin + length); false at the end of the file or
// after a read error (see text_lines::read_error).
bool next_line(text_lines& in, const char*& begin, size_t& length);

// Cuts C white space (blank, \t, \n, \v, \f, \r) from both ends of a line.
void trim_line(const char*& begin, size_t& length);
