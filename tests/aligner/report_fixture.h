#pragma once
// A small run record and worker for the reporting tests: a two-sequence genome
// of plain bases, one read on both strands, and store entries made by hand.
#include <memory>
#include <string>

#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "common/string_utils.h"
#include "kernels/kernel_types.h"

namespace report_fixture {

// chr1 is positions 1-40 of the concatenation, chr2 41-80.
inline const std::string CHR1 = "ACGTTGCAAGGCTTAACCGGTATACGCGATATCCGGAATT";
inline const std::string CHR2 = "GATTACAGATTACACCCAGGGTTTAAACCCGGGTTTAAAC";

struct fixture {
    std::unique_ptr<uint8_t[]> table{gen_mm_table()};
    ferro_params_t p;
    std::unique_ptr<worker_t> w{new worker_t};

    fixture() {
        MT_random rng;
        p.genome = bit_DNA_t(CHR1 + CHR2, rng, table.get());
        p.sequences = {{1, 40, "chr1"}, {41, 80, "chr2"}};
        p.num_strings = make_num_strings(9500);
        p.kmer_span = 12;
        p.max_hits = 10;
        w->pen.max_mm[0] = 4;
        w->pen.max_ext = 50;
        // The read: chr2 positions 3-12 (concatenation 43-52) with its 5th base changed from A to C.
        set_read("r1", "TTACCGATTA", "ABCDEFGHIJ");
    }

    void set_read(const std::string& name, const std::string& seq, const std::string& qual, bool fastq = true) {
        w->read_name = name;
        fast_t& f = w->mate_reads[0][0];
        f.name = name;
        f.seq = seq;
        f.qual = fastq ? qual : "*";
        f.is_fastq = fastq;
        fast_t& r = w->mate_reads[0][1];
        r = f;
        compleseq(r.seq);
        if (fastq) r.qual.assign(f.qual.rbegin(), f.qual.rend());
        MT_random rng;
        w->mate_bits[0][0] = bit_DNA_t(f.seq, rng, table.get());
        w->mate_bits[0][1] = bit_DNA_t(r.seq, rng, table.get());
        w->mate_len[0] = static_cast<int>(seq.size());
    }

    // A store entry: score, strand, 1-based concatenation position, CIGAR, mismatches, gap opens, gap extensions.
    static align_loc_t loc(int score, bool forward, uint32_t pos, const std::string& cigar, int mm, int go = 0,
                           int ge = 0) {
        align_loc_t l;
        l.score = score;
        l.forward = forward;
        l.pos = pos;
        l.cigar = cigar;
        l.gaps.mm = mm;
        l.gaps.gap_open = go;
        l.gaps.gap_ext = ge;
        return l;
    }
    void add_best(const align_loc_t& l) {
        w->mate_store[0].best.push_back(l);
        w->mate_found[0] = true;
    }
    void add_second(const align_loc_t& l) { w->mate_store[0].second.push_back(l); }
    // Tried k-mers at these read positions on strand s, covering the read from 1 on.
    void tried(int s, std::initializer_list<int> positions) { w->hit_kmer_pos[0][s] = positions; }
};

}  // namespace report_fixture
