#pragma once
#include <vector>

#include "index/window_scanners.h"

// Sorts the records by code, then position, in place: a most-significant-digit
// radix sort on bytes, so that the list needs no second buffer.
void sort_records(std::vector<twoint3_hash>& records);
