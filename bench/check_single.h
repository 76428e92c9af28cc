#pragma once
#include "bench/checker_foundations.h"
#include "common/command.h"

// Judges the records of one single-end read against the truth in its name,
// writes its ".err" line and wrong records, counts it, and empties the group.
// False when a record's reference is missing from the map (reported).
bool check_single_kernel(qname_group_t& group, const coordinate_map& map, int wiggle, int min_mapq,
                         output_file_t& wrong_fq, output_file_t& wrong_sam, output_file_t& err, check_counts_t& counts,
                         int& line_count, bool has_map);

int check_single(command_args args);
