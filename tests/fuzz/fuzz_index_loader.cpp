// One input is an index file (gzip or plain: the reader takes both): the
// loader of `align` reads every field of it. A file it accepts must be safe to
// align against, so reads cut from the loaded genome (at the ends of its
// sequences and across their boundaries) then go through the single-end road.
#include <algorithm>

#include "fuzz_support.h"

using namespace fuzz_support;

namespace {

// Reads of the loaded genome: the first and last bases of each of the first
// sequences, and a read across each of their ends.
std::string reads_of(const ferro_params_t& p) {
    std::string fq;
    auto letters = [&p](int64_t from, int64_t len) {
        std::string s;
        for (int64_t i = std::max<int64_t>(from, 1); i < from + len && i <= p.genome_len; ++i)
            s += "ACGT"[p.genome.base(static_cast<uint64_t>(i - 1))];
        return s;
    };
    auto add = [&fq](const std::string& name, const std::string& seq) {
        if (!seq.empty()) fq += "@" + name + "\n" + seq + "\n+\n" + std::string(seq.size(), 'I') + "\n";
    };
    const size_t shown = std::min<size_t>(p.sequences.size(), 4);
    for (size_t s = 0; s < shown; ++s) {
        const seq_entry_t& e = p.sequences[s];
        add("first" + std::to_string(s), letters(e.start, 60));
        add("last" + std::to_string(s), letters(e.end - 59, 60));
        add("across" + std::to_string(s), letters(e.end - 29, 60));
    }
    add("genome_end", letters(p.genome_len - 39, 40));
    return fq;
}

// What the loader promises the stages, then reads through the road.
void check_and_align(road_t& r) {
    const ferro_params_t& p = r.p;
    check(p.genome.length() == static_cast<uint64_t>(p.genome_len), "genome length");
    check(p.genome_len == 0 || (!p.sequences.empty() && p.sequences[0].start == 1), "first sequence");
    for (size_t s = 0; s < p.sequences.size(); ++s) {
        const seq_entry_t& e = p.sequences[s];
        check(e.start >= 1 && e.end <= p.genome_len && e.end >= e.start - 1, "sequence bounds");
        if (s > 0) check(e.start == p.sequences[s - 1].end + 1, "sequences do not follow each other");
    }
    check(p.bucket_table.first.empty() || p.bucket_table.first.back() == p.index_records.size(), "bucket table end");
    for (size_t i = 1; i < p.bucket_table.first.size(); ++i)
        check(p.bucket_table.first[i - 1] < p.bucket_table.first[i], "bucket ranges out of order");
    for (const twoint3_search& rec : p.index_records)
        check(rec.pos >= 1 && rec.pos <= p.genome_len && rec.key <= p.key_mask, "record");

    r.reads[0].set(reads_of(p));
    run_batches(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static memory_file index_file;
    static const bool quiet = (quiet_streams(), true);
    (void)quiet;
    index_file.set(data, size);
    const int descriptors = open_descriptors();
    {
        road_t r;
        if (set_up_road(r, index_file.path, false, {}) == 0) check_and_align(r);
    }
    check(open_descriptors() == descriptors, "a descriptor was left open");
    return 0;
}
