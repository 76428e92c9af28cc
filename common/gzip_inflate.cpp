#include "common/gzip_inflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/little_endian.h"

#ifdef KELVORA_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
struct inflate_state {};
#endif

namespace {

// Both libraries count their buffers in 32 bits.
constexpr size_t MOST_PER_CALL = size_t(1) << 30;

// ISA-L's output buffer and the bytes at its end held back while unchecked.
constexpr size_t HELD_SIZE = size_t(1) << 18;
constexpr size_t HELD_BACK = 4096;
// Plain reads of this size skip the input buffer.
constexpr size_t DIRECT_READ = size_t(1) << 14;

constexpr uint8_t GZIP_ID1 = 0x1f;
constexpr uint8_t GZIP_ID2 = 0x8b;
constexpr uint8_t FLAG_HCRC = 2, FLAG_EXTRA = 4, FLAG_NAME = 8, FLAG_COMMENT = 16, FLAG_RESERVED = 0xe0;

}  // namespace

inflate_backend fastest_inflate_backend() {
#ifdef KELVORA_HAVE_ISAL
    return inflate_backend::isal;
#else
    return inflate_backend::zlib;
#endif
}

bool inflate_backend_available(inflate_backend backend) {
    return backend == inflate_backend::zlib || fastest_inflate_backend() == inflate_backend::isal;
}

deflate_decoder_t::deflate_decoder_t() = default;

deflate_decoder_t::~deflate_decoder_t() {
    if (zlib_ready) inflateEnd(zlib.get());
}

bool start_member(deflate_decoder_t& d, inflate_backend backend) {
    if (!inflate_backend_available(backend)) backend = inflate_backend::zlib;
    d.backend = backend;
    d.crc = 0;
    d.out_len = 0;
    d.trailer_have = 0;
    d.in_trailer = false;
#ifdef KELVORA_HAVE_ISAL
    if (backend == inflate_backend::isal) {
        if (!d.isal) {
            d.isal.reset(new inflate_state);
            isal_inflate_init(d.isal.get());
        } else {
            isal_inflate_reset(d.isal.get());
        }
        // The header is read here; ISA-L checks the CRC and length of the trailer.
        d.isal->crc_flag = ISAL_GZIP_NO_HDR_VER;
        return true;
    }
#endif
    if (!d.zlib) d.zlib.reset(new z_stream_s{});
    if (d.zlib_ready) return inflateReset(d.zlib.get()) == Z_OK;
    d.zlib_ready = inflateInit2(d.zlib.get(), -15) == Z_OK;
    return d.zlib_ready;
}

namespace {

// zlib leaves the trailer to its caller: it is gathered here, possibly across calls.
decode_step zlib_trailer(deflate_decoder_t& d, const uint8_t*& in, size_t& in_len) {
    while (in_len > 0 && d.trailer_have < 8) {
        d.trailer[d.trailer_have++] = *in++;
        --in_len;
    }
    if (d.trailer_have < 8) return decode_step::more;
    const bool match = load_u32(d.trailer) == d.crc && load_u32(d.trailer + 4) == d.out_len;
    return match ? decode_step::member_end : decode_step::bad;
}

}  // namespace

decode_step decode_some(deflate_decoder_t& d, const uint8_t*& in, size_t& in_len, uint8_t*& out, size_t& out_len) {
    if (d.in_trailer) return zlib_trailer(d, in, in_len);
    const uint32_t in_now = static_cast<uint32_t>(std::min(in_len, MOST_PER_CALL));
    const uint32_t out_now = static_cast<uint32_t>(std::min(out_len, MOST_PER_CALL));
    uint32_t in_left = 0, out_left = 0;
    decode_step step = decode_step::more;
#ifdef KELVORA_HAVE_ISAL
    if (d.backend == inflate_backend::isal) {
        inflate_state& s = *d.isal;
        s.next_in = const_cast<uint8_t*>(in);
        s.avail_in = in_now;
        s.next_out = out;
        s.avail_out = out_now;
        const int status = isal_inflate(&s);
        in_left = s.avail_in;
        out_left = s.avail_out;
        if (status < 0)
            step = decode_step::bad;
        else if (s.block_state == ISAL_BLOCK_FINISH)
            step = decode_step::member_end;
    } else
#endif
    {
        z_stream& s = *d.zlib;
        s.next_in = const_cast<Bytef*>(in);
        s.avail_in = in_now;
        s.next_out = out;
        s.avail_out = out_now;
        const int status = inflate(&s, Z_NO_FLUSH);
        in_left = s.avail_in;
        out_left = s.avail_out;
        d.crc = static_cast<uint32_t>(crc32(d.crc, out, out_now - out_left));
        d.out_len += out_now - out_left;
        if (status == Z_STREAM_END)
            d.in_trailer = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            step = decode_step::bad;
    }
    in += in_now - in_left;
    in_len -= in_now - in_left;
    out += out_now - out_left;
    out_len -= out_now - out_left;
    if (d.in_trailer) return zlib_trailer(d, in, in_len);
    return step;
}

bool inflate_whole_member(deflate_decoder_t& d, inflate_backend backend, const uint8_t* in, size_t in_len,
                          uint8_t* out, size_t out_len) {
    if (!start_member(d, backend)) return false;
    // A decoder may need a call without progress to see the end of its data.
    for (int stalls = 0; stalls < 2;) {
        const size_t in_before = in_len, out_before = out_len;
        const decode_step step = decode_some(d, in, in_len, out, out_len);
        if (step == decode_step::member_end) return in_len == 0 && out_len == 0;
        if (step == decode_step::bad) return false;
        stalls = in_len == in_before && out_len == out_before ? stalls + 1 : 0;
    }
    return false;
}

namespace {

using mode = gzip_stream_t::mode;

size_t available(const gzip_stream_t& s) { return s.end - s.at; }

// Reads more input after what is left; false at the end of the file or on a
// read error (s.error).
bool fill(gzip_stream_t& s) {
    if (s.input_eof) return false;
    if (s.at > 0) {
        std::memmove(s.input.get(), s.input.get() + s.at, available(s));
        s.input_offset += s.at;
        s.end -= s.at;
        s.at = 0;
    }
    for (;;) {
        ssize_t got = ::read(s.fd, s.input.get() + s.end, s.input_size - s.end);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            s.error = gzip_error::io;
            s.input_eof = true;
            return false;
        }
        if (got == 0) {
            s.input_eof = true;
            return false;
        }
        s.end += static_cast<size_t>(got);
        return true;
    }
}

// At least `n` (at most the input size) unread bytes; false when the file ends first.
bool want(gzip_stream_t& s, size_t n) {
    while (available(s) < n)
        if (!fill(s)) return false;
    return true;
}

// One header byte, added to the header's CRC; -1 at the end of the file.
int header_byte(gzip_stream_t& s, uint32_t& crc) {
    if (!want(s, 1)) return -1;
    const uint8_t b = s.input[s.at++];
    crc = static_cast<uint32_t>(crc32(crc, &b, 1));
    return b;
}

void fail(gzip_stream_t& s, gzip_error e) {
    // A read error found while looking for bytes outranks the end it caused.
    if (s.error == gzip_error::none) s.error = e;
    s.state = mode::done;
}

// The member header after its two magic bytes (already consumed).
void read_header(gzip_stream_t& s) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    const uint8_t magic[2] = {GZIP_ID1, GZIP_ID2};
    crc = static_cast<uint32_t>(crc32(crc, magic, 2));
    int fixed[8];
    for (int& b : fixed)
        if ((b = header_byte(s, crc)) < 0) return fail(s, gzip_error::truncated);
    const int method = fixed[0], flags = fixed[1];
    if (method != 8 || (flags & FLAG_RESERVED) != 0) return fail(s, gzip_error::data);
    if (flags & FLAG_EXTRA) {
        int lo = header_byte(s, crc), hi = lo < 0 ? -1 : header_byte(s, crc);
        if (hi < 0) return fail(s, gzip_error::truncated);
        for (int n = lo | hi << 8; n > 0; --n)
            if (header_byte(s, crc) < 0) return fail(s, gzip_error::truncated);
    }
    for (int text : {FLAG_NAME, FLAG_COMMENT}) {
        if (!(flags & text)) continue;
        int b;
        while ((b = header_byte(s, crc)) > 0) {
        }
        if (b < 0) return fail(s, gzip_error::truncated);
    }
    if (flags & FLAG_HCRC) {
        const uint32_t expect = crc & 0xffff;
        uint32_t ignored = 0;
        int lo = header_byte(s, ignored), hi = lo < 0 ? -1 : header_byte(s, ignored);
        if (hi < 0) return fail(s, gzip_error::truncated);
        if (static_cast<uint32_t>(lo | hi << 8) != expect) return fail(s, gzip_error::data);
    }
    if (!start_member(s.decoder, s.member_backend)) return fail(s, gzip_error::data);
    s.member_out = 0;
    s.in_gzip = true;
    s.state = mode::deflate;
}

// What comes next at a member boundary (or the start): a member, plain data or the end.
void look(gzip_stream_t& s) {
    want(s, 2);
    if (available(s) == 0) {
        s.state = mode::done;
        return;
    }
    if (available(s) >= 2 && s.input[s.at] == GZIP_ID1 && s.input[s.at + 1] == GZIP_ID2) {
        s.member_start = s.input_offset + s.at;
        s.at += 2;
        read_header(s);
        return;
    }
    // Bytes after a member that start no other are not content.
    s.state = s.in_gzip ? mode::done : mode::copy;
}

// ISA-L stops a few bytes short of zlib in a cut or damaged member, and a
// read file keeps the records decoded before the damage: the member is decoded
// again by zlib from its start, past the bytes handed out already, so that the
// content and the error are zlib's. False where the file cannot seek.
bool decode_again_with_zlib(gzip_stream_t& s) {
    if (s.member_backend == inflate_backend::zlib || s.error == gzip_error::io) return false;
    if (::lseek(s.fd, static_cast<off_t>(s.member_start), SEEK_SET) < 0) return false;
    s.input_offset = s.member_start;
    s.at = s.end = 0;
    s.input_eof = false;
    s.error = gzip_error::none;
    s.held_end = s.held_valid;
    s.skip = s.member_out;
    s.member_backend = inflate_backend::zlib;
    s.state = mode::look;
    return true;
}

void decode_failed(gzip_stream_t& s, gzip_error e) {
    fail(s, e);
    decode_again_with_zlib(s);
}

// ISA-L decodes into the held buffer; all but its last HELD_BACK bytes of the
// member become checked (and counted as the member's output).
void decode_held(gzip_stream_t& s) {
    if (!s.held) s.held.reset(new uint8_t[HELD_SIZE]);
    std::memmove(s.held.get(), s.held.get() + s.held_valid, s.held_end - s.held_valid);
    s.held_end -= s.held_valid;
    s.held_at = s.held_valid = 0;
    const bool at_end = available(s) == 0 && !fill(s);
    const uint8_t* in = s.input.get() + s.at;
    size_t in_len = available(s);
    const size_t in_before = in_len;
    uint8_t* out = s.held.get() + s.held_end;
    size_t out_len = HELD_SIZE - s.held_end;
    const size_t out_before = out_len;
    const decode_step step = decode_some(s.decoder, in, in_len, out, out_len);
    s.at += in_before - in_len;
    const size_t made = out_before - out_len;
    s.held_end += made;
    if (step == decode_step::bad) return decode_failed(s, gzip_error::data);
    if (step == decode_step::member_end) {
        s.held_valid = s.held_end;
        s.member_out += s.held_valid;
        s.state = mode::look;
        return;
    }
    if (s.held_end > HELD_BACK) s.held_valid = s.held_end - HELD_BACK;
    s.member_out += s.held_valid;
    if (made > 0) return;
    if (at_end) return decode_failed(s, gzip_error::truncated);
    if (in_len == in_before) decode_failed(s, gzip_error::data);
}

// Decodes into [dst, dst + room), advancing both.
void decode(gzip_stream_t& s, uint8_t*& dst, size_t& room) {
    if (s.member_backend == inflate_backend::isal) return decode_held(s);
    // At the end of the file the decoder may still hold output for which room was short.
    const bool at_end = available(s) == 0 && !fill(s);
    const uint8_t* in = s.input.get() + s.at;
    size_t in_len = available(s);
    const size_t in_before = in_len;
    uint8_t scratch[4096];
    uint8_t* out = s.skip > 0 ? scratch : dst;
    size_t out_len = s.skip > 0 ? std::min<uint64_t>(s.skip, sizeof scratch) : room;
    const size_t out_before = out_len;
    const decode_step step = decode_some(s.decoder, in, in_len, out, out_len);
    s.at += in_before - in_len;
    const size_t made = out_before - out_len;
    if (s.skip > 0) {
        s.skip -= made;
    } else {
        dst += made;
        room -= made;
        s.member_out += made;
    }
    if (step == decode_step::bad) return decode_failed(s, gzip_error::data);
    if (step == decode_step::member_end) {
        s.state = mode::look;
        s.member_backend = s.backend;
        return;
    }
    if (made > 0) return;
    if (at_end) return decode_failed(s, gzip_error::truncated);
    // Neither input taken nor output made although both were there.
    if (in_len == in_before) decode_failed(s, gzip_error::data);
}

// Plain input handed out as it stands.
void copy(gzip_stream_t& s, uint8_t*& dst, size_t& room) {
    if (available(s) == 0) {
        // Block-sized reads go straight to the caller, without a copy.
        if (room >= DIRECT_READ) {
            ssize_t got = ::read(s.fd, dst, std::min(room, MOST_PER_CALL));
            if (got < 0 && errno == EINTR) return;
            if (got < 0) return fail(s, gzip_error::io);
            if (got == 0) {
                s.state = mode::done;
                return;
            }
            s.input_offset += s.end + static_cast<size_t>(got);
            s.at = s.end = 0;
            dst += got;
            room -= static_cast<size_t>(got);
            return;
        }
        if (!fill(s)) {
            s.state = mode::done;
            return;
        }
    }
    const size_t take = std::min(room, available(s));
    std::memcpy(dst, s.input.get() + s.at, take);
    s.at += take;
    dst += take;
    room -= take;
}

}  // namespace

void open_gzip_stream(gzip_stream_t& s, int fd, inflate_backend backend, size_t input_size, bool after_member) {
    s.fd = fd;
    s.backend = inflate_backend_available(backend) ? backend : inflate_backend::zlib;
    s.member_backend = s.backend;
    // Room for a whole trailer, whatever the caller asks.
    input_size = std::max<size_t>(input_size, 64);
    if (!s.input || s.input_size != input_size) s.input.reset(new uint8_t[input_size]);
    s.input_size = input_size;
    s.at = s.end = 0;
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    s.input_offset = here < 0 ? 0 : static_cast<uint64_t>(here);
    // Damage met by ISA-L is decoded again by zlib from the member's start; a pipe cannot go back, so zlib reads it.
    if (here < 0) s.backend = s.member_backend = inflate_backend::zlib;
    s.input_eof = false;
    s.state = mode::look;
    s.in_gzip = after_member;
    s.member_start = s.member_out = s.skip = 0;
    s.held_at = s.held_valid = s.held_end = 0;
    s.error = gzip_error::none;
}

size_t read_gzip_stream(gzip_stream_t& s, void* out, size_t len) {
    uint8_t* dst = static_cast<uint8_t*>(out);
    size_t room = len;
    while (room > 0) {
        if (s.held_at < s.held_valid) {
            const size_t take = std::min(room, s.held_valid - s.held_at);
            std::memcpy(dst, s.held.get() + s.held_at, take);
            s.held_at += take;
            dst += take;
            room -= take;
            continue;
        }
        if (s.state == mode::done) break;
        switch (s.state) {
        case mode::look:
            look(s);
            break;
        case mode::deflate:
            decode(s, dst, room);
            break;
        case mode::copy:
            copy(s, dst, room);
            break;
        case mode::done:
            break;
        }
    }
    return len - room;
}
