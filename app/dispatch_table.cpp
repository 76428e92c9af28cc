#include "app/dispatch_table.h"

#include "bench/gap_reads.h"
#include "bench/pair_reads.h"
#include "bench/random_genome.h"
#include "bench/single_reads.h"

const std::vector<command_entry>& dispatch_table() {
    static const std::vector<command_entry> table = {
        {"gap_reads", gap_reads},
        {"pair_reads", pair_reads},
        {"single_reads", single_reads},
        {"random_genome", random_genome},
    };
    return table;
}
