/*
 * Turns an open descriptor into one run of decoded bytes by stepping a small state machine kept in
 * decoded_input_t. read_decoded repeats the step of the current mode until the caller's buffer is
 * full: LOOK picks COPY, GZIP or DONE from the next bytes, and the end of a gzip member leads back
 * to LOOK. The steps share one input buffer, whose unread part is [in_next, in_count). Reaching
 * DONE or setting `failed` ends the loop.
 */
#include "common/decoded_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// One read(2) into [to, to + n): the bytes read, 0 at the end of the file; a
// read error sets `failed`.
size_t read_some(decoded_input_t& src, unsigned char* to, size_t n) {
    // A zero-length read returns 0, which the code below would take for the end of the file.
    if (n == 0) return 0;
    for (;;) {
        ssize_t got = ::read(src.fd, to, n);
        if (got > 0) return static_cast<size_t>(got);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) src.failed = true;
        src.file_end = true;
        return 0;
    }
}

// Keeps the unread input and adds what the file has next behind it.
void refill(decoded_input_t& src) {
    const size_t left = src.in_count - src.in_next;
    // Moving the rest to the front makes room behind it: with one byte left at index 131071, it
    // goes to index 0 and up to 131071 more can follow.
    if (left > 0 && src.in_next > 0) std::memmove(src.in.get(), src.in.get() + src.in_next, left);
    src.in_next = 0;
    src.in_count = left;
    if (!src.file_end) src.in_count += read_some(src, src.in.get() + left, decoded_input_t::INPUT_SIZE - left);
}

size_t unread(const decoded_input_t& src) { return src.in_count - src.in_next; }

// At the start of the file or after a member: what comes next.
void look(decoded_input_t& src) {
    while (unread(src) < 2 && !src.file_end) refill(src);
    if (src.failed) return;
    const unsigned char* p = src.in.get() + src.in_next;
    if (unread(src) >= 2 && p[0] == 0x1f && p[1] == 0x8b) {
        src.gzip_seen = true;
        src.mode = decoded_input_t::GZIP;
        if (!start_member(src.inflater)) src.failed = true;
    } else if (src.gzip_seen || unread(src) == 0) {
        src.mode = decoded_input_t::DONE;  // the end, or bytes after the last member
    } else {
        // A file of a single byte lands here too, as it cannot hold both magic bytes.
        src.mode = decoded_input_t::COPY;
    }
}

size_t copy_plain(decoded_input_t& src, unsigned char* out, size_t n) {
    if (unread(src) > 0) {
        const size_t take = unread(src) < n ? unread(src) : n;
        std::memcpy(out, src.in.get() + src.in_next, take);
        src.in_next += take;
        return take;
    }
    if (src.file_end) {
        src.mode = decoded_input_t::DONE;
        return 0;
    }
    // Block-sized requests go straight to the caller's buffer, without a copy.
    if (n >= decoded_input_t::DIRECT_READ) return read_some(src, out, n);
    refill(src);
    // Zero means no bytes yet, not the end: read_decoded calls again and finds either new input or
    // file_end set.
    return 0;
}

size_t inflate_member(decoded_input_t& src, unsigned char* out, size_t n) {
    if (unread(src) == 0 && !src.file_end) {
        refill(src);
        if (src.failed) return 0;
    }
    // Still called without input once the file has ended; only a call that neither consumes nor
    // produces anything then counts as a cut member.
    inflate_progress_t p = inflate_some(src.inflater, src.in.get() + src.in_next, unread(src), out, n);
    src.in_next += p.consumed;
    if (p.status == inflate_status::member_end) {
        src.mode = decoded_input_t::LOOK;
    } else if (p.status == inflate_status::damaged) {
        src.failed = true;
    } else if (p.consumed == 0 && p.produced == 0) {
        if (src.file_end)
            src.failed = true;  // the file ends inside the member
        else
            refill(src);
    }
    // Bytes made before damage are still counted, even though `failed` is already set.
    return p.produced;
}

}  // namespace

decoded_input_t::~decoded_input_t() { close_decoded_input(*this); }

void open_decoded_input(decoded_input_t& src, int fd) {
    close_decoded_input(src);
    src.fd = fd;
    if (!src.in) src.in.reset(new unsigned char[decoded_input_t::INPUT_SIZE]);
    src.in_next = src.in_count = 0;
    src.file_end = false;
    // Must follow the close above, which leaves the mode at DONE.
    src.mode = decoded_input_t::LOOK;
    src.gzip_seen = false;
    src.failed = false;
}

size_t read_decoded(decoded_input_t& src, unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n && !src.failed && src.mode != decoded_input_t::DONE) {
        switch (src.mode) {
            case decoded_input_t::LOOK:
                look(src);
                break;
            case decoded_input_t::COPY:
                got += copy_plain(src, out + got, n - got);
                break;
            case decoded_input_t::GZIP:
                got += inflate_member(src, out + got, n - got);
                break;
            case decoded_input_t::DONE:
                break;
        }
    }
    return got;
}

void close_decoded_input(decoded_input_t& src) {
    end_inflater(src.inflater);
    src.fd = -1;
    // A later read returns 0 until the source is opened again; the input buffer stays allocated
    // for that.
    src.mode = decoded_input_t::DONE;
}
