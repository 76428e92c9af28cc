/*
 * Writes the k-mer index as a flat run of little-endian fields and reads it back, checking each
 * value before relying on it. Writing fills gzip blocks in place and passes them on for
 * compression; the caller opens the writer, puts the genome part, then the records, and learns at
 * close whether all of it worked. Reading must follow the same order: preamble, genome,
 * dictionary, parameters, then groups, since each step consumes the bytes before the next and
 * later checks use the header filled earlier. A cursor carries the remaining counts and the last
 * code from group to group.
 */
#include "index/index_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Hands the filled part of the block over and starts the next.
void flush_writer(index_writer& out) {
    if (out.used == 0) return;
    const size_t used = out.used;
    // Cleared first: when the next block cannot be had, the close finds none.
    out.used = 0;
    out.block = nullptr;
    // This can wait for the oldest block to be compressed and written when the ring is full. The
    // old block belongs to the compressor from here on.
    submit_gzip_block(out.gz, used);
    // After a failed write this is the same block again, so callers go on filling it and the
    // failure shows at close.
    out.block = gzip_block_space(out.gz);
}

// Room for `n` bytes (n <= GZIP_BLOCK) in the block being filled.
inline uint8_t* space_for(index_writer& out, size_t n) {
    // A field is not split: with 2 bytes left and n = 4, the block goes out 2 bytes short and the
    // field starts the next one. The inflated content has no gap, because the block is submitted
    // with its used length.
    if (out.used + n > GZIP_BLOCK) flush_writer(out);
    uint8_t* p = out.block + out.used;
    out.used += n;
    return p;
}

// Shifts make the byte order independent of the host: 314 (0x13A) is stored as 3A 01 00 00.
inline void store_u32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void store_u64(uint8_t* p, uint64_t v) {
    store_u32(p, static_cast<uint32_t>(v));
    store_u32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace

bool open_index_writer(index_writer& out, const std::string& path, unsigned threads) {
    out.open = open_parallel_gzip(out.gz, path, threads);
    out.block = out.open ? gzip_block_space(out.gz) : nullptr;
    out.used = 0;
    return out.open;
}

// Unlike the integer writers, this splits data across blocks, so `size` may exceed GZIP_BLOCK. A
// block filled to the brim is handed over only when more bytes come or at close.
void put_bytes(index_writer& out, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (out.used == GZIP_BLOCK) flush_writer(out);
        size_t take = std::min(size, GZIP_BLOCK - out.used);
        std::memcpy(out.block + out.used, p, take);
        out.used += take;
        p += take;
        size -= take;
    }
}

void put_u32(index_writer& out, uint32_t value) { store_u32(space_for(out, 4), value); }
void put_i32(index_writer& out, int32_t value) { put_u32(out, static_cast<uint32_t>(value)); }
void put_u64(index_writer& out, uint64_t value) { store_u64(space_for(out, 8), value); }
void put_i64(index_writer& out, int64_t value) { put_u64(out, static_cast<uint64_t>(value)); }

bool close_index_writer(index_writer& out) {
    // A writer that did not open, or was closed before, reports false.
    if (!out.open) return false;
    out.open = false;
    out.block = nullptr;
    // The last, usually partly filled, block is submitted by the close itself, so no flush comes
    // first.
    return close_parallel_gzip(out.gz, out.used);
}

// The field order here is the file format and has to match read_index_preamble and
// read_index_genome. The reader also requires genome.bits to be twice genome_len and the byte
// count to be genome_len / 4 rounded up.
void write_index_genome(index_writer& out, int32_t mode, int64_t genome_len, const bit_DNA_t& genome,
                        const std::map<std::string, int64_t>& seq_starts) {
    put_i32(out, global::MAGIC_INT);
    put_i32(out, global::HASH_VERSION);
    put_i32(out, INDEX_PARAM_COUNT);
    put_i32(out, mode);
    put_i64(out, genome_len);
    put_u64(out, genome.bits);
    put_u64(out, genome.bytes.size());
    put_bytes(out, genome.bytes.data(), genome.bytes.size());
    put_u64(out, seq_starts.size());
    for (const auto& entry : seq_starts) {
        put_u64(out, entry.first.size());
        put_bytes(out, entry.first.data(), entry.first.size());
        put_i64(out, entry.second);
    }
}

// Equal codes must be adjacent: codes 5, 5, 9 give 2 groups. The number is needed up front because
// it is written before the groups.
uint64_t count_groups(const std::vector<twoint3_hash>& sorted) {
    uint64_t groups = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i].code != sorted[i - 1].code) ++groups;
    return groups;
}

// `groups` must be count_groups of the same vector, since the reader takes exactly that many
// groups. Positions within one code must be strictly ascending, or the reader rejects the group.
void write_index_records(index_writer& out, const std::vector<twoint3_hash>& sorted, uint64_t groups,
                         int32_t kmer_span, int32_t seed_gap, int32_t bucket_bits) {
    put_u64(out, sorted.size());
    put_u64(out, groups);
    put_i32(out, kmer_span);
    put_i32(out, seed_gap);
    put_i32(out, bucket_bits);
    const size_t n = sorted.size();
    size_t i = 0;
    while (i < n) {
        const uint64_t code = sorted[i].code;
        size_t j = i + 1;
        while (j < n && sorted[j].code == code) ++j;
        // Code (8 bytes) and count (4 bytes) are reserved together, so they share a block. Codes
        // 5, 5, 9 produce the headers (5, 2) and (9, 1), each followed by its positions.
        uint8_t* p = space_for(out, 12);
        store_u64(p, code);
        store_u32(p + 8, static_cast<uint32_t>(j - i));
        // Positions in slices that fit a block.
        while (i < j) {
            size_t slice = std::min<size_t>(j - i, GZIP_BLOCK / 4);
            // The positions of a group of up to GZIP_BLOCK / 4 records stay together in one block,
            // which helps readers use them without copying.
            p = space_for(out, 4 * slice);
            for (size_t s = 0; s < slice; ++s) store_u32(p + 4 * s, sorted[i + s].pos);
            i += slice;
        }
    }
}

// ---- Reading ----

namespace {

// Replaces the current piece, so it may be called only once that is used up; pointers into the old
// piece end here. On failure the range stays empty.
bool refill(index_reader& in) {
    if (!in.open) return false;
    size_t len = 0;
    if (!next_inflated_piece(in.source, in.piece, len)) return false;
    in.at = 0;
    in.end = len;
    return true;
}

// Joins values that straddle two pieces. On false, part of `data` may be filled and those bytes
// are consumed, so a failed read can't be retried.
bool get_bytes(index_reader& in, void* data, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        if (in.at == in.end && !refill(in)) return false;
        size_t take = std::min(size, in.end - in.at);
        std::memcpy(p, in.piece + in.at, take);
        in.at += take;
        p += take;
        size -= take;
    }
    return true;
}

bool get_u32(index_reader& in, uint32_t& value) {
    uint8_t b[4];
    if (!get_bytes(in, b, 4)) return false;
    value = load_u32(b);
    return true;
}

bool get_i32(index_reader& in, int32_t& value) {
    uint32_t v;
    if (!get_u32(in, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool get_u64(index_reader& in, uint64_t& value) {
    uint8_t b[8];
    if (!get_bytes(in, b, 8)) return false;
    value = load_u64(b);
    return true;
}

bool get_i64(index_reader& in, int64_t& value) {
    uint64_t v;
    if (!get_u64(in, v)) return false;
    value = static_cast<int64_t>(v);
    return true;
}

bool spaced_mode(int32_t mode) { return mode >= 2; }

}  // namespace

index_open_status open_index_reader(index_reader& in, const std::string& path, unsigned buffer_size,
                                    unsigned threads) {
    // Lets a reader be reused: a file still open from before is closed first.
    close_index_reader(in);
    in.at = in.end = 0;
    in.piece = nullptr;
    try {
        in.open = open_parallel_inflate(in.source, path, threads, buffer_size);
    } catch (const std::bad_alloc&) {
        // A valid descriptor shows that the file opened and only the buffers failed. Marking the
        // reader open makes close_index_reader release it.
        in.open = in.source.fd >= 0;
        return in.open ? index_open_status::buffer_failure : index_open_status::cannot_open;
    }
    return in.open ? index_open_status::ok : index_open_status::cannot_open;
}

void close_index_reader(index_reader& in) {
    if (in.open) close_parallel_inflate(in.source);
    in.open = false;
    in.at = in.end = 0;
}

// Tells a stream that broke from one that merely ended, which `truncated` alone does not.
bool index_read_failed(const index_reader& in) { return in.source.error != gzip_error::none; }

index_check read_index_preamble(index_reader& in, index_header_t& header) {
    int32_t magic = 0, version = 0;
    if (!get_i32(in, magic)) return index_check::truncated;
    if (magic != global::MAGIC_INT) return index_check::wrong_format;
    if (!get_i32(in, version)) return index_check::truncated;
    if (version != global::HASH_VERSION) return index_check::wrong_version;
    if (!get_i32(in, header.param_count)) return index_check::truncated;
    if (header.param_count != INDEX_PARAM_COUNT) return index_check::wrong_param_count;
    return index_check::ok;
}

// For a length of 10 the header must give 20 bits and (10 + 3) / 4 = 3 bytes, and the upper 4 bits
// of the third byte must be 0. A length of 0 has no bytes; the remainder test then keeps back()
// off the empty vector.
index_check read_index_genome(index_reader& in, index_header_t& header, bit_DNA_t& genome) {
    if (!get_i32(in, header.index_mode) || !get_i64(in, header.genome_len) || !get_u64(in, header.bit_count) ||
        !get_u64(in, header.byte_count))
        return index_check::truncated;
    const int64_t len = header.genome_len;
    // The range tests on `len` come first, so the casts and products after them work on a value
    // that can't be negative or overflow.
    if (header.index_mode < 0 || header.index_mode > 4 || len < 0 || len > MAX_GENOME_LENGTH ||
        header.bit_count != 2 * static_cast<uint64_t>(len) || header.byte_count != (static_cast<uint64_t>(len) + 3) / 4)
        return index_check::damaged;
    // Stays 0 until all bytes are in, so a truncated read leaves no bit count that the storage
    // does not cover.
    genome.bits = 0;
    // The length is only a claim until the bytes have arrived: the storage
    // grows slice by slice as they are read, so that a header cut off from its
    // genome fails without first allocating and zeroing up to 1 GiB.
    genome.bytes.clear();
    for (size_t at = 0; at < header.byte_count;) {
        const size_t slice = static_cast<size_t>(std::min<uint64_t>(header.byte_count - at, size_t(1) << 22));
        genome.bytes.resize(at + slice);
        if (!get_bytes(in, genome.bytes.data() + at, slice)) return index_check::truncated;
        at += slice;
    }
    genome.bits = header.bit_count;
    // Unused high bits of the last byte are always 0.
    if (len % 4 != 0 && (genome.bytes.back() >> (2 * (len % 4))) != 0) return index_check::damaged;
    return index_check::ok;
}

index_check read_index_dictionary(index_reader& in, const index_header_t& header,
                                  std::vector<std::pair<std::string, int64_t>>& entries) {
    entries.clear();
    uint64_t count = 0;
    if (!get_u64(in, count)) return index_check::truncated;
    for (uint64_t e = 0; e < count; ++e) {
        uint64_t name_len = 0;
        if (!get_u64(in, name_len)) return index_check::truncated;
        std::string name;
        // Read in slices so that a damaged length fails at the end of the stream
        // rather than in one huge allocation.
        while (name.size() < name_len) {
            size_t slice = static_cast<size_t>(std::min<uint64_t>(name_len - name.size(), 1u << 16));
            size_t at = name.size();
            name.resize(at + slice);
            if (!get_bytes(in, &name[at], slice)) return index_check::truncated;
        }
        int64_t start = 0;
        if (!get_i64(in, start)) return index_check::truncated;
        // Starts are 1-based, and one past the end is accepted: a genome of 100 letters allows 1
        // to 101.
        if (start < 1 || start > header.genome_len + 1) return index_check::damaged;
        entries.emplace_back(std::move(name), start);
    }
    return index_check::ok;
}

index_check read_index_params(index_reader& in, const index_header_t& header, index_params_t& params) {
    if (!get_u64(in, params.record_count) || !get_u64(in, params.group_count) || !get_i32(in, params.kmer_span) ||
        !get_i32(in, params.seed_gap) || !get_i32(in, params.bucket_bits))
        return index_check::truncated;
    // A position holds at most one contiguous and one spaced window.
    uint64_t most = static_cast<uint64_t>(header.genome_len) * (header.index_mode == 3 ? 2 : 1);
    // Each group holds at least one record, so groups can't outnumber records and both are zero or
    // neither is.
    if (params.group_count > params.record_count || (params.record_count > 0) != (params.group_count > 0) ||
        params.record_count > most)
        return index_check::damaged;
    if (params.kmer_span < 1 || params.kmer_span > 32 || params.bucket_bits < 1 || params.bucket_bits > 32)
        return index_check::damaged;
    // At most 31 letters remain around the gap, because the marker sits at bit 2k and must fit in
    // 64 bits; k = 31 puts it at bit 62.
    if (spaced_mode(header.index_mode) &&
        (params.seed_gap < 0 || params.kmer_span - params.seed_gap < 1 || params.kmer_span - params.seed_gap > 31))
        return index_check::damaged;
    // A record keeps only the code bits below its bucket, in 32 bits.
    int code_bits =
        spaced_mode(header.index_mode) ? 2 * (params.kmer_span - params.seed_gap) + 2 : 2 * params.kmer_span;
    // A contiguous span of 29 with 26 bucket bits leaves 58 - 26 = 32 and passes; a span of 30
    // leaves 34 and fails. Spaced codes count 2 bits more for the marker.
    if (code_bits - params.bucket_bits > 32) return index_check::damaged;
    return index_check::ok;
}

// `first` keeps its default of true, so that a first group with code 0 is not held to come after
// last_code.
index_group_cursor start_index_groups(const index_header_t& header, const index_params_t& params) {
    index_group_cursor cursor;
    cursor.groups_left = params.group_count;
    cursor.records_left = params.record_count;
    cursor.genome_len = header.genome_len;
    cursor.index_mode = header.index_mode;
    cursor.kmer_span = params.kmer_span;
    cursor.seed_gap = params.seed_gap;
    return cursor;
}

index_check next_index_group(index_reader& in, index_group_cursor& cursor, bool& more, uint64_t& code,
                             uint32_t& count, const uint8_t*& positions, std::vector<uint8_t>& spill) {
    more = false;
    // Records left over after the last group mean that the counts in the parameters and in the
    // groups disagree.
    if (cursor.groups_left == 0) return cursor.records_left == 0 ? index_check::ok : index_check::damaged;
    // Nearly every group lies whole in the content at hand and is read from there.
    if (in.end - in.at >= 12) {
        code = load_u64(in.piece + in.at);
        count = load_u32(in.piece + in.at + 8);
        in.at += 12;
    } else if (!get_u64(in, code) || !get_u32(in, count)) {
        return index_check::truncated;
    }
    // Checked before any storage is sized, so `count` is bounded by the records still due.
    if (!group_fits(cursor, code, count)) return index_check::damaged;
    // Starting from 0 also rejects position 0, as positions are 1-based.
    uint32_t last = 0;
    if (in.end - in.at >= 4 * size_t(count)) {
        positions = in.piece + in.at;
        in.at += 4 * size_t(count);
        if (!positions_fit(positions, 0, count, last, cursor.genome_len)) return index_check::damaged;
    } else {
        spill.clear();
        // Slices, so that a damaged count fails at the end of the stream.
        while (spill.size() < 4 * size_t(count)) {
            const size_t at = spill.size() / 4;
            const size_t slice = std::min<size_t>(count - at, size_t(1) << 16);
            spill.resize(4 * (at + slice));
            if (!get_bytes(in, spill.data() + 4 * at, 4 * slice)) return index_check::truncated;
            // `last` carries over from slice to slice, so the ascending order is checked across
            // their borders too.
            if (!positions_fit(spill.data(), at, at + slice, last, cursor.genome_len)) return index_check::damaged;
        }
        // Taken only after the loop, since each resize may move the buffer.
        positions = spill.data();
    }
    // The cursor moves on only once the whole group has passed its checks.
    count_group(cursor, code, count);
    more = true;
    return index_check::ok;
}

// Decodes into the caller's vector, so the result outlives later reads. `positions` is left empty
// after a failed check or the last group.
index_check read_index_group(index_reader& in, index_group_cursor& cursor, bool& more, uint64_t& code,
                             std::vector<uint32_t>& positions) {
    uint32_t count = 0;
    const uint8_t* at = nullptr;
    std::vector<uint8_t> spill;
    const index_check check = next_index_group(in, cursor, more, code, count, at, spill);
    positions.clear();
    if (check != index_check::ok || !more) return check;
    positions.resize(count);
    for (uint32_t i = 0; i < count; ++i) positions[i] = load_u32(at + 4 * i);
    return check;
}

// Consumes a byte if there is one, so call it only when done with the groups. A read error also
// gives true; index_read_failed tells the two apart.
bool index_at_end(index_reader& in) {
    uint8_t byte;
    return !get_bytes(in, &byte, 1);
}
