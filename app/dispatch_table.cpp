#include "app/dispatch_table.h"

#include "kernels/affine_nw.h"
#include "kernels/all_sw.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
        {"affine_nw", affine_nw},
        {"all_sw", all_sw},
    };
    return table;
}
