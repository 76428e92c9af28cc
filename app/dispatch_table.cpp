#include "app/dispatch_table.h"

#include "tools/read_filters.h"
#include "tools/sample_reads.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
        {"sample_reads", sample_reads},
        {"fastq_filter", fastq_filter},
        {"fq_len_filter", fq_len_filter},
    };
    return table;
}
