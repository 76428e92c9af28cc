#pragma once
#include <zlib.h>

#include <cstddef>

// Inflates one gzip member, header and trailer included, piece by piece. It
// sees only bytes in and bytes out; finding members in a file, buffering and
// telling errors apart belong to the caller (common/decoded_input.h), so an
// other inflater can stand beside this one behind the same three calls.

enum class inflate_status {
    more,        // the member goes on: give more input or more room
    member_end,  // the member and its trailer are complete and its check sums agree
    damaged,     // the member cannot be inflated further (bad data, check sum or length)
};

struct inflate_progress_t {
    size_t consumed = 0;  // input bytes taken
    size_t produced = 0;  // output bytes written; they are sound even when the member is damaged
    inflate_status status = inflate_status::more;
};

struct gzip_inflater_t {
    z_stream strm{};
    bool ready = false;  // strm is initialised
};

// Gets ready for a member that starts at the next input byte; false when no memory is left.
bool start_member(gzip_inflater_t& inf);
inflate_progress_t inflate_some(gzip_inflater_t& inf, const unsigned char* in, size_t in_len, unsigned char* out,
                                size_t out_len);
void end_inflater(gzip_inflater_t& inf);
