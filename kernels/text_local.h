#pragma once
#include <string>

// Banded affine local alignment of two texts for the display of all_sw: letters
// compare case-insensitively, and the diagonal wins a tie with the horizontal
// gap (it loses one with the vertical gap). A gap of n bases costs
// open + (n - 1) x ext. Returns the best score; `path` is the aligned stretch,
// last column first, and (stop_row, stop_col) the cell where its traceback stopped.
int text_local_path(std::string& path, const std::string& ref, const std::string& read, int O, int match,
                    int mismatch, int open, int ext, int& stop_row, int& stop_col);
