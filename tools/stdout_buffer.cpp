/*
 * Sends collected text to standard output and remembers a failure, after which flushing does
 * nothing more.
 */
#include "tools/stdout_buffer.h"

#include <charconv>
#include <cstdio>

bool flush_stdout(stdout_buffer& out) {
    if (out.failed) return false;
    if (!out.text.empty() && std::fwrite(out.text.data(), 1, out.text.size(), stdout) != out.text.size())
        out.failed = true;
    out.text.clear();
    return !out.failed;
}

bool finish_stdout(stdout_buffer& out) {
    if (!flush_stdout(out)) return false;
    if (std::fflush(stdout) != 0) out.failed = true;
    return !out.failed;
}

void append_decimal(std::string& text, long long value) {
    // A 64-bit value needs at most 20 characters, sign included, so to_chars has room for every
    // number.
    char digits[24];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, r.ptr);
}
