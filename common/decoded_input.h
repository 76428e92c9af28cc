#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/gzip_inflater.h"

// The bytes of a read file as its records see them: gzip members inflated one
// after another, any other file passed on as it is. As with zlib's gzread, a
// file is gzip when it opens with the two gzip magic bytes, and whatever follows
// the last member without those bytes is ignored. Unlike gzread, every byte
// inflated before damage (a cut file, a bad check sum) is handed out first;
// the damage shows only when nothing decoded is left.
struct decoded_input_t {
    static constexpr size_t INPUT_SIZE = size_t{1} << 17;
    static constexpr size_t DIRECT_READ = size_t{1} << 14;  // plain reads of this size skip the input buffer
    enum mode_t : uint8_t { LOOK, COPY, GZIP, DONE };

    int fd = -1;  // not owned
    std::unique_ptr<unsigned char[]> in;  // compressed bytes read ahead
    size_t in_next = 0;
    size_t in_count = 0;
    bool file_end = false;  // the descriptor has no more bytes
    mode_t mode = LOOK;     // LOOK: at the start of the file or after a member
    bool gzip_seen = false;
    bool failed = false;  // the file could not be read or inflated; nothing more comes
    gzip_inflater_t inflater;

    decoded_input_t() = default;
    decoded_input_t(const decoded_input_t&) = delete;
    decoded_input_t& operator=(const decoded_input_t&) = delete;
    ~decoded_input_t();
};

// Starts reading the open descriptor fd, which stays the caller's to close.
void open_decoded_input(decoded_input_t& src, int fd);
// Fills out with n bytes, or with fewer only at the end of input or once
// `failed` is set; the bytes before the failure are in the count returned.
size_t read_decoded(decoded_input_t& src, unsigned char* out, size_t n);
void close_decoded_input(decoded_input_t& src);
