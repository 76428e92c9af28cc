#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Walks a local alignment back from cell (i, k) while its H is positive,
// appending one path code per column (last column first). `trace` holds the
// code of each cell's choice, row stride `width`, for rows and columns from 1.
// On return (i, k) is the cell before the alignment's first column.
template <class CellAt>
void walk_local_traceback(CellAt cell, const uint8_t* trace, size_t width, int& i, int& k, std::string& path) {
    while (cell(i, k)[0] > 0) {
        const uint8_t code = trace[static_cast<size_t>(i - 1) * width + static_cast<size_t>(k - 1)];
        path.push_back(static_cast<char>(code));
        if (code == 1) {
            --i;
        } else if (code == 2) {
            --k;
        } else {
            --i;
            --k;
        }
    }
}
