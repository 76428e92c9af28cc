#include "app/dispatch_table.h"

#include "index/index_command.h"
#include "index/kmer_inspection.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
        {"index", index},
        {"check_idx", check_idx},
        {"index_depth", index_depth},
    };
    return table;
}
