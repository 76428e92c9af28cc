#pragma once
// Writing side of the simulation truth: simulated read names, edits file
// lines and genome map file records. Everything appends to a caller's buffer.
#include <cstdint>
#include <string>
#include <vector>

// number;name:position;count;strand
void append_single_read_name(std::string& out, int64_t number, const std::string& seq_name, int64_t position,
                             int64_t count, int strand);
// number;*:*;*
void append_random_single_read_name(std::string& out, int64_t number);
// number;name:position1;position2;template_length;strand/mate
void append_pair_read_name(std::string& out, int64_t number, const std::string& seq_name, int64_t position1,
                           int64_t position2, int64_t template_length, int strand, int mate);
// number;*:*;*;template_length;strand/mate
void append_random_pair_read_name(std::string& out, int64_t number, int64_t template_length, int strand, int mate);

// Edits file lines, five tab-separated fields.
void append_snp_line(std::string& out, const std::string& seq_name, uint64_t position, char replaced, char base);
void append_del_line(std::string& out, const std::string& seq_name, uint64_t position, const char* deleted,
                     size_t deleted_count, uint64_t length);
// The inserted bases and "\n" follow; they are appended as they are drawn.
void append_ins_line_head(std::string& out, const std::string& seq_name, uint64_t position, uint64_t length);

// One stored (input position, value) pair of a genome map record.
struct map_pair_t {
    uint32_t index;
    uint32_t value;
};

// Run encoder of the values of one sequence, fed one value per input base in
// order; stored pairs are appended to `pairs`.
struct map_run_encoder_t {
    uint32_t count = 0;       // values seen so far
    uint32_t last = 0;        // the previous value
    bool last_stored = false; // whether the previous value was stored
};
void map_runs_push(map_run_encoder_t& enc, uint32_t value, std::vector<map_pair_t>& pairs);
// Stores the last value when it ended inside a run.
void map_runs_finish(map_run_encoder_t& enc, std::vector<map_pair_t>& pairs);
// The pairs of a whole value list V[1..n] (given 0-based).
std::vector<map_pair_t> encode_map_runs(const std::vector<uint32_t>& values);

// Little-endian integers of the genome map file.
void append_u64_le(std::string& out, uint64_t value);
void append_u32_le(std::string& out, uint32_t value);
// Name length, name, base count and pairs of one sequence.
void append_map_record(std::string& out, const std::string& seq_name, uint64_t base_count,
                       const std::vector<map_pair_t>& pairs);
