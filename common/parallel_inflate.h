#pragma once
// A gzip file read in order, its members inflated on several threads when it
// is a series of sized members: members whose header's extra field holds the
// subfield 'K','V' with the member's whole length, so that the next member is
// found without decoding this one (as BGZF does). Anything else (one plain
// gzip stream, members without the field, a cut or damaged member, bytes after
// the last member, plain data) is read from there on by one gzip stream, so
// the content and its errors are those of read_gzip_stream on the whole file.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/gzip_inflate.h"

// The header of a sized member: magic, deflate, extra field, no time stamp,
// no extra flags, Unix, the extra field's length 8, then 'K', 'V', 4 and the
// member's length (little-endian, header and trailer included).
constexpr size_t SIZED_MEMBER_HEADER = 20;
void put_sized_member_header(uint8_t* header, uint32_t member_len);
// The member length of a sized member header; 0 when `header` is not one.
uint32_t sized_member_length(const uint8_t* header);
// Largest content of a member inflated apart; larger members end the parallel reading.
constexpr uint32_t MOST_MEMBER_CONTENT = uint32_t(1) << 26;

struct inflate_slot_t {
    enum class state : uint8_t { free, working, ready, serial };
    state now = state::free;
    uint64_t offset = 0;  // of the member in the file
    uint32_t length = 0;
    std::vector<uint8_t> input;
    std::vector<uint8_t> content;
};

struct parallel_inflate_t {
    int fd = -1;  // owned
    inflate_backend backend = inflate_backend::zlib;
    uint64_t file_size = 0;

    // Members: slot of member number n is ring[n % ring.size()].
    std::vector<inflate_slot_t> ring;
    uint64_t next_claim = 0;    // number of the next member a thread takes
    uint64_t claim_offset = 0;  // its offset in the file
    uint64_t next_take = 0;     // number of the member the reader hands out next
    bool claims_over = false;   // a member that cannot be inflated apart was met
    bool stopping = false;
    bool holding = false;       // the reader is handing out the content of slot next_take
    std::mutex mutex;
    std::condition_variable slot_free;    // threads wait here for room in the ring
    std::condition_variable slot_ready;   // the reader waits here for the next member
    std::vector<std::thread> threads;

    // From the first member that is not inflated apart on: one stream.
    bool serial = false;
    gzip_stream_t stream;
    std::vector<uint8_t> piece;
    gzip_error error = gzip_error::none;

    parallel_inflate_t() = default;
    parallel_inflate_t(const parallel_inflate_t&) = delete;
    parallel_inflate_t& operator=(const parallel_inflate_t&) = delete;
    ~parallel_inflate_t();
};

// Opens `path`; `threads` inflate members (1: the file is read as one stream,
// on the calling thread); `input_size` is the read size of the stream. False
// when the file cannot be opened.
bool open_parallel_inflate(parallel_inflate_t& r, const std::string& path, unsigned threads,
                           size_t input_size = size_t(1) << 17,
                           inflate_backend backend = fastest_inflate_backend());
// The next piece of content, valid until the next call; false at the end of
// the content or at an error (r.error).
bool next_inflated_piece(parallel_inflate_t& r, const uint8_t*& data, size_t& len);
// Stops the threads and closes the file.
void close_parallel_inflate(parallel_inflate_t& r);
