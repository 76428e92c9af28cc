#include "app/dispatch_table.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
    };
    return table;
}
