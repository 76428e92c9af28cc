/*
 * Inflates the members of a regular file on several threads and hands their contents to one reader
 * in file order. A thread claims the next member under the mutex, reading just its header to learn
 * where the following one starts, then inflates it into a ring slot without the lock. The reader
 * takes slots by member number. The first member that cannot be handled this way stops the
 * threads, and one gzip stream continues from its offset.
 */
#include "common/parallel_inflate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/little_endian.h"

namespace {

constexpr uint8_t HEADER_START[16] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 3, 8, 0, 'K', 'V', 4, 0};
// Header, the shortest deflate data and the trailer.
constexpr uint32_t SHORTEST_MEMBER = SIZED_MEMBER_HEADER + 2 + 8;

// pread leaves the descriptor's own offset alone, so the threads can share one descriptor.
// Reaching the end of the file before n bytes counts as failure.
bool read_at(int fd, uint8_t* p, size_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

inflate_slot_t& slot_of(parallel_inflate_t& r, uint64_t number) { return r.ring[number % r.ring.size()]; }

// Takes the next member for this thread; false when there is none to take.
// A member that is not a whole sized member ends the taking: from there the
// reader reads one stream.
bool claim(parallel_inflate_t& r, inflate_slot_t*& slot) {
    std::unique_lock<std::mutex> lock(r.mutex);
    // Claims stay less than one ring length ahead of the reader, or a slot still in use would be
    // overwritten: with 8 slots and next_take 3, member 10 may be claimed while 11 waits.
    r.slot_free.wait(lock, [&] {
        return r.stopping || r.claims_over || r.next_claim < r.next_take + r.ring.size();
    });
    if (r.stopping || r.claims_over) return false;
    inflate_slot_t& s = slot_of(r, r.next_claim);
    s.offset = r.claim_offset;
    uint8_t header[SIZED_MEMBER_HEADER];
    uint32_t len = 0;
    // The header is read under the lock because the next thread's offset is known only once this
    // length is. At the end of the file len stays 0.
    if (r.claim_offset + SIZED_MEMBER_HEADER <= r.file_size && read_at(r.fd, header, sizeof header, r.claim_offset))
        len = sized_member_length(header);
    ++r.next_claim;
    if (len < SHORTEST_MEMBER || r.claim_offset + len > r.file_size) {
        // The slot keeps its offset, so the reader first hands out the earlier members and then
        // starts the stream exactly here.
        s.now = inflate_slot_t::state::serial;
        r.claims_over = true;
        lock.unlock();
        r.slot_ready.notify_all();
        r.slot_free.notify_all();
        return false;
    }
    s.now = inflate_slot_t::state::working;
    s.length = len;
    r.claim_offset += len;
    slot = &s;
    return true;
}

bool inflate_slot(parallel_inflate_t& r, inflate_slot_t& s, deflate_decoder_t& decoder) {
    s.input.resize(s.length);
    if (!read_at(r.fd, s.input.data(), s.length, s.offset)) return false;
    // The trailer's last four bytes give the content length modulo 2^32. It is held to the limit
    // before memory is allocated, and inflate_whole_member then demands exactly that many bytes.
    const uint32_t content = load_u32(s.input.data() + s.length - 4);
    if (content > MOST_MEMBER_CONTENT) return false;
    s.content.resize(content);
    return inflate_whole_member(decoder, r.backend, s.input.data() + SIZED_MEMBER_HEADER,
                                s.length - SIZED_MEMBER_HEADER, s.content.data(), content);
}

void inflate_loop(parallel_inflate_t& r) {
    deflate_decoder_t decoder;
    inflate_slot_t* slot = nullptr;
    while (claim(r, slot)) {
        bool ok = false;
        try {
            ok = inflate_slot(r, *slot, decoder);
        } catch (const std::bad_alloc&) {
        }
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            // A member that fails is read again by the stream, which finds its error as zlib would.
            slot->now = ok ? inflate_slot_t::state::ready : inflate_slot_t::state::serial;
            // Later members already claimed still finish, but the reader switches to the stream at
            // this one and never takes them.
            if (!ok) r.claims_over = true;
        }
        r.slot_ready.notify_all();
        if (!ok) r.slot_free.notify_all();
    }
}

void stop_threads(parallel_inflate_t& r) {
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.stopping = true;
    }
    // The lock is released before joining, since a thread needs it to see stopping or to publish
    // its slot.
    r.slot_free.notify_all();
    for (std::thread& t : r.threads) t.join();
    r.threads.clear();
}

// From `offset` on, one stream.
void go_serial(parallel_inflate_t& r, uint64_t offset) {
    // Threads write into ring slots, so they are joined before the ring is cleared.
    stop_threads(r);
    r.ring.clear();
    r.serial = true;
    if (::lseek(r.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        r.error = gzip_error::io;
        return;
    }
    open_gzip_stream(r.stream, r.fd, r.backend, r.piece.size(), offset > 0);
}

}  // namespace

void put_sized_member_header(uint8_t* header, uint32_t member_len) {
    std::copy(HEADER_START, HEADER_START + sizeof HEADER_START, header);
    for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<uint8_t>(member_len >> (8 * i));
}

uint32_t sized_member_length(const uint8_t* header) {
    if (!std::equal(HEADER_START, HEADER_START + sizeof HEADER_START, header)) return 0;
    return load_u32(header + 16);
}

parallel_inflate_t::~parallel_inflate_t() { close_parallel_inflate(*this); }

bool open_parallel_inflate(parallel_inflate_t& r, const std::string& path, unsigned threads, size_t input_size,
                           inflate_backend backend) {
    close_parallel_inflate(r);
    r.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.fd < 0) return false;
    r.backend = inflate_backend_available(backend) ? backend : inflate_backend::zlib;
    r.piece.assign(std::max<size_t>(input_size, 64), 0);
    r.error = gzip_error::none;
    r.next_claim = r.next_take = r.claim_offset = 0;
    r.claims_over = r.stopping = r.holding = false;
    struct stat st;
    // Members are found by their offsets: only in a file that holds still.
    const bool regular = fstat(r.fd, &st) == 0 && S_ISREG(st.st_mode);
    r.file_size = regular ? static_cast<uint64_t>(st.st_size) : 0;
    if (threads <= 1 || !regular) {
        r.serial = true;
        open_gzip_stream(r.stream, r.fd, r.backend, r.piece.size());
        return true;
    }
    r.serial = false;
    // Two members per thread in flight: one being inflated, one waiting to be taken.
    r.ring.assign(2 * static_cast<size_t>(threads), inflate_slot_t{});
    // The ring has its final size before a thread starts, as threads keep pointers into it. If
    // only some threads start, those do all the claiming.
    try {
        for (unsigned t = 0; t < threads; ++t) r.threads.emplace_back(inflate_loop, std::ref(r));
    } catch (const std::system_error&) {
        // Where no thread can be started the stream reads the whole file.
        if (r.threads.empty()) go_serial(r, 0);
    }
    return true;
}

bool next_inflated_piece(parallel_inflate_t& r, const uint8_t*& data, size_t& len) {
    while (!r.serial) {
        std::unique_lock<std::mutex> lock(r.mutex);
        // The slot handed out last time is released only now, which keeps the caller's pointer
        // valid between calls.
        if (r.holding) {
            slot_of(r, r.next_take).now = inflate_slot_t::state::free;
            ++r.next_take;
            r.holding = false;
            r.slot_free.notify_all();
        }
        inflate_slot_t& s = slot_of(r, r.next_take);
        r.slot_ready.wait(lock, [&] {
            return s.now == inflate_slot_t::state::ready || s.now == inflate_slot_t::state::serial;
        });
        if (s.now == inflate_slot_t::state::serial) {
            const uint64_t offset = s.offset;
            lock.unlock();
            go_serial(r, offset);
            break;
        }
        r.holding = true;
        // An empty member yields no piece; holding is already set, so the next pass frees its slot
        // and moves on.
        if (s.content.empty()) continue;
        data = s.content.data();
        len = s.content.size();
        return true;
    }
    if (r.error != gzip_error::none) return false;
    len = read_gzip_stream(r.stream, r.piece.data(), r.piece.size());
    data = r.piece.data();
    // Bytes decoded before an error are still handed out; the following call then returns false at
    // the check above.
    r.error = r.stream.error;
    return len > 0;
}

void close_parallel_inflate(parallel_inflate_t& r) {
    // Threads read from fd, so they end before it is closed.
    stop_threads(r);
    r.ring.clear();
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    r.serial = false;
    r.holding = false;
}
