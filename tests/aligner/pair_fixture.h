#pragma once
// A run record and worker for the pairing tests: a genome of two random
// sequences (chr1, chr2), a pair of mates cut from it or made up, and store
// entries made by hand.
#include <memory>
#include <string>

#include "aligner/pairing.h"
#include "aligner/read_road.h"
#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "common/mt_random.h"
#include "common/string_utils.h"
#include "kernels/kernel_types.h"
#include "report_fixture.h"

namespace pair_fixture {

struct fixture {
    std::unique_ptr<uint8_t[]> table{gen_mm_table()};
    ferro_params_t p;
    std::unique_ptr<worker_t> w{new worker_t};
    pair_state_t ps;
    std::string text;  // the genome as letters: text[i] is position i + 1

    // Two sequences of `len` random bases each (chr1 from 1, chr2 from len + 1).
    explicit fixture(int len = 3000) {
        MT_random rng;
        set_genome({rand_mer(len, rng), rand_mer(len, rng)});
        p.num_strings = make_num_strings(9500);
        p.kmer_span = 12;
        p.max_hits = 10;
        p.paired = true;
    }
    // The vector workspaces are plain records: their owner frees them.
    ~fixture() {
        for (vector_sw& v : w->vsw) v.clear();
    }

    void set_genome(const std::vector<std::string>& seqs) {
        text.clear();
        p.sequences.clear();
        for (size_t i = 0; i < seqs.size(); ++i) {
            const int64_t start = static_cast<int64_t>(text.size()) + 1;
            text += seqs[i];
            p.sequences.push_back({start, static_cast<int64_t>(text.size()), "chr" + std::to_string(i + 1)});
        }
        MT_random rng;
        p.genome = bit_DNA_t(text, rng, table.get());
        p.genome_len = static_cast<int64_t>(text.size());
    }

    // The genome letters from 1-based pos on.
    std::string at(int64_t pos, int len) const { return text.substr(static_cast<size_t>(pos - 1), len); }
    static std::string revcomp(std::string s) {
        compleseq(s);
        return s;
    }

    // The limits of a mate of length len with max_mm mismatches and the default penalties.
    void set_limits(int m, int len, int max_mm, int gap_open = 1) {
        pen_tester& pen = w->pen;
        pen.read_len[m] = len;
        pen.max_mm[m] = max_mm;
        pen.max_gap_open[m] = gap_open;
        pen.max_ungapped_pen[m] = (pen.nw_mat + pen.nw_sub) * max_mm;
        pen.max_gapped_pen[m] = pen.max_ungapped_pen[m] + (pen.nw_ext + pen.nw_mat) * pen.max_ext + pen.nw_gap * gap_open;
        pen.best_pen[m] = pen.max_gapped_pen[m];
    }

    // Mates as read (FASTQ, or FASTA when qualities are not given); mate 2's
    // strand 0 is its reverse complement.
    void set_pair(const std::string& name, const std::string& seq1, const std::string& seq2, bool fastq = true) {
        w->read_name = name;
        const std::string* seqs[2] = {&seq1, &seq2};
        for (int m = 0; m < 2; ++m) {
            fast_t& as_read = w->mate_reads[m][m];
            as_read.name = name;
            as_read.seq = *seqs[m];
            as_read.is_fastq = fastq;
            as_read.qual = fastq ? std::string(seqs[m]->size(), m == 0 ? 'I' : '5') : "*";
            if (fastq) as_read.qual[0] = 'A';  // so that the reversed quality differs
            fast_t& other = w->mate_reads[m][1 - m];
            other = as_read;
            compleseq(other.seq);
            if (fastq) other.qual.assign(as_read.qual.rbegin(), as_read.qual.rend());
            MT_random rng;
            w->mate_bits[m][0] = bit_DNA_t(w->mate_reads[m][0].seq, rng, table.get());
            w->mate_bits[m][1] = bit_DNA_t(w->mate_reads[m][1].seq, rng, table.get());
            w->mate_len[m] = static_cast<int>(seqs[m]->size());
            set_limits(m, w->mate_len[m], 7);
        }
    }

    // The mates of the fragment of length t from 1-based genome position f: mate 1
    // its first len1 bases, mate 2 the reverse complement of its last len2.
    void set_fragment(int64_t f, int t, int len1 = 100, int len2 = 100) {
        set_pair("frag", at(f, len1), revcomp(at(f + t - len2, len2)));
    }

    static align_loc_t loc(int score, bool forward, uint32_t pos, const std::string& cigar = "100M", int mm = 0,
                           int go = 0, int ge = 0) {
        return report_fixture::fixture::loc(score, forward, pos, cigar, mm, go, ge);
    }
    void add_best(int m, const align_loc_t& l) {
        w->mate_store[m].best.push_back(l);
        w->mate_found[m] = true;
    }
    void add_second(int m, const align_loc_t& l) { w->mate_store[m].second.push_back(l); }

    std::vector<align_loc_pair_t>& list(int m) { return ps.pair_candidates[m]; }
};

// The tab-separated columns of each line of a SAM text.
inline std::vector<std::vector<std::string>> sam_lines(const std::string& sam) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < sam.size()) {
        size_t end = sam.find('\n', start);
        if (end == std::string::npos) end = sam.size();
        std::vector<std::string> cols;
        size_t a = start;
        while (true) {
            const size_t b = sam.find('\t', a);
            if (b == std::string::npos || b > end) {
                cols.push_back(sam.substr(a, end - a));
                break;
            }
            cols.push_back(sam.substr(a, b - a));
            a = b + 1;
        }
        lines.push_back(cols);
        start = end + 1;
    }
    return lines;
}

// Random letters that occur nowhere in the fixture's genome (a different seed stream).
inline std::string made_up(int len, int skip = 1) {
    MT_random rng;
    for (int i = 0; i < 100000 + skip; ++i) rng.genrand64_int64();
    return rand_mer(len, rng);
}

}  // namespace pair_fixture
