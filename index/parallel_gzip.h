#pragma once
// A gzip file written from blocks deflated on several threads. The caller
// fills one block at a time; each block becomes a gzip member of its own,
// deflated without reference to the others and carrying its length in its
// header (common/parallel_inflate.h), so that every gzip reader reads the
// members as one content and a reader that knows the field inflates them on
// several threads. The bytes written depend only on the blocks handed over,
// never on the number of threads.
#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Content bytes per block: large enough that starting each member afresh
// costs little in size, small enough that a few blocks keep every thread busy.
constexpr size_t GZIP_BLOCK = size_t(1) << 19;
// Threads of a writer when the caller does not choose: the cores this process
// may run on, at most this many.
constexpr unsigned GZIP_MOST_THREADS = 8;

struct gzip_block_t {
    std::unique_ptr<uint8_t[]> input;  // GZIP_BLOCK bytes
    size_t input_len = 0;
    std::unique_ptr<uint8_t[]> output;  // the whole member
    size_t output_len = 0;
    bool done = false;  // compressed; under the writer's mutex while helpers run
    bool ok = false;
};

// A deflate state kept by one thread across the blocks it compresses.
struct gzip_deflater_t {
    z_stream stream{};
    bool ready = false;
    gzip_deflater_t() = default;
    gzip_deflater_t(const gzip_deflater_t&) = delete;
    gzip_deflater_t& operator=(const gzip_deflater_t&) = delete;
    ~gzip_deflater_t() {
        if (ready) deflateEnd(&stream);
    }
};

struct parallel_gzip_t {
    int fd = -1;
    // Threads that compress: with one, the calling thread compresses each block
    // as it is handed over; with more, that many helpers do while the calling
    // thread fills the next blocks and writes the finished ones in order.
    unsigned threads = 1;
    bool failed = false;   // a write or a deflate failed; later blocks are dropped
    // Ring of blocks: block number n lives in ring[n % ring.size()].
    std::vector<std::unique_ptr<gzip_block_t>> ring;
    uint64_t filling = 0;  // number of the block being filled
    uint64_t writing = 0;  // number of the next block to write out
    gzip_deflater_t own;  // the calling thread's, when it compresses alone

    std::mutex mutex;
    std::condition_variable work_ready;   // helpers wait here for queued blocks
    std::condition_variable block_ready;  // the caller waits here for a finished block
    std::deque<gzip_block_t*> queue;      // submitted, not yet started
    bool stopping = false;
    std::vector<std::thread> helpers;

    parallel_gzip_t() = default;
    parallel_gzip_t(const parallel_gzip_t&) = delete;
    parallel_gzip_t& operator=(const parallel_gzip_t&) = delete;
    // A writer abandoned without close_parallel_gzip stops its helpers and
    // closes the file unchecked.
    ~parallel_gzip_t();
};

// The cores this process may run on (its CPU affinity), at least 1.
unsigned available_cores();
// Creates or truncates `path` for members at zlib's default level; `threads`
// 0 means available_cores(), at most GZIP_MOST_THREADS. False when the file
// cannot be opened.
bool open_parallel_gzip(parallel_gzip_t& gz, const std::string& path, unsigned threads = 0);
// The block to fill, GZIP_BLOCK bytes of room.
uint8_t* gzip_block_space(parallel_gzip_t& gz);
// Hands over the first `len` bytes of the block being filled; the next block
// is then the one to fill.
void submit_gzip_block(parallel_gzip_t& gz, size_t len);
// Ends the file with the first `len` bytes of the block being filled (a file
// always holds at least one member), writes everything out and closes it;
// false when any write, deflate or the close failed.
bool close_parallel_gzip(parallel_gzip_t& gz, size_t len);
