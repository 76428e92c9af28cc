/*
 * Checks alignments of simulated reads against their known origin. run_checker opens the inputs,
 * creates three outputs, decodes the optional map and passes the SAM file through
 * read_qname_groups, which hands each run of equal names to the checker's kernel. The position
 * tests, find_reference, write_wrong_read and count_judgement are the pieces for such kernels, and
 * the counts gathered in checker_state_t are printed at the end. Any failure along the way is
 * reported on standard error and gives status 1.
 */
#include "bench/checker_foundations.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <new>

#include "bench/text_fields.h"
#include "common/output_over_input.h"
#include "common/string_utils.h"

// The counters are nested: a group that is not mapped adds nothing, even if its correct flag is
// set, and the mapq counters take only unique groups. print_check_statistics relies on this when
// it subtracts unique from all to get the multi counts.
void count_judgement(const group_judgement_t& judged, check_counts_t& counts) {
    if (!judged.mapped) return;
    ++counts.mapped;
    if (!judged.multi) ++counts.unique_mapped;
    if (!judged.multi && judged.mapq_ok) ++counts.mapq_mapped;
    if (!judged.correct) return;
    ++counts.correct;
    if (!judged.multi) ++counts.unique_correct;
    if (!judged.multi && judged.mapq_ok) ++counts.mapq_correct;
}

namespace {

// Little-endian unsigned integers; a read that fails gives 0 and marks the input short.
struct map_input_t {
    std::istream& in;
    bool short_read = false;
};

// Takes at most 8 bytes and folds them from the last to the first, so the bytes 34 12 (hex) with
// width 2 give 0x1234. A failed read also returns 0, which may be a real value, so callers must
// test short_read before using the result.
uint64_t read_le(map_input_t& input, int width) {
    unsigned char bytes[8] = {};
    if (!input.in.read(reinterpret_cast<char*>(bytes), width)) {
        input.short_read = true;
        return 0;
    }
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::string read_name(map_input_t& input, uint64_t length) {
    // Read in pieces, so that a damaged length cannot ask for a huge buffer.
    std::string name;
    char piece[4096];
    while (length > 0 && !input.short_read) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(length, sizeof piece));
        input.in.read(piece, static_cast<std::streamsize>(want));
        size_t got = static_cast<size_t>(input.in.gcount());
        name.append(piece, got);
        if (got < want) input.short_read = true;
        length -= want;
    }
    // The name ends at its first zero byte, but all of its stored length has been consumed, so the
    // next read starts at the base count.
    size_t zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    return name;
}

// One stored (index, value) pair of the map file.
struct map_pair_read_t {
    uint32_t index, value;
};

// Whether a pair after (prev_index, prev_value) closes a run stored by its two
// ends, so that the values between the two are implied.
bool closes_run(uint32_t prev_index, uint32_t prev_value, const map_pair_read_t& p) {
    // After (1, 1) the pair (5, 5) closes a run, because both numbers grew by 4; the values 2, 3
    // and 4 are implied. After (6, 6) the pair (9, 8) does not, and stands for one value only. The
    // last test also rejects an index that went backwards, where the unsigned differences wrap.
    return prev_index != 0 && uint32_t(p.index - prev_index) == uint32_t(p.value - prev_value) &&
           uint64_t(p.index) > uint64_t(prev_index) + 1;
}

// A map file that ends before its last value is damaged; a stream that failed is
// not, and is left to the caller, who has the file's name.
bool ends_early(const map_input_t& input, const std::string& where) {
    if (!input.in.bad()) std::cerr << "Damaged map file: it ends inside " << where << "\n";
    return false;
}

// Reads the pairs of one sequence of `count` values, then appends the values.
// The pairs are read whole first, so that only a record the file really holds
// is expanded: a file that ends early or a pair past the base count is
// refused (reported) before any value is stored.
bool decode_pairs(map_input_t& input, const std::string& name, uint64_t count, std::vector<map_pair_read_t>& pairs,
                  std::vector<uint32_t>& values) {
    pairs.clear();
    uint32_t prev_index = 0, prev_value = 0;
    uint64_t appended = 0;
    // Counts the values the pairs will expand to, without storing them. The expansion below must
    // use the same rule and the same limits, or the sequence would not end up with exactly `count`
    // values.
    while (appended < count) {
        map_pair_read_t p;
        p.index = static_cast<uint32_t>(read_le(input, 4));
        p.value = static_cast<uint32_t>(read_le(input, 4));
        if (input.short_read) return ends_early(input, "the values of sequence " + name);
        if (p.index > count) {
            std::cerr << "Damaged map file: sequence " << name << " has a pair at base " << p.index << ", past its "
                      << count << " bases\n";
            return false;
        }
        // A run cannot grow the sequence past its base count, even after pairs out of order.
        appended += closes_run(prev_index, prev_value, p)
                        ? std::min<uint64_t>(uint64_t(p.index) - prev_index, count - appended)
                        : 1;
        pairs.push_back(p);
        prev_index = p.index;
        prev_value = p.value;
    }
    // A repeated name appends; reserving for it each time would copy its values each time.
    if (values.empty()) values.reserve(static_cast<size_t>(count));
    const size_t end = values.size() + static_cast<size_t>(count);
    prev_index = 0;
    prev_value = 0;
    for (const map_pair_read_t& p : pairs) {
        if (closes_run(prev_index, prev_value, p)) {
            // Leaves room for the closing value. With count 5 and pairs (5, 5), (1, 1), (5, 5),
            // two values are stored before the last pair, so its run of three inner values is cut
            // to two and the total stays 5.
            const uint64_t inner = std::min<uint64_t>(uint64_t(p.index) - prev_index - 1, end - values.size() - 1);
            for (uint64_t k = 1; k <= inner; ++k) values.push_back(uint32_t(prev_value + k));
        }
        values.push_back(p.value);
        prev_index = p.index;
        prev_value = p.value;
    }
    return true;
}

// Subtracts as unsigned, since the signed difference of two far apart values could overflow.
uint64_t abs_diff(int64_t a, int64_t b) {
    return a >= b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a);
}

// A negative wiggle matches nothing; without that test the cast would turn -1 into a huge
// tolerance.
bool within(int64_t a, int64_t b, int64_t wiggle) { return wiggle >= 0 && abs_diff(a, b) <= uint64_t(wiggle); }

// `text` must be a view into rec.line, because the spans are stored as offsets from the start of
// that line. Offsets stay right when records are swapped or moved, which pointers into a short
// string would not. An empty field between two tabs is kept, but one after a final tab is not.
void split_record(sam_record_t& rec, std::string_view text, bool cut_qname) {
    rec.spans.clear();
    uint32_t base = static_cast<uint32_t>(text.data() - rec.line.data());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\t', start);
        if (end == std::string_view::npos) end = text.size();
        rec.spans.emplace_back(base + uint32_t(start), uint32_t(end - start));
        start = end + 1;
    }
    // Shortens only the span, so r7/1 and r7/2 both become r7 and fall into one group, while the
    // line itself is unchanged.
    if (cut_qname && !rec.spans.empty()) {
        std::string_view qname = rec.field(0);
        size_t cut = qname.find_first_of(" \t/");
        if (cut != std::string_view::npos) rec.spans[0].second = uint32_t(cut);
    }
}

}  // namespace

bool load_coordinate_map(std::istream& in, coordinate_map& map, bool print_lengths) {
    map_input_t input{in};
    uint64_t sequences = read_le(input, 8);
    if (input.short_read) return ends_early(input, "its sequence count");
    std::cerr << "Number of Chromosomes: " << sequences << "\n";
    std::vector<map_pair_read_t> pairs;
    for (uint64_t s = 0; s < sequences; ++s) {
        uint64_t name_length = read_le(input, 8);
        std::string name = read_name(input, name_length);
        if (input.short_read) return ends_early(input, "the name of sequence record " + std::to_string(s + 1));
        uint64_t bases = read_le(input, 8);
        if (input.short_read) return ends_early(input, "the base count of sequence " + name);
        if (print_lengths) std::cerr << name << " Length: " << bases << "\n";
        // Indexes and values are stored in 32 bits, so a larger base count could not be addressed.
        if (bases > UINT32_MAX) {
            std::cerr << "Damaged map file: sequence " << name << " claims " << bases << " bases\n";
            return false;
        }
        if (!decode_pairs(input, name, bases, pairs, map[name])) return false;
    }
    return true;
}

bool read_qname_groups(line_reader_t& sam, const std::string& sam_path, bool cut_qname,
                       const group_kernel& kernel, int64_t& total_alignments) {
    qname_group_t group;
    uint64_t line_number = 0;
    for (;;) {
        // The next line is read into the slot just past the group, so it can be compared before it
        // is accepted. The slot must exist before `rec` is bound, since growing the vector may
        // move its records.
        if (group.records.size() <= group.size) group.records.emplace_back();
        size_t slot = group.size;
        sam_record_t& rec = group.records[slot];
        if (!next_line(sam, rec.line)) break;
        ++line_number;
        std::string_view text = trimmed(rec.line);
        if (text.empty() || text[0] == '@') continue;
        split_record(rec, text, cut_qname);
        if (rec.field_count() < 11) {
            std::cerr << "Skipped SAM line " << line_number << ": fewer than 11 fields\n";
            continue;
        }
        if (slot == 0) {
            group.size = 1;
        } else if (rec.field(0) != group.records[0].field(0)) {
            int line_count = 0;
            if (!kernel(group, line_count)) return false;
            total_alignments += line_count;
            // The record that ended the old group becomes the first of the new one. It survives
            // the kernel because emptying a group only resets its size; a kernel that erased
            // records would lose it.
            std::swap(group.records[0], group.records[slot]);
            group.size = 1;
        } else {
            ++group.size;
        }
    }
    if (sam.failed) {
        std::cerr << "Could not read SAM file: " << sam_path << "\n";
        return false;
    }
    // No later name closes the last group, so it is judged here. After a read error it is not,
    // since it may be incomplete.
    if (group.size > 0) {
        int line_count = 0;
        if (!kernel(group, line_count)) return false;
        total_alignments += line_count;
    }
    return true;
}

bool plain_wiggle_test(int64_t pos, int64_t truth, int wiggle) { return within(pos, truth, wiggle); }

// Looks for the truth near `pos` in the input genome's coordinates, where each step away uses up
// one base of the tolerance. With wiggle 5, the base 2 places away must map within 3 of the truth.
// This lets a position beside a deleted or shifted base still match. Positions are 1-based, and
// one outside the sequence is never correct.
bool map_wiggle_test(const std::vector<uint32_t>& values, int64_t pos, int64_t truth, int wiggle) {
    const int64_t n = static_cast<int64_t>(values.size());
    if (pos < 1 || pos > n) return false;
    const int64_t b = pos - 1;
    if (within(values[b], truth, wiggle)) return true;
    for (int64_t k = 1; k <= wiggle; ++k) {
        bool forward = b + k <= n - 1, backward = b - k >= 0;
        if (!forward && !backward) break;
        if (forward && within(values[b + k], truth, wiggle - k)) return true;
        if (backward && within(values[b - k], truth, wiggle - k)) return true;
    }
    return false;
}

// The map's transparent comparison allows a lookup by string_view without building a string. The
// pointer stays valid while the entry is in the map.
const std::vector<uint32_t>* find_reference(const coordinate_map& map, std::string_view name) {
    auto it = map.find(name);
    if (it != map.end()) return &it->second;
    std::cerr << "reference not found in map: " << name << "\n";
    return nullptr;
}

// Fields 9 and 10, counted from 0, are the sequence and qualities; they exist because shorter
// records were skipped when read. The FASTQ name is the cut one if cut_qname is set.
void write_wrong_read(const qname_group_t& group, output_file_t& wrong_sam, output_file_t& wrong_fq) {
    for (size_t r = 0; r < group.size; ++r) {
        const sam_record_t& rec = group[r];
        for (size_t f = 0; f < rec.field_count(); ++f) {
            wrong_sam.buffer += rec.field(f);
            wrong_sam.buffer += '\t';
        }
        wrong_sam.buffer += '\n';
        std::string& fq = wrong_fq.buffer;
        fq += '@';
        fq += rec.field(0);
        fq += '\n';
        fq += rec.field(9);
        fq += "\n+\n";
        fq += rec.field(10);
        fq += '\n';
    }
    flush_output_chunk(wrong_sam);
    flush_output_chunk(wrong_fq);
}

// `total` comes from the command line and is not counted from the SAM file. Mapped lines are
// shares of it, while correct lines are shares of the matching mapped count: with 100 reads, 90
// mapped and 81 correct, the second share is 81 of 90.
void print_check_statistics(std::ostream& out, uint64_t total, const check_counts_t& c, int min_mapq,
                            int64_t total_alignments) {
    auto line = [&out](const std::string& label, int64_t number, uint64_t of, int64_t part) {
        out << label << number << " ";
        output_percentage(out, of, uint64_t(part));
        out << std::endl;
    };
    const std::string mapq = std::to_string(min_mapq);
    out << "Total reads:          " << total << std::endl;
    line("Total reads mapped:   ", c.mapped, total, c.mapped);
    line("Total reads correct:  ", c.correct, uint64_t(c.mapped), c.correct);
    line("Total unique mapped:  ", c.unique_mapped, total, c.unique_mapped);
    line("Total unique correct: ", c.unique_correct, uint64_t(c.unique_mapped), c.unique_correct);
    line("Total mapq>=" + mapq + " mapped:  ", c.mapq_mapped, total, c.mapq_mapped);
    line("Total mapq>=" + mapq + " correct: ", c.mapq_correct, uint64_t(c.mapq_mapped), c.mapq_correct);
    line("Total multi mapped:   ", c.mapped - c.unique_mapped, total, c.mapped - c.unique_mapped);
    line("Total multi correct:  ", c.correct - c.unique_correct, uint64_t(c.mapped - c.unique_mapped),
         c.correct - c.unique_correct);
    out << "Total alignments:     " << total_alignments << std::endl;
}

namespace {

bool create_output(output_file_t& file, const std::string& path, const char* message) {
    if (open_output_file(file, path)) return true;
    std::cerr << message << path << "\n";
    return false;
}

// Hands the rest of the buffer to the file and closes it; false (reported) on any failure.
bool finish_output(output_file_t& file, const char* message) {
    if (close_output_file(file)) return true;
    std::cerr << message << file.name << "\n";
    return false;
}

}  // namespace

bool read_checker_args(const command_args& args, size_t own, checker_setup_t& setup, int& wiggle,
                       size_t& first_own) {
    // Five fixed words plus the checker's own. With own = 1, six words mean no map and seven mean
    // that a map path comes first and shifts the rest by one. print_lengths and cut_qname are not
    // set here.
    const size_t plain = 5 + own;
    if (args.size() != plain && args.size() != plain + 1) return false;
    size_t w = 0;
    if (args.size() == plain + 1) {
        setup.has_map = true;
        setup.map_path = args[w++];
    }
    setup.sam_path = args[w];
    wiggle = strTo<int>(args[w + 1]);
    setup.total = strTo<unsigned long long>(args[w + 2]);
    setup.min_mapq = strTo<int>(args[w + 3]);
    first_own = w + 4;
    setup.prefix = args[w + 4 + own];
    return true;
}

int run_checker(const checker_setup_t& setup, const checker_kernel& kernel) {
    static const char* const FQ_MESSAGE = "Could not write to fq file: ";
    static const char* const SAM_MESSAGE = "Could not write to out sam file: ";
    static const char* const ERR_MESSAGE = "Could not write to out err file: ";

    checker_state_t state;
    state.has_map = setup.has_map;
    std::ifstream map_file;
    if (state.has_map) {
        map_file.open(setup.map_path, std::ios::binary);
        if (!map_file) {
            std::cerr << "Could not open map file: " << setup.map_path << "\n";
            return 1;
        }
    }
    line_reader_t sam;
    if (!open_line_reader(sam, setup.sam_path)) {
        std::cerr << "Could not open SAM file: " << setup.sam_path << "\n";
        return 1;
    }
    const std::string fq_path = setup.prefix + "_wrong.fq";
    const std::string sam_path = setup.prefix + "_wrong.sam";
    const std::string err_path = setup.prefix + ".err";
    std::vector<std::string> inputs = {setup.sam_path};
    if (state.has_map) inputs.push_back(setup.map_path);
    // Must come before the outputs are opened, because opening one truncates it and would destroy
    // an input of the same name.
    if (output_is_an_input({fq_path, sam_path, err_path}, inputs) || standard_output_is_an_input(inputs)) return 1;
    if (!create_output(state.wrong_fq, fq_path, FQ_MESSAGE)) return 1;
    if (!create_output(state.wrong_sam, sam_path, SAM_MESSAGE)) return 1;
    if (!create_output(state.err, err_path, ERR_MESSAGE)) return 1;

    if (state.has_map) {
        bool loaded = false;
        // A short file can describe a very long run, so expanding it may exhaust memory even when
        // the map is well formed.
        try {
            loaded = load_coordinate_map(map_file, state.map, setup.print_lengths);
        } catch (const std::bad_alloc&) {
            std::cerr << "Not enough memory for map file: " << setup.map_path << "\n";
            return 1;
        }
        if (!loaded) {
            if (map_file.bad()) std::cerr << "Could not read map file: " << setup.map_path << "\n";
            return 1;
        }
    }

    int64_t total_alignments = 0;
    bool read_all = read_qname_groups(
        sam, setup.sam_path, setup.cut_qname,
        [&](qname_group_t& group, int& line_count) { return kernel(group, state, line_count); },
        total_alignments);
    if (read_all) print_check_statistics(std::cout, setup.total, state.counts, setup.min_mapq, total_alignments);

    bool written = finish_output(state.wrong_fq, FQ_MESSAGE);
    // finish_output stands first in the condition so that each file is closed and reported even
    // after an earlier one failed.
    written = finish_output(state.wrong_sam, SAM_MESSAGE) && written;
    written = finish_output(state.err, ERR_MESSAGE) && written;
    return read_all && written ? 0 : 1;
}
