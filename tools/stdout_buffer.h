#pragma once
#include <cstddef>
#include <string>

// Text bound for standard output, collected in one reused buffer and written
// in large chunks. A failed write is sticky: once `failed` is set the command
// stops and returns a non-zero status (main then reports the broken stream).
struct stdout_buffer {
    std::string text;
    bool failed = false;
};

constexpr size_t STDOUT_CHUNK = size_t(1) << 20;

// Writes out and empties the buffer; false when the write failed.
bool flush_stdout(stdout_buffer& out);

// The last flush of a command: also pushes standard output's own buffer to
// the system, so that a full disk is noticed while the command can still
// return its own status.
bool finish_stdout(stdout_buffer& out);

// Flushes once the buffer holds a full chunk; false when that write failed.
inline bool flush_stdout_when_full(stdout_buffer& out) {
    return out.text.size() < STDOUT_CHUNK || flush_stdout(out);
}

// Appends the decimal form of a number.
void append_decimal(std::string& text, long long value);
