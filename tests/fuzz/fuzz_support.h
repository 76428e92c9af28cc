#pragma once
// What the fuzz targets of `align` share: a fixed genome and its indexes, read
// files held in memory, an aligner set up exactly as the command sets it up
// (options, index, one worker), and the checks every SAM line must pass.
//
// Set KELVORA_FUZZ_VERBOSE=1 to see the program's own messages, which the
// targets otherwise swallow, and KELVORA_FUZZ_DIR to a folder to keep the
// genome and indexes there.
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "aligner/align_options.h"
#include "aligner/index_loader.h"
#include "aligner/pairing.h"
#include "aligner/run_params.h"
#include "aligner/worker_loop.h"
#include "aligner/worker_state.h"
#include "common/mt_random.h"
#include "index/index_command.h"
#include "index/index_file.h"
#include "kernels/kernel_types.h"

namespace fuzz_support {

// A failed check: the message, then abort() so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n%s\n", what.c_str(), detail.substr(0, 4000).c_str());
    std::abort();
}

inline void check(bool ok, const std::string& what, const std::string& detail = "") {
    if (!ok) fail(what, detail);
}

// The program's messages go nowhere (the sanitizers and the fuzzer write to
// the C stream stderr, which stays).
inline void quiet_streams() {
    static std::ofstream null_out("/dev/null");
    const char* verbose = std::getenv("KELVORA_FUZZ_VERBOSE");
    if (verbose != nullptr && *verbose != '\0' && *verbose != '0') return;
    std::cout.rdbuf(null_out.rdbuf());
    std::cerr.rdbuf(null_out.rdbuf());
}

// A folder under /tmp for the process's files, removed at its exit.
inline const std::string& work_dir() {
    static const std::string dir = [] {
        const char* kept = std::getenv("KELVORA_FUZZ_DIR");
        if (kept != nullptr && *kept != '\0') return std::string(kept);
        char templ[] = "/tmp/kelvora-fuzz-XXXXXX";
        const char* made = mkdtemp(templ);
        if (made == nullptr) fail("cannot create a work folder", "");
        std::string d = made;
        static std::string to_remove;
        to_remove = d;
        std::atexit([] { std::system(("rm -rf '" + to_remove + "'").c_str()); });
        return d;
    }();
    return dir;
}

// A file in memory that the readers open by name (/proc/self/fd/N).
struct memory_file {
    int fd = -1;
    std::string path;

    memory_file() = default;
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    ~memory_file() {
        if (fd >= 0) close(fd);
    }

    void set(const uint8_t* data, size_t size) {
        if (fd < 0) {
            fd = memfd_create("kelvora-fuzz", 0);
            if (fd < 0) fail("memfd_create failed", "");
            path = "/proc/self/fd/" + std::to_string(fd);
        }
        if (ftruncate(fd, 0) != 0) fail("ftruncate failed", "");
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) fail("pwrite failed", "");
            done += static_cast<size_t>(n);
        }
    }
    void set(const std::string& text) { set(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
};

// Descriptors the process holds: a target checks that a run leaves none open.
inline int open_descriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (readdir(d) != nullptr) ++n;
    closedir(d);
    return n;
}

inline std::string random_letters(MT_random& rng, size_t n) {
    std::string s(n, 'A');
    for (char& c : s) c = "ACGT"[rng.random_base()];
    return s;
}

// Seven sequences with what reads meet in real genomes: exact and changed
// repeats, a homopolymer and a tandem repeat (k-mers everywhere), N runs,
// lower case, a sequence shorter than a read and one of a single base.
inline std::string fixture_genome() {
    MT_random rng;
    std::string chr1 = random_letters(rng, 4000);
    const std::string repeat = chr1.substr(500, 300);
    chr1.replace(2000, 300, repeat);
    std::string changed = repeat;
    changed[150] = changed[150] == 'A' ? 'C' : 'A';
    chr1.replace(3200, 300, changed);
    std::string chr2 = random_letters(rng, 700) + std::string(200, 'A') + random_letters(rng, 300) +
                       std::string(50, 'N') + random_letters(rng, 250);
    for (size_t i = 1000; i < 1100; ++i) chr2[i] = static_cast<char>(chr2[i] - 'A' + 'a');
    std::string chr3 = random_letters(rng, 30);
    std::string chr4 = random_letters(rng, 600);
    std::string chr5;
    while (chr5.size() < 400) chr5 += "ACGTTG";
    std::string chr6 = random_letters(rng, 1);
    std::string chr7 = repeat + random_letters(rng, 200);
    const std::pair<const char*, std::string*> seqs[] = {{"chr1", &chr1}, {"chr2 with words", &chr2},
                                                         {"chr3", &chr3}, {"chr4", &chr4}, {"chr5", &chr5},
                                                         {"chr6", &chr6}, {"chr7", &chr7}};
    std::string fa;
    for (const auto& s : seqs) {
        fa += std::string(">") + s.first + "\n";
        for (size_t i = 0; i < s.second->size(); i += 70) fa += s.second->substr(i, 70) + "\n";
    }
    return fa;
}

// The fixture genome's FASTA file in the work folder.
inline const std::string& fixture_genome_file() {
    static const std::string path = [] {
        const std::string p = work_dir() + "/genome.fa";
        std::ofstream(p) << fixture_genome();
        return p;
    }();
    return path;
}

// The index of the fixture genome in one mode, built once by the `index` command.
inline std::string fixture_index(int mode) {
    const std::string path = work_dir() + "/genome." + std::to_string(mode) + ".idx";
    if (access(path.c_str(), F_OK) == 0) return path;
    // Span 12 in the contiguous modes, 12 + 4 in the spaced ones.
    if (index({"-I", std::to_string(mode), fixture_genome_file(), "12", path}) != 0)
        fail("cannot build the fixture index", path);
    return path;
}

// An aligner as `align` sets it up before its workers start, with one worker
// that the targets drive batch by batch in their own thread.
struct road_t {
    std::unique_ptr<uint8_t[]> table{gen_mm_table()};
    ferro_params_t p;
    std::unique_ptr<worker_t> w;
    pair_state_t pair;
    memory_file reads[2];

    road_t() {
        p.mm_table = table.get();
        p.num_strings = make_num_strings(p.num_strings_count);
    }
    ~road_t() {
        if (w)
            for (vector_sw& v : w->vsw) v.clear();
        p.mm_table = nullptr;
    }
};

// Options (after -1 and, when paired, -2), index and worker; the status of the
// first step that fails (0 when all went well).
inline int set_up_road(road_t& r, const std::string& index_path, bool paired, std::vector<std::string> options) {
    for (int i = 0; i < (paired ? 2 : 1); ++i) r.reads[i].set(std::string("@r\nACGT\n+\nIIII\n"));
    std::vector<std::string> words = {"-1", r.reads[0].path};
    if (paired) words.insert(words.end(), {"-2", r.reads[1].path});
    words.insert(words.end(), options.begin(), options.end());
    ferro_params_t& p = r.p;
    if (int status = read_align_options(p, index_path, words)) return status;
    p.num_read_files = p.paired ? 2 : 1;
    for (int i = 0; i < p.num_read_files; ++i) p.readers[i] = std::make_unique<fast>();
    index_reader in;
    if (int status = open_index(p, in, index_path)) return status;
    if (int status = load_index(p, in, words)) return status;
    r.w = std::make_unique<worker_t>();
    start_worker(*r.w, p);
    return 0;
}

// Option sets that reach every stage and the limits of the options; the
// first byte of an input chooses one, with the index mode it runs on.
struct variant_t {
    int mode;
    std::vector<std::string> options;
};

// One set-up road per variant, made once for the process.
inline std::vector<std::unique_ptr<road_t>> make_roads(const std::vector<variant_t>& variants, bool paired) {
    quiet_streams();
    std::vector<std::unique_ptr<road_t>> made;
    for (const variant_t& v : variants) {
        made.push_back(std::make_unique<road_t>());
        if (set_up_road(*made.back(), fixture_index(v.mode), paired, v.options) != 0)
            fail("cannot set up the road", std::to_string(v.mode));
    }
    return made;
}

inline std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> f;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return f;
        at = tab + 1;
    }
}

// Reference and query lengths of a CIGAR; false when it is not a CIGAR.
inline bool cigar_lengths(const std::string& cigar, long& ref, long& query) {
    ref = query = 0;
    long n = 0;
    bool digits = false;
    for (char c : cigar) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            digits = true;
            continue;
        }
        if (!digits) return false;
        switch (c) {
        case 'M': case '=': case 'X': ref += n; query += n; break;
        case 'D': case 'N': ref += n; break;
        case 'I': case 'S': query += n; break;
        case 'H': case 'P': break;
        default: return false;
        }
        n = 0;
        digits = false;
    }
    return !digits && !cigar.empty();
}

inline long tag_value(const std::vector<std::string>& f, const char* tag, bool& found) {
    found = false;
    for (size_t i = 11; i < f.size(); ++i)
        if (f[i].compare(0, 5, tag) == 0) {
            found = true;
            return std::strtol(f[i].c_str() + 5, nullptr, 10);
        }
    return 0;
}

// A placed read against the genome the run holds: NM counts the mismatches
// (every letter other than A, C, G, T among them) and gap bases of the CIGAR,
// '=' and 'X' say what they mean, and MD spells the genome's letters at
// mismatches and deletions.
inline void check_against_genome(const ferro_params_t& p, const std::vector<std::string>& f, const seq_entry_t& in,
                                 const std::string& line) {
    const std::string& seq = f[9];
    auto ref_letter = [&p](uint64_t i) { return "ACGT"[p.genome.base(i)]; };
    uint64_t ref = static_cast<uint64_t>(in.start - 1 + std::strtol(f[3].c_str(), nullptr, 10) - 1);
    size_t q = 0;
    long mismatches = 0, gap_bases = 0, n = 0;
    std::string md_want;  // MD rebuilt from the alignment
    long run = 0;
    for (char c : f[5]) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            continue;
        }
        for (long i = 0; i < n; ++i) {
            if (c == 'M' || c == '=' || c == 'X') {
                const char r = ref_letter(ref++);
                const bool same = (seq[q++] & ~0x20) == r;
                check(c != '=' || same, "'=' over a mismatch", line);
                check(c != 'X' || !same, "'X' over a match", line);
                if (same) {
                    ++run;
                } else {
                    ++mismatches;
                    md_want += std::to_string(run) + r;
                    run = 0;
                }
            } else if (c == 'I') {
                ++q, ++gap_bases;
            } else if (c == 'S') {
                ++q;
            } else if (c == 'D' || c == 'N') {
                if (i == 0) md_want += std::to_string(run) + "^", run = 0;
                md_want += ref_letter(ref++);
                ++gap_bases;
            }
        }
        n = 0;
    }
    md_want += std::to_string(run);
    bool found = false;
    const long nm = tag_value(f, "NM:i:", found);
    if (found) check(nm == mismatches + gap_bases, "NM is not the CIGAR's edits against the genome", line);
    for (size_t i = 11; i < f.size(); ++i)
        if (f[i].compare(0, 5, "MD:Z:") == 0) check(f[i].substr(5) == md_want, "MD is not " + md_want, line);
}

// One SAM record line of the run: the columns the format fixes, a placement
// that lies inside one sequence and covers the read, and its edits.
inline void check_sam_line(const ferro_params_t& p, const std::string& line, const std::string& qname) {
    const std::vector<std::string> f = split_tabs(line);
    check(f.size() >= 11, "fewer than 11 columns", line);
    check(f[0] == (qname.empty() ? "*" : qname), "QNAME is not the read's name '" + qname + "'", line);
    char* end = nullptr;
    const long flag = std::strtol(f[1].c_str(), &end, 10);
    check(!f[1].empty() && *end == '\0' && flag >= 0 && flag < 4096, "FLAG", line);
    const std::string& seq = f[9];
    const std::string& qual = f[10];
    check(!seq.empty() && !qual.empty(), "empty SEQ or QUAL", line);
    check(qual == "*" || qual.size() == seq.size(), "QUAL length differs from SEQ", line);
    if (flag & 4) return;
    check(seq != "*", "a placed read without bases", line);
    long ref = 0, query = 0;
    check(cigar_lengths(f[5], ref, query), "CIGAR", line);
    check(query == static_cast<long>(seq.size()), "CIGAR query length differs from SEQ", line);
    const long pos = std::strtol(f[3].c_str(), nullptr, 10);
    check(pos >= 1, "POS below 1", line);
    const seq_entry_t* in = nullptr;
    for (const seq_entry_t& s : p.sequences)
        if (s.name == f[2]) in = &s;
    check(in != nullptr, "RNAME is not a sequence", line);
    check(pos + ref - 1 <= in->end - in->start + 1, "the placement runs past its sequence's end", line);
    check_against_genome(p, f, *in, line);
}

// The two lines of a pair say the same of each other: a first and a last mate
// (in either order: a placed mate 2 comes before an unplaced mate 1), each
// one's mate-unmapped flag the other's unmapped flag, and for two placed mates
// each one's RNEXT and PNEXT the other's RNAME and POS.
inline void check_mates(const std::string& first, const std::string& last) {
    const std::vector<std::string> a = split_tabs(first), b = split_tabs(last);
    const long fa = std::strtol(a[1].c_str(), nullptr, 10), fb = std::strtol(b[1].c_str(), nullptr, 10);
    const std::string both = first + "\n" + last;
    check((fa & 1) && (fb & 1), "a mate without the paired flag", both);
    check(((fa & 0xC0) == 0x40 && (fb & 0xC0) == 0x80) || ((fa & 0xC0) == 0x80 && (fb & 0xC0) == 0x40),
          "not a first and a last mate", both);
    check(((fa & 8) != 0) == ((fb & 4) != 0) && ((fb & 8) != 0) == ((fa & 4) != 0), "mate-unmapped flags", both);
    if ((fa & 4) || (fb & 4)) return;
    auto next_is = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
        return (x[6] == "=" ? x[2] : x[6]) == y[2] && x[7] == y[3];
    };
    check(next_is(a, b) && next_is(b, a), "RNEXT and PNEXT are not the mate's RNAME and POS", both);
}

inline size_t count_lines(const std::string& text, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < text.size(); ++i) n += text[i] == '\n';
    return n;
}

// Reads the read file(s) batch by batch through the worker's road as the
// worker loop does, checking every record's text. Each record (pair) must give
// one SAM line per mate, or text in a hybrid buffer.
inline void run_batches(road_t& r) {
    ferro_params_t& p = r.p;
    worker_t& w = *r.w;
    p.read_error = false;
    for (int i = 0; i < p.num_read_files; ++i) p.readers[i]->open(r.reads[i].path);
    const size_t lines_per_record = p.paired ? 2 : 1;
    bool stop = false;
    while (!stop) {
        const int count = take_batch(p, w, stop);
        if (count == 0) break;
        w.sam_buffer.clear();
        w.hybrid_buffer1.clear();
        w.hybrid_buffer2.clear();
        for (int i = 0; i < count; ++i) {
            const size_t sam_at = w.sam_buffer.size();
            const size_t side_at = w.hybrid_buffer1.size() + w.hybrid_buffer2.size();
            align_record(w, p, r.pair, i);
            const size_t lines = count_lines(w.sam_buffer, sam_at);
            const bool to_side = w.hybrid_buffer1.size() + w.hybrid_buffer2.size() > side_at;
            const std::string name = w.batch[p.paired ? 1 : 0][i].name;
            check(to_side ? lines == 0 : lines == lines_per_record,
                  "a record gave " + std::to_string(lines) + " SAM lines" + (to_side ? " and hybrid text" : ""),
                  w.sam_buffer.substr(sam_at));
            check(w.sam_buffer.empty() || w.sam_buffer.back() == '\n', "SAM text without its line end",
                  w.sam_buffer.substr(sam_at));
            size_t at = sam_at;
            std::string pair_lines[2];
            for (size_t l = 0; l < lines; ++l) {
                const size_t nl = w.sam_buffer.find('\n', at);
                const std::string line = w.sam_buffer.substr(at, nl - at);
                check_sam_line(p, line, name);
                if (l < 2) pair_lines[l] = line;
                at = nl + 1;
            }
            if (p.paired && lines == 2) check_mates(pair_lines[0], pair_lines[1]);
        }
        w.local_nw_sw_count = 0;
    }
    w.sam_buffer.clear();
    w.hybrid_buffer1.clear();
    w.hybrid_buffer2.clear();
    for (int i = 0; i < p.num_read_files; ++i) p.readers[i]->close();
}

}  // namespace fuzz_support
