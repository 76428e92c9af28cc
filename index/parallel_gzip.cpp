#include "index/parallel_gzip.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Room for a block that does not compress: deflate's bound for data stored as
// it is, with margin for the sync flush's empty block.
constexpr size_t OUTPUT_ROOM = GZIP_BLOCK + (GZIP_BLOCK >> 3) + (GZIP_BLOCK >> 6) + 64;

// Blocks in the ring: one being filled, one per helper compressing and one
// finished while an older one is still being compressed. Alone, the calling
// thread needs only the block it fills and the one before, for its dictionary.
size_t ring_size(unsigned threads) { return threads == 1 ? 2 : threads + 2; }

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

void compress_block(gzip_block_t& b, gzip_deflater_t& d) {
    b.crc = static_cast<uint32_t>(crc32(0, b.input.get(), static_cast<uInt>(b.input_len)));
    b.output_len = 0;
    b.ok = false;
    if (!start_deflater(d)) return;
    z_stream& s = d.stream;
    if (b.dictionary_len > 0 &&
        deflateSetDictionary(&s, b.dictionary.get(), static_cast<uInt>(b.dictionary_len)) != Z_OK)
        return;
    s.next_in = b.input.get();
    s.avail_in = static_cast<uInt>(b.input_len);
    s.next_out = b.output.get();
    s.avail_out = static_cast<uInt>(OUTPUT_ROOM);
    int status = deflate(&s, b.last ? Z_FINISH : Z_SYNC_FLUSH);
    // One call with room for the worst case takes all input; a block that did
    // not fit would be a cut stream, so it fails the writer instead.
    bool complete = b.last ? status == Z_STREAM_END : status == Z_OK && s.avail_in == 0 && s.avail_out > 0;
    if (!complete) return;
    b.output_len = OUTPUT_ROOM - s.avail_out;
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
    gz.crc = static_cast<uint32_t>(crc32_combine(gz.crc, b.crc, static_cast<z_off_t>(b.input_len)));
    gz.total += b.input_len;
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

// Makes block number `filling` ready to fill, its dictionary the end of the block before.
void prepare_block(parallel_gzip_t& gz) {
    while (gz.filling - gz.writing >= gz.ring.size()) write_oldest(gz);
    std::unique_ptr<gzip_block_t>& slot = gz.ring[gz.filling % gz.ring.size()];
    if (!slot) {
        // Installed only once whole, so that a failed allocation leaves no half block.
        std::unique_ptr<gzip_block_t> b(new gzip_block_t);
        b->input.reset(new uint8_t[GZIP_BLOCK]);
        b->dictionary.reset(new uint8_t[GZIP_DICTIONARY]);
        b->output.reset(new uint8_t[OUTPUT_ROOM]);
        slot = std::move(b);
    }
    slot->dictionary_len = 0;
    if (gz.filling > 0) {
        const gzip_block_t& before = block_of(gz, gz.filling - 1);
        slot->dictionary_len = std::min(before.input_len, GZIP_DICTIONARY);
        std::memcpy(slot->dictionary.get(), before.input.get() + before.input_len - slot->dictionary_len,
                    slot->dictionary_len);
    }
    slot->input_len = 0;
    slot->last = false;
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

void put_block(parallel_gzip_t& gz, size_t len, bool last) {
    gzip_block_t& b = block_of(gz, gz.filling);
    b.input_len = std::min(len, GZIP_BLOCK);
    b.last = last;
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
    gz.crc = 0;
    gz.total = 0;
    gz.failed = false;
    // Magic, deflate, no flags, no time stamp, no extra flags, Unix.
    const uint8_t header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    if (!write_all(gz.fd, header, sizeof header)) gz.failed = true;
    prepare_block(gz);
    return true;
}

uint8_t* gzip_block_space(parallel_gzip_t& gz) { return block_of(gz, gz.filling).input.get(); }

void submit_gzip_block(parallel_gzip_t& gz, size_t len) {
    put_block(gz, len, false);
    prepare_block(gz);
}

bool close_parallel_gzip(parallel_gzip_t& gz, size_t len) {
    if (gz.fd < 0) return false;
    // Without a block to fill (its allocation failed) the stream cannot be ended.
    if (gz.ring[gz.filling % gz.ring.size()])
        put_block(gz, len, true);
    else
        gz.failed = true;
    while (gz.writing < gz.filling) write_oldest(gz);
    stop_helpers(gz);
    uint8_t trailer[8];
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<uint8_t>(gz.crc >> (8 * i));
        trailer[4 + i] = static_cast<uint8_t>(gz.total >> (8 * i));
    }
    bool ok = !gz.failed && write_all(gz.fd, trailer, sizeof trailer);
    if (::close(gz.fd) != 0) ok = false;
    gz.fd = -1;
    return ok;
}
