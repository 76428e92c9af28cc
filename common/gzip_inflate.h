#pragma once
// Gzip reading with zlib's rules (those of gzread): input that does not start
// with the gzip magic is passed through as it stands; members that follow one
// another are read as one content; bytes after a member that do not start
// another are ignored; a cut member, a bad check sum or length, a damaged
// header or deflate data end the content with an error, after every byte
// decoded before it. The deflate data is decoded by ISA-L's igzip where the
// build has it, else by zlib; both give the same bytes and the same errors.
#include <cstddef>
#include <cstdint>
#include <memory>

struct z_stream_s;
struct inflate_state;

enum class inflate_backend : uint8_t { zlib, isal };

// ISA-L where this build has it, else zlib.
inflate_backend fastest_inflate_backend();
bool inflate_backend_available(inflate_backend backend);

enum class gzip_error : uint8_t {
    none,
    truncated,  // the input ended inside a member (zlib's "unexpected end of file")
    data,       // a damaged header, deflate data, check sum or length
    io,         // the file could not be read
};

// Decoder of raw deflate data, one member's at a time.
struct deflate_decoder_t {
    inflate_backend backend = inflate_backend::zlib;
    std::unique_ptr<z_stream_s> zlib;
    std::unique_ptr<inflate_state> isal;
    bool zlib_ready = false;
    uint32_t crc = 0;       // CRC-32 of the member's output so far (zlib)
    uint32_t out_len = 0;   // the member's output so far, modulo 2^32 (zlib)
    uint8_t trailer[8];     // zlib: the trailer as it arrives after the deflate data
    uint8_t trailer_have = 0;
    bool in_trailer = false;

    deflate_decoder_t();
    deflate_decoder_t(const deflate_decoder_t&) = delete;
    deflate_decoder_t& operator=(const deflate_decoder_t&) = delete;
    ~deflate_decoder_t();
};

enum class decode_step : uint8_t { more, member_end, bad };

// Makes the decoder ready for the deflate data of a new member; false when
// the backend cannot be set up (zlib out of memory).
bool start_member(deflate_decoder_t& d, inflate_backend backend);
// Decodes the member's deflate data and checks its trailer, from [in, in +
// in_len) into [out, out + out_len), advancing both. `more`: it wants more
// input or more room; `member_end`: the trailer matched, and the bytes after it
// are left in the input; `bad`: damaged data or a trailer that does not match.
decode_step decode_some(deflate_decoder_t& d, const uint8_t*& in, size_t& in_len, uint8_t*& out, size_t& out_len);

// Decodes one member's deflate data and trailer, all of it in `in`, into
// exactly `out_len` bytes; false unless it fills them, its trailer matches and
// no input is left.
bool inflate_whole_member(deflate_decoder_t& d, inflate_backend backend, const uint8_t* in, size_t in_len,
                          uint8_t* out, size_t out_len);

// A gzip file read in order from a descriptor.
struct gzip_stream_t {
    enum class mode : uint8_t { look, deflate, copy, done };

    int fd = -1;  // not owned
    inflate_backend backend = inflate_backend::zlib;
    deflate_decoder_t decoder;
    std::unique_ptr<uint8_t[]> input;
    size_t input_size = 0;
    size_t at = 0;  // next unread input byte
    size_t end = 0;
    bool input_eof = false;
    mode state = mode::look;
    bool in_gzip = false;  // a member has started: what follows the last is ignored
    uint64_t input_offset = 0;  // file offset of input[0]
    uint64_t member_start = 0;  // file offset of the member being decoded
    uint64_t member_out = 0;    // its bytes handed out
    uint64_t skip = 0;          // bytes of a member decoded again that were handed out already
    // ISA-L's output passes through here, its last bytes held back until the
    // decoding after them succeeds: on damaged data ISA-L may decode a few
    // bytes past the point where zlib stops, and those are never handed out.
    std::unique_ptr<uint8_t[]> held;
    size_t held_at = 0;     // next byte to hand out
    size_t held_valid = 0;  // bytes before this are checked
    size_t held_end = 0;
    inflate_backend member_backend = inflate_backend::zlib;
    gzip_error error = gzip_error::none;
};

// Reads `fd` from its current offset, `input_size` bytes of input at a time.
// With `after_member` the offset is taken to follow a member, so that bytes
// which start no member there end the content instead of being copied.
void open_gzip_stream(gzip_stream_t& s, int fd, inflate_backend backend, size_t input_size = size_t(1) << 17,
                      bool after_member = false);
// Up to `len` content bytes into `out`; fewer only at the end of the content
// or at an error (s.error).
size_t read_gzip_stream(gzip_stream_t& s, void* out, size_t len);
