#pragma once
#include "bench/checker_foundations.h"
#include "common/command.h"

// Judges the records of one pair against the truth in its name, writes it to
// the wrong files when it is wrong, counts it, and empties the group. False
// when a first-mate record's reference is missing from the map (reported).
bool check_pair_kernel(qname_group_t& group, const coordinate_map& map, int wiggle, int min_mapq, int min_len,
                       output_file_t& wrong_fq, output_file_t& wrong_sam, check_counts_t& counts, int& line_count,
                       bool has_map);

int check_pair(command_args args);
