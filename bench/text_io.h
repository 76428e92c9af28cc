#pragma once
// Buffered line input from a file and checked, buffered text output to a stream.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct file_closer {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Reads a text file line by line in large blocks.
struct line_reader_t {
    std::unique_ptr<FILE, file_closer> file;
    std::vector<char> block;
    size_t begin = 0;
    size_t end = 0;
    bool failed = false;  // a read error (not the end of input) stopped the reader
};

// False when the file cannot be opened.
bool open_line_reader(line_reader_t& reader, const std::string& path);
// The next line without its line feed (a last line without one counts too).
// False at the end of input, or on a read error, which sets `failed`.
bool next_line(line_reader_t& reader, std::string& line);

// Text is appended to `buffer` and handed to the stream in large pieces.
struct text_sink_t {
    std::ostream* out = nullptr;
    std::string buffer;
    bool failed = false;  // the stream refused a write
};

void sink_flush(text_sink_t& sink);
inline void sink_flush_if_full(text_sink_t& sink) {
    if (sink.buffer.size() >= (1u << 16)) sink_flush(sink);
}
