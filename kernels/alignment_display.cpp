/*
 * Turns a path into its display by consuming both texts from their last letters, since the path
 * starts at the last column; the lines grow backwards and are reversed before output.
 */
#include "kernels/alignment_display.h"

#include <algorithm>

void print_SW_path2(std::ostream& out, const std::string& path, const std::string& ref, const std::string& read) {
    std::string marks, top, bottom;
    size_t r = ref.size(), q = read.size();
    // A path that stops early leaves the remaining leading letters out.
    for (size_t j = 0; j < path.size() && (r > 0 || q > 0); ++j) {
        const char code = path[j];
        // A path that asks for more letters than a text has ends the display there.
        if (code != 1 && r == 0) break;
        if (code != 2 && q == 0) break;
        marks += code == 3 ? '*' : ' ';
        top += code == 1 ? '-' : ref[--r];
        bottom += code == 2 ? '-' : read[--q];
    }
    std::reverse(marks.begin(), marks.end());
    std::reverse(top.begin(), top.end());
    std::reverse(bottom.begin(), bottom.end());
    out << marks << "\n" << top << "\n" << bottom << "\n";
}
