/*
 * Builds read names, edit lines and map records by appending to the caller's string; nothing is
 * cleared, so pieces join up in call order. Small helpers hold the parts that several formats
 * share. Map values go through a run encoder first: map_runs_push once per value, then
 * map_runs_finish after the last, and append_map_record lays out the resulting pairs as bytes.
 */
#include "bench/truth_formats.h"

#include "common/string_utils.h"

void append_single_read_name(std::string& out, int64_t number, const std::string& seq_name, int64_t position,
                             int64_t count, int strand) {
    append_decimal(out, number);
    out += ';';
    out += seq_name;
    out += ':';
    append_decimal(out, position);
    out += ';';
    append_decimal(out, count);
    out += ';';
    // Exactly one character is added, so strand must be 0 to 9 to come out as a digit.
    out += static_cast<char>('0' + strand);
}

void append_random_single_read_name(std::string& out, int64_t number) {
    append_decimal(out, number);
    out += ";*:*;*";
}

static void append_pair_tail(std::string& out, int64_t template_length, int strand, int mate) {
    out += ';';
    append_decimal(out, template_length);
    out += ';';
    out += static_cast<char>('0' + strand);
    out += '/';
    out += static_cast<char>('0' + mate);
}

void append_pair_read_name(std::string& out, int64_t number, const std::string& seq_name, int64_t position1,
                           int64_t position2, int64_t template_length, int strand, int mate) {
    append_decimal(out, number);
    out += ';';
    out += seq_name;
    out += ':';
    append_decimal(out, position1);
    out += ';';
    append_decimal(out, position2);
    append_pair_tail(out, template_length, strand, mate);
}

void append_random_pair_read_name(std::string& out, int64_t number, int64_t template_length, int strand, int mate) {
    append_decimal(out, number);
    out += ";*:*;*";
    append_pair_tail(out, template_length, strand, mate);
}

// Writes the first three columns and the tab after them; the caller supplies the last two.
static void append_edit_head(std::string& out, const std::string& seq_name, uint64_t position, const char* kind) {
    out += seq_name;
    out += '\t';
    append_decimal_u(out, position);
    out += '\t';
    out += kind;
    out += '\t';
}

void append_snp_line(std::string& out, const std::string& seq_name, uint64_t position, char replaced, char base) {
    append_edit_head(out, seq_name, position, "SNP");
    out += replaced;
    out += '\t';
    out += base;
    out += '\n';
}

void append_del_line(std::string& out, const std::string& seq_name, uint64_t position, const char* deleted,
                     size_t deleted_count, uint64_t length) {
    append_edit_head(out, seq_name, position, "DEL");
    out.append(deleted, deleted_count);
    out += '\t';
    append_decimal_u(out, length);
    out += '\n';
}

void append_ins_line_head(std::string& out, const std::string& seq_name, uint64_t position, uint64_t length) {
    append_edit_head(out, seq_name, position, "INS");
    append_decimal_u(out, length);
    out += '\t';
}

// Positions are 1-based, and values rising by exactly one form a run. The values 5, 6, 7, 20 store
// (1,5) at once, then (3,7) and (4,20) when 20 breaks the run. The comparison is made in 64 bits
// so that a 0 after 4294967295 does not pass for a continuation.
void map_runs_push(map_run_encoder_t& enc, uint32_t value, std::vector<map_pair_t>& pairs) {
    uint32_t index = ++enc.count;
    if (index == 1) {
        pairs.push_back({1, value});
        enc.last_stored = true;
    } else if (static_cast<uint64_t>(value) == static_cast<uint64_t>(enc.last) + 1) {
        // Inside a run: only its ends are stored; the end is known at the next break or at finish.
        enc.last_stored = false;
    } else {
        // A run of a single value already has its pair, so its end must not be stored a second
        // time.
        if (!enc.last_stored) pairs.push_back({index - 1, enc.last});
        pairs.push_back({index, value});
        enc.last_stored = true;
    }
    enc.last = value;
}

// After 5, 6 only (1,5) is stored, and this adds (2,6). Setting last_stored makes a repeated call
// add nothing.
void map_runs_finish(map_run_encoder_t& enc, std::vector<map_pair_t>& pairs) {
    if (enc.count > 0 && !enc.last_stored) {
        pairs.push_back({enc.count, enc.last});
        enc.last_stored = true;
    }
}

std::vector<map_pair_t> encode_map_runs(const std::vector<uint32_t>& values) {
    std::vector<map_pair_t> pairs;
    map_run_encoder_t enc;
    for (uint32_t v : values) map_runs_push(enc, v, pairs);
    map_runs_finish(enc, pairs);
    return pairs;
}

void append_u64_le(std::string& out, uint64_t value) {
    for (int b = 0; b < 8; ++b) out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

void append_u32_le(std::string& out, uint32_t value) {
    // Shifting selects bytes by value, so the result does not depend on the host's byte order:
    // 0x01020304 is written as 04 03 02 01.
    for (int b = 0; b < 4; ++b) out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// No pair count is written. With pairs from the run encoder, the last index equals the number of
// values encoded, so it matches base_count when that is the same number.
void append_map_record(std::string& out, const std::string& seq_name, uint64_t base_count,
                       const std::vector<map_pair_t>& pairs) {
    append_u64_le(out, seq_name.size());
    out += seq_name;
    append_u64_le(out, base_count);
    for (const map_pair_t& p : pairs) {
        append_u32_le(out, p.index);
        append_u32_le(out, p.value);
    }
}
