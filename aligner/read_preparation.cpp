/*
 * Turns records as read into what the alignment stages work on: trimmed text for both strands,
 * lengths, penalty limits and packed bases. start_read clears what the last read left in the
 * worker, prepare_mates then handles the text of all mates, and pack_mate runs at each mate's turn
 * because the k-mer lists it empties are shared by the mates. Mate 1 as read is held at
 * mate_reads[0][0] but mate 2 as read at [1][1], so that mates facing each other in the genome
 * fall on the same strand index.
 */
#include "aligner/read_preparation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "aligner/align_status.h"
#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "common/quality_tables.h"
#include "common/string_utils.h"

namespace {

constexpr int PHASE_CUT = 31;  // the phase-seq primer's letters cut from the read start

// Ends the process: a quality value outside its encoding.
[[noreturn]] void quality_error(const fast_t& r, int qual_format) {
    if (qual_format == 1 || qual_format == 2) {
        std::cerr << "ERROR: Quality format specification error: negative quality score\n"
                     "Please check the quality format specified!\n"
                  << r.name << '\n';
    } else if (qual_format == 3) {
        std::cerr << "ERROR: Solexa quality score out of range, should be between -5 and 62 (inclusive)\n"
                     "Please check the quality format specified!\n"
                  << r.qual << '\n';
    } else {
        std::cerr << "ERROR: unknown quality format\n";
    }
    // What was handed to the output streams stays written; nothing else runs
    // down while the other workers may still be busy.
    std::cerr.flush();
    // _Exit runs no destructors or exit handlers and need not flush C streams, so they are flushed
    // here first.
    std::fflush(nullptr);
    std::_Exit(ALIGN_BAD_QUALITY);
}

void reverse_complement(const fast_t& from, fast_t& to) {
    to = from;
    compleseq(to.seq);
    // The quality is reversed with the sequence so that each value stays with its letter.
    if (to.is_fastq) std::reverse(to.qual.begin(), to.qual.end());
}

void pack_strand(const std::string& seq, bit_DNA_t& bits, MT_random& rng, const uint8_t* table) {
    bits.clear();
    // Four letters share a byte: 101 letters need 26.
    bits.bytes.reserve(seq.size() / 4 + 1);
    bits.mm_table = table;
    for (char c : seq) bits.append(c, rng);
}

}  // namespace

void cut_barcode(fast_t& r, int b, std::string& barcode) {
    // A read of exactly b letters is left whole too, since the cut would empty it; the barcode
    // then keeps the empty value from start_read.
    if (b <= 0 || static_cast<size_t>(b) >= r.seq.size()) return;
    barcode.assign(r.seq, 0, static_cast<size_t>(b));
    r.seq.erase(0, static_cast<size_t>(b));
    if (r.is_fastq && static_cast<size_t>(b) < r.qual.size()) r.qual.erase(0, static_cast<size_t>(b));
}

bool decode_quality(fast_t& r, int qual_format) {
    if (qual_format == 0 || !r.is_fastq) return true;
    for (char& c : r.qual) {
        // char may be signed; without the cast, bytes above 127 would turn negative.
        const int x = static_cast<unsigned char>(c);
        if (qual_format == 1 || qual_format == 2) {
            if (x < 64) return false;
            // Moves the offset from 64 to 33: 'h' (104) becomes 'I' (73), Phred 40 in both.
            c = static_cast<char>(x - 31);
        } else if (qual_format == 3) {
            // The range test also keeps the table index between 0 and 67.
            if (x < 59 || x > 126) return false;
            c = static_cast<char>(qual::solexa2phred32_table[x - 59] + 33);
        } else {
            return false;
        }
    }
    return true;
}

void trim_quality(fast_t& r, int q, int lmin) {
    if (!r.is_fastq) return;
    const int64_t n = static_cast<int64_t>(r.qual.size());
    if (n == 0) return;
    int64_t kept = 0;
    if (q > 0) {
        if (n < lmin) return;
        // The scan stops at index lmin - 1, so at least lmin letters are kept.
        const int64_t last = lmin > 0 ? lmin - 1 : 0;
        int64_t sum = 0, best = 0, best_pos = n - 1;
        for (int64_t i = n - 1; i >= last; --i) {
            // Sums q minus the Phred value from the 3' end and cuts behind the highest sum. With q
            // = 20, lmin = 1 and values 30 30 30 12 5 10, the sums run 10, 25, 33, 23, 13, 3; the
            // peak is at index 3, so 4 letters stay. A sum below zero ends the scan, and without a
            // positive sum nothing is cut.
            sum += int64_t(q) - (static_cast<unsigned char>(r.qual[static_cast<size_t>(i)]) - 33);
            if (sum < 0) break;
            if (sum > best) {
                best = sum;
                best_pos = i;
            }
        }
        kept = best_pos + 1;
    }
    if (kept >= n) return;
    // The size test keeps resize from lengthening a sequence that is shorter than its quality.
    if (static_cast<int64_t>(r.seq.size()) > kept) r.seq.resize(static_cast<size_t>(kept));
    r.qual.resize(static_cast<size_t>(kept));
}

void cut_phase_primer(fast_t& r) {
    // The shortest read that is cut has 33 letters and keeps 2.
    if (r.seq.size() <= 32) return;
    r.seq.erase(0, PHASE_CUT);
    // A quality shorter than the cut (a record cut short) loses all it has.
    if (r.is_fastq) r.qual.erase(0, std::min<size_t>(PHASE_CUT, r.qual.size()));
}

void start_read(worker_t& w) {
    for (int m = 0; m < 2; ++m) {
        w.mate_store[m].clear();
        for (int s = 0; s < 2; ++s) {
            w.hit_kmer_pos[m][s].clear();
            w.repeat_kmer_pos[m][s].clear();
        }
        // A skip flag left from the previous read would make the k-mer listing return at once.
        w.mate_skipped[m] = false;
        w.mate_found[m] = false;
        w.mate_tried[m] = false;
    }
    w.barcode_mate1.clear();
    w.barcode_mate2.clear();
}

void prepare_mates(worker_t& w, const ferro_params_t& p, const fast_t& mate1, const fast_t* mate2) {
    const int mates = p.paired && mate2 ? 2 : 1;
    w.mate_reads[0][0] = mate1;
    if (mates == 2) w.mate_reads[1][1] = *mate2;
    std::string* barcodes[2] = {&w.barcode_mate1, &w.barcode_mate2};
    // Index [m][m] is the record as read for either mate. The barcode goes first, so its letters
    // take no part in the later trimming.
    for (int m = 0; m < mates; ++m) cut_barcode(w.mate_reads[m][m], p.barcode_len, *barcodes[m]);
    // Decoding must come before trimming, which expects qualities with offset 33.
    for (int m = 0; m < mates; ++m)
        if (!decode_quality(w.mate_reads[m][m], p.qual_format)) quality_error(w.mate_reads[m][m], p.qual_format);
    if (p.trim)
        for (int m = 0; m < mates; ++m) trim_quality(w.mate_reads[m][m], p.trim_qual, p.min_read_len);
    if (p.phase_seq_trim)
        for (int m = 0; m < mates; ++m) cut_phase_primer(w.mate_reads[m][m]);
    // The other strand is made after all cuts, so both strands have the same letters and length.
    reverse_complement(w.mate_reads[0][0], w.mate_reads[0][1]);
    if (mates == 2) reverse_complement(w.mate_reads[1][1], w.mate_reads[1][0]);
    w.mate_len[0] = static_cast<int>(w.mate_reads[0][0].seq.size());
    w.mate_len[1] = mates == 2 ? static_cast<int>(w.mate_reads[1][0].seq.size()) : 0;
    // The limits follow from the lengths after trimming, and the k-mer listing relies on them to
    // reject reads.
    w.pen.set_mate_limits(w.mate_len[0], w.mate_len[1]);
}

void pack_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record) {
    w.read_name = batch_record.name;
    for (int s = 0; s < 2; ++s) pack_strand(w.mate_reads[m][s].seq, w.mate_bits[m][s], w.rng, p.mm_table);
    // The lists have one slot per strand and none per mate, and the k-mer listing appends: without
    // this, mate 2 would be searched with the k-mers of mate 1 as well.
    for (int s = 0; s < 2; ++s) {
        w.kmer_lists[s].clear();
        w.seen[s].clear();
        w.diag_list[s].clear();
    }
}
