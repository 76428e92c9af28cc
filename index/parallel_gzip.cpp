#include "index/parallel_gzip.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/parallel_inflate.h"

namespace {

// Room for a block that does not compress: deflate's bound for data stored as
// it is, with margin, after the member header.
constexpr size_t DEFLATE_ROOM = GZIP_BLOCK + (GZIP_BLOCK >> 3) + (GZIP_BLOCK >> 6) + 64;
constexpr size_t TRAILER = 8;
constexpr size_t OUTPUT_ROOM = SIZED_MEMBER_HEADER + DEFLATE_ROOM + TRAILER;

// Blocks in the ring: one being filled, one per helper compressing and one
// finished while an older one is still being compressed. Alone, the calling
// thread compresses and writes each block as it is handed over.
size_t ring_size(unsigned threads) { return threads == 1 ? 1 : threads + 2; }

void store_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t put = ::write(fd, p, std::min<size_t>(n, size_t(1) << 30));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// Raw deflate (no header of its own) at the default level, window and memory.
bool start_deflater(gzip_deflater_t& d) {
    if (d.ready) return deflateReset(&d.stream) == Z_OK;
    d.stream = z_stream{};
    d.ready = deflateInit2(&d.stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return d.ready;
}

// The block as one sized member: header, deflate data, CRC-32 and length.
void compress_block(gzip_block_t& b, gzip_deflater_t& d) {
    b.output_len = 0;
    b.ok = false;
    if (!start_deflater(d)) return;
    z_stream& s = d.stream;
    s.next_in = b.input.get();
    s.avail_in = static_cast<uInt>(b.input_len);
    s.next_out = b.output.get() + SIZED_MEMBER_HEADER;
    s.avail_out = static_cast<uInt>(DEFLATE_ROOM);
    // One call with room for the worst case takes all input; a block that did
    // not fit would be a cut member, so it fails the writer instead.
    if (deflate(&s, Z_FINISH) != Z_STREAM_END) return;
    const size_t deflated = DEFLATE_ROOM - s.avail_out;
    uint8_t* trailer = b.output.get() + SIZED_MEMBER_HEADER + deflated;
    store_le32(trailer, static_cast<uint32_t>(crc32(0, b.input.get(), static_cast<uInt>(b.input_len))));
    store_le32(trailer + 4, static_cast<uint32_t>(b.input_len));
    b.output_len = SIZED_MEMBER_HEADER + deflated + TRAILER;
    put_sized_member_header(b.output.get(), static_cast<uint32_t>(b.output_len));
    b.ok = true;
}

void helper_loop(parallel_gzip_t& gz) {
    gzip_deflater_t deflater;
    while (true) {
        gzip_block_t* b;
        {
            std::unique_lock<std::mutex> lock(gz.mutex);
            gz.work_ready.wait(lock, [&] { return gz.stopping || !gz.queue.empty(); });
            if (gz.queue.empty()) return;
            b = gz.queue.front();
            gz.queue.pop_front();
        }
        compress_block(*b, deflater);
        {
            std::lock_guard<std::mutex> lock(gz.mutex);
            b->done = true;
        }
        gz.block_ready.notify_one();
    }
}

void stop_helpers(parallel_gzip_t& gz) {
    {
        std::lock_guard<std::mutex> lock(gz.mutex);
        gz.stopping = true;
    }
    gz.work_ready.notify_all();
    for (std::thread& t : gz.helpers) t.join();
    gz.helpers.clear();
}

gzip_block_t& block_of(parallel_gzip_t& gz, uint64_t number) { return *gz.ring[number % gz.ring.size()]; }

// Waits for the oldest block handed over to be compressed and writes it out.
void write_oldest(parallel_gzip_t& gz) {
    gzip_block_t& b = block_of(gz, gz.writing);
    {
        std::unique_lock<std::mutex> lock(gz.mutex);
        gz.block_ready.wait(lock, [&] { return b.done; });
    }
    if (!b.ok) gz.failed = true;
    if (!gz.failed && !write_all(gz.fd, b.output.get(), b.output_len)) gz.failed = true;
    ++gz.writing;
}

// Writes out the finished blocks at the head of the ring without waiting.
void write_finished(parallel_gzip_t& gz) {
    while (gz.writing < gz.filling) {
        {
            std::lock_guard<std::mutex> lock(gz.mutex);
            if (!block_of(gz, gz.writing).done) return;
        }
        write_oldest(gz);
    }
}

// Makes block number `filling` ready to fill.
void prepare_block(parallel_gzip_t& gz) {
    while (gz.filling - gz.writing >= gz.ring.size()) write_oldest(gz);
    std::unique_ptr<gzip_block_t>& slot = gz.ring[gz.filling % gz.ring.size()];
    if (!slot) {
        // Installed only once whole, so that a failed allocation leaves no half block.
        std::unique_ptr<gzip_block_t> b(new gzip_block_t);
        b->input.reset(new uint8_t[GZIP_BLOCK]);
        b->output.reset(new uint8_t[OUTPUT_ROOM]);
        slot = std::move(b);
    }
    slot->input_len = 0;
    slot->done = false;
}

void start_helpers(parallel_gzip_t& gz) {
    // Where no thread can be started, fewer (or the calling thread alone) do the work.
    try {
        while (gz.threads > 1 && gz.helpers.size() < gz.threads) gz.helpers.emplace_back(helper_loop, std::ref(gz));
    } catch (const std::system_error&) {
        gz.threads = static_cast<unsigned>(std::max<size_t>(1, gz.helpers.size()));
    }
}

void put_block(parallel_gzip_t& gz, size_t len) {
    gzip_block_t& b = block_of(gz, gz.filling);
    b.input_len = std::min(len, GZIP_BLOCK);
    if (gz.failed) {
        // Nothing more reaches the file: the block is reused as it stands.
        b.input_len = 0;
        return;
    }
    // Helpers start with the first block handed over, so a stream of one block uses none.
    start_helpers(gz);
    if (gz.helpers.empty()) {
        compress_block(b, gz.own);
        b.done = true;
    } else {
        {
            std::lock_guard<std::mutex> lock(gz.mutex);
            gz.queue.push_back(&b);
        }
        gz.work_ready.notify_one();
    }
    ++gz.filling;
    write_finished(gz);
}

}  // namespace

parallel_gzip_t::~parallel_gzip_t() {
    stop_helpers(*this);
    if (fd >= 0) ::close(fd);
}

unsigned available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool open_parallel_gzip(parallel_gzip_t& gz, const std::string& path, unsigned threads) {
    gz.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (gz.fd < 0) return false;
    gz.threads = threads != 0 ? threads : std::min(available_cores(), GZIP_MOST_THREADS);
    gz.ring.clear();
    gz.ring.resize(ring_size(gz.threads));
    gz.helpers.reserve(gz.threads);
    gz.filling = gz.writing = 0;
    gz.failed = false;
    prepare_block(gz);
    return true;
}

uint8_t* gzip_block_space(parallel_gzip_t& gz) { return block_of(gz, gz.filling).input.get(); }

void submit_gzip_block(parallel_gzip_t& gz, size_t len) {
    put_block(gz, len);
    prepare_block(gz);
}

bool close_parallel_gzip(parallel_gzip_t& gz, size_t len) {
    if (gz.fd < 0) return false;
    // Without a block to fill (its allocation failed) the file cannot be ended.
    if (gz.ring[gz.filling % gz.ring.size()])
        put_block(gz, len);
    else
        gz.failed = true;
    while (gz.writing < gz.filling) write_oldest(gz);
    stop_helpers(gz);
    bool ok = !gz.failed;
    if (::close(gz.fd) != 0) ok = false;
    gz.fd = -1;
    return ok;
}
