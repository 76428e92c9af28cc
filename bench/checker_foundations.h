#pragma once
// Pieces shared by check_single and check_pair: the coordinate map decoded
// from a genome map file, SAM records cut into QNAME groups, the position
// tests, the wrong-read output and the statistics lines.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/command.h"
#include "common/line_reader.h"
#include "common/output_file.h"

// Sequence name -> mutated position of every input base (0 for a deleted base).
using coordinate_map = std::map<std::string, std::vector<uint32_t>, std::less<>>;

// One SAM record: its line, and the tab-separated fields as spans of it.
struct sam_record_t {
    std::string line;
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // (start, length) of each field

    size_t field_count() const { return spans.size(); }
    std::string_view field(size_t i) const { return std::string_view(line).substr(spans[i].first, spans[i].second); }
};

// The consecutive records that share one QNAME. The storage of `records` is
// reused from group to group; only the first `size` belong to the group.
struct qname_group_t {
    std::vector<sam_record_t> records;
    size_t size = 0;

    const sam_record_t& operator[](size_t i) const { return records[i]; }
    void clear() { size = 0; }
};

// The four flags a kernel sets for one group.
struct group_judgement_t {
    bool mapped = false;
    bool multi = false;
    bool mapq_ok = false;
    bool correct = false;
};

struct check_counts_t {
    int64_t mapped = 0;
    int64_t unique_mapped = 0;
    int64_t mapq_mapped = 0;
    int64_t correct = 0;
    int64_t unique_correct = 0;
    int64_t mapq_correct = 0;
};

void count_judgement(const group_judgement_t& judged, check_counts_t& counts);

// Fills `map` from an open genome map file; progress goes to standard error.
// False, after "Damaged map file: ..." on standard error, for a file that ends
// before its last value, a base count of 2^32 or more, or a pair past its
// sequence's base count; also false, silently, when the stream failed (the
// caller names the file). Values are stored only for records the file holds whole.
bool load_coordinate_map(std::istream& in, coordinate_map& map, bool print_lengths);

// Judges one group (and empties it); sets the group's line count. False stops
// the run: the kernel has already said why.
using group_kernel = std::function<bool(qname_group_t& group, int& line_count)>;

// Calls `kernel` once per QNAME group of the SAM input, in input order, and
// sums the line counts into `total_alignments`. Lines with fewer than 11
// fields are reported on standard error by line number and skipped. False
// when the kernel stopped the run or the input could not be read (reported).
bool read_qname_groups(line_reader_t& sam, const std::string& sam_path, bool cut_qname,
                       const group_kernel& kernel, int64_t& total_alignments);

bool plain_wiggle_test(int64_t pos, int64_t truth, int wiggle);
bool map_wiggle_test(const std::vector<uint32_t>& values, int64_t pos, int64_t truth, int wiggle);

// The values of sequence `name`, or null after writing "reference not found
// in map: " and the name to standard error.
const std::vector<uint32_t>* find_reference(const coordinate_map& map, std::string_view name);

// A failed write is reported when the file is closed.
void write_wrong_read(const qname_group_t& group, output_file_t& wrong_sam, output_file_t& wrong_fq);

void print_check_statistics(std::ostream& out, uint64_t total, const check_counts_t& counts, int min_mapq,
                            int64_t total_alignments);

// What a checker command was given, beyond its kernel's own numbers.
struct checker_setup_t {
    bool has_map = false;
    std::string map_path;
    std::string sam_path;
    std::string prefix;
    uint64_t total = 0;    // reads (pairs) named on the command line
    int min_mapq = 0;
    bool print_lengths = false;
    bool cut_qname = false;
};

// What a kernel works with during one run.
struct checker_state_t {
    coordinate_map map;
    bool has_map = false;
    output_file_t wrong_fq, wrong_sam, err;
    check_counts_t counts;
};

// Reads "[map_file] <sam_file> <wiggle_bp> <count> <min_mapq> <own words> <output_prefix>",
// where the `own` words belong to the checker and start at args[first_own]. False when
// the word count fits neither form (with or without the map file).
bool read_checker_args(const command_args& args, size_t own, checker_setup_t& setup, int& wiggle,
                       size_t& first_own);

using checker_kernel = std::function<bool(qname_group_t& group, checker_state_t& state, int& line_count)>;

// The run shared by both checkers: open the inputs, create the three outputs,
// decode the map, judge every group, print the statistics, close. The status.
int run_checker(const checker_setup_t& setup, const checker_kernel& kernel);
