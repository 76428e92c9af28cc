#pragma once
// The k-mer index file: gzip content holding, little-endian and without
// padding, the header, the packed genome, the sequence dictionary (by name),
// the index parameters and the groups of positions of each distinct code.
// It is written as sized members, which readers inflate on several threads;
// files of one gzip stream are read as well.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/packed_dna.h"
#include "common/parallel_inflate.h"
#include "index/parallel_gzip.h"
#include "index/window_scanners.h"

namespace global {
constexpr int32_t MAGIC_INT = 314;
constexpr int32_t HASH_VERSION = 6;
}  // namespace global

constexpr int32_t INDEX_PARAM_COUNT = 1;
constexpr int32_t INDEX_BUCKET_BITS = 26;
// Positions are 32-bit and 1-based.
constexpr int64_t MAX_GENOME_LENGTH = 4294967294LL;

// ---- Writing ----

// Gzip output filled block by block, the blocks compressed on several threads;
// a failed write sticks, so callers check once at close.
struct index_writer {
    parallel_gzip_t gz;
    uint8_t* block = nullptr;  // the block being filled, GZIP_BLOCK bytes
    size_t used = 0;
    bool open = false;
};

// Creates or truncates `path` for gzip writing at zlib's default level, with
// `threads` compressing (0: the cores available, at most GZIP_MOST_THREADS).
bool open_index_writer(index_writer& out, const std::string& path, unsigned threads = 0);
void put_bytes(index_writer& out, const void* data, size_t size);
void put_i32(index_writer& out, int32_t value);
void put_u32(index_writer& out, uint32_t value);
void put_i64(index_writer& out, int64_t value);
void put_u64(index_writer& out, uint64_t value);
// Flushes and closes; false when any write or the close failed.
bool close_index_writer(index_writer& out);

// Header, packed genome and the dictionary entries in name order.
void write_index_genome(index_writer& out, int32_t mode, int64_t genome_len, const bit_DNA_t& genome,
                        const std::map<std::string, int64_t>& seq_starts);
// Number of distinct codes of records sorted by code.
uint64_t count_groups(const std::vector<twoint3_hash>& sorted);
// The index parameters and one group per distinct code of the sorted records.
void write_index_records(index_writer& out, const std::vector<twoint3_hash>& sorted, uint64_t groups,
                         int32_t kmer_span, int32_t seed_gap, int32_t bucket_bits);

// ---- Reading ----

struct index_reader {
    parallel_inflate_t source;
    bool open = false;
    const uint8_t* piece = nullptr;  // the content being read, [at, end)
    size_t at = 0;
    size_t end = 0;
};

enum class index_open_status { ok, cannot_open, buffer_failure };
enum class index_check {
    ok,
    wrong_format,       // magic number
    wrong_version,      // format version
    wrong_param_count,  // parameter count
    truncated,          // the stream ended early or could not be read
    damaged,            // a value that no index file can hold
};

struct index_header_t {
    int32_t param_count = 0;
    int32_t index_mode = 0;
    int64_t genome_len = 0;
    uint64_t bit_count = 0;
    uint64_t byte_count = 0;
};

struct index_params_t {
    uint64_t record_count = 0;
    uint64_t group_count = 0;
    int32_t kmer_span = 0;
    int32_t seed_gap = 0;
    int32_t bucket_bits = 0;
};

// Walks the groups and checks their order, counts and positions.
struct index_group_cursor {
    uint64_t groups_left = 0;
    uint64_t records_left = 0;
    uint64_t last_code = 0;
    bool first = true;
    int64_t genome_len = 0;
    int32_t index_mode = 0;
    int32_t kmer_span = 0;
    int32_t seed_gap = 0;
};

// Opens `path` for gzip reading with a read buffer of `buffer_size` bytes and
// `threads` inflating its members; after a buffer failure the file is open
// and close_index_reader closes it. A file that is not gzip data is read as it
// stands.
index_open_status open_index_reader(index_reader& in, const std::string& path, unsigned buffer_size = 131072,
                                    unsigned threads = 1);
void close_index_reader(index_reader& in);
// True when the gzip content ended in an error (a cut or damaged file) rather than cleanly.
bool index_read_failed(const index_reader& in);

// Every reader below returns `truncated` when the stream ends early and
// `damaged` for a value that `index` never writes (the checks guard the
// reader's own allocations and the invariants a loader relies on).

// Magic, version and parameter count, checked in that order.
index_check read_index_preamble(index_reader& in, index_header_t& header);
// Index mode, genome length, bit and byte counts and the packed bytes; the
// genome's table pointer is left as it was.
index_check read_index_genome(index_reader& in, index_header_t& header, bit_DNA_t& genome);
// The dictionary entries in file (name) order.
index_check read_index_dictionary(index_reader& in, const index_header_t& header,
                                  std::vector<std::pair<std::string, int64_t>>& entries);
index_check read_index_params(index_reader& in, const index_header_t& header, index_params_t& params);
index_group_cursor start_index_groups(const index_header_t& header, const index_params_t& params);
// The next group: its code, its count and its positions, checked, as
// little-endian 32-bit words at `positions` (in the content being read when
// the group lies there whole, else in `spill`; valid until the next read);
// false in `more` after the last.
index_check next_index_group(index_reader& in, index_group_cursor& cursor, bool& more, uint64_t& code,
                             uint32_t& count, const uint8_t*& positions, std::vector<uint8_t>& spill);
// The same into `code` and `positions`.
index_check read_index_group(index_reader& in, index_group_cursor& cursor, bool& more, uint64_t& code,
                             std::vector<uint32_t>& positions);
// True when the stream holds nothing after the last group.
bool index_at_end(index_reader& in);

// Whether `code` can be a record of an index with this mode, span and gap.
inline bool code_fits_index(uint64_t code, int32_t mode, int32_t kmer_span, int32_t seed_gap) {
    auto below_bits = [](uint64_t c, int bits) { return bits >= 64 || c < (uint64_t(1) << bits); };
    if (mode < 2) return below_bits(code, 2 * kmer_span);
    const int k = kmer_span - seed_gap;
    const bool spaced = (code >> (2 * k)) == 1;
    if (mode == 3) return spaced || below_bits(code, 2 * k);
    return spaced;
}

// A group's code and count as the groups so far allow.
inline bool group_fits(const index_group_cursor& cursor, uint64_t code, uint32_t count) {
    return count != 0 && count <= cursor.records_left && (cursor.first || code > cursor.last_code) &&
           code_fits_index(code, cursor.index_mode, cursor.kmer_span, cursor.seed_gap);
}

inline void count_group(index_group_cursor& cursor, uint64_t code, uint32_t count) {
    cursor.first = false;
    cursor.last_code = code;
    cursor.records_left -= count;
    --cursor.groups_left;
}

// Positions [from, to) of a group (little-endian words at p): ascending after
// `last` and within the genome.
inline bool positions_fit(const uint8_t* p, size_t from, size_t to, uint32_t& last, int64_t genome_len) {
    for (size_t i = from; i < to; ++i) {
        const uint32_t pos = load_u32(p + 4 * i);
        if (pos <= last || pos > static_cast<uint64_t>(genome_len)) return false;
        last = pos;
    }
    return true;
}

// Every group in order, as next_index_group reads them, handed to
// sink(code, count, positions); the groups that lie whole in the content at
// hand (nearly all) are read in one tight loop. Stops at a failed check, or
// with `ok` when the sink returns false.
template <class Sink>
index_check for_each_index_group(index_reader& in, index_group_cursor& cursor, Sink&& sink) {
    std::vector<uint8_t> spill;
    for (;;) {
        const uint8_t* q = in.piece + in.at;
        const uint8_t* const end = in.piece + in.end;
        while (cursor.groups_left > 0 && end - q >= 12) {
            const uint64_t code = load_u64(q);
            const uint32_t count = load_u32(q + 8);
            uint32_t last = 0;
            // Anything out of the way is left to next_index_group, which also reports it.
            if (static_cast<size_t>(end - q - 12) / 4 < count || !group_fits(cursor, code, count) ||
                !positions_fit(q + 12, 0, count, last, cursor.genome_len))
                break;
            count_group(cursor, code, count);
            if (!sink(code, count, q + 12)) {
                in.at = static_cast<size_t>(q + 12 + 4 * size_t(count) - in.piece);
                return index_check::ok;
            }
            q += 12 + 4 * size_t(count);
        }
        in.at = static_cast<size_t>(q - in.piece);
        bool more = false;
        uint64_t code = 0;
        uint32_t count = 0;
        const uint8_t* positions = nullptr;
        const index_check check = next_index_group(in, cursor, more, code, count, positions, spill);
        if (check != index_check::ok || !more) return check;
        if (!sink(code, count, positions)) return index_check::ok;
    }
}
