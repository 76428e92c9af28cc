#include "app/dispatch_table.h"

#include "bench/check_edits.h"
#include "bench/check_pair.h"
#include "bench/check_single.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
        {"check_single", check_single},
        {"check_pair", check_pair},
        {"check_edits", check_edits},
    };
    return table;
}
