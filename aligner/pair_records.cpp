/*
 * Formats the outcome of a read pair as two SAM lines, or diverts the reads to the two hybrid
 * buffers. write_pair_records takes a finished pair report and picks the layout for one or two
 * placed mates, while write_unmapped_pair serves pairs with no placement. Text is appended to the
 * worker's buffers field by field, so the order of the calls is the column order of the line. The
 * judged columns live in the shared w.columns, which holds one alignment at a time.
 */
#include "aligner/pair_records.h"

#include "aligner/pairing.h"
#include "aligner/run_params.h"
#include "aligner/sam_records.h"
#include "aligner/worker_state.h"
#include "kernels/cigar_md.h"

namespace {

using nums_t = std::vector<std::string>;

void put_int(std::string& out, const nums_t& nums, int64_t v) {
    if (v < 0) out += '-';
    // Adding 1 before negating keeps the smallest int64_t from overflowing: -5 becomes -(-4) = 4,
    // then 4 + 1 = 5.
    append_number(out, nums, v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v));
}

void put_tag(std::string& out, const nums_t& nums, const char* tag, int64_t v) {
    out += '\t';
    out += tag;
    put_int(out, nums, v);
}

// An empty text (a name-less record, a mate trimmed to nothing) is SAM's "*".
void put_text(std::string& out, const std::string& text) {
    if (text.empty()) out += '*';
    else out += text;
}

void put_column(std::string& out, const std::string& text) {
    out += '\t';
    put_text(out, text);
}

const std::string& barcode_of(const worker_t& w, int m) { return m == 0 ? w.barcode_mate1 : w.barcode_mate2; }

// A mate's placement as printed: its sequence and POS within it.
struct placed_t {
    const seq_entry_t* seq;
    uint64_t pos;
};

placed_t placed_at(const ferro_params_t& p, uint32_t pos) {
    const seq_entry_t& s = sequence_at(p, pos);
    // SAM positions count from 1, so a candidate lying exactly on s.start prints as 1.
    return {&s, static_cast<uint64_t>(pos - s.start + 1)};
}

// Judges the columns of mate m's candidate c on the SEQ its line prints, into w.columns.
const column_tags_t& judge_mate(worker_t& w, const ferro_params_t& p, int m, const align_loc_pair_t& c) {
    // The result is a reference to w.columns and is overwritten by the next judging, so a caller
    // must print one mate's columns before judging the other.
    judge_columns(c.cigar, w.mate_reads[m][c.forward ? 0 : 1].seq, p.genome, c.pos, p.num_strings, true, w.columns);
    return w.columns;
}

// NM to MD of a placed mate, from its judged columns.
void put_alignment_tags(std::string& out, const ferro_params_t& p, const column_tags_t& cols,
                        const align_loc_pair_t& c, int h0, int h1, int xl, int xr, char xt) {
    const nums_t& nums = p.num_strings;
    const mm_gap_t& g = c.gaps;
    // Mismatches come from the judged columns, gaps from the candidate. With 2 mismatches,
    // gap_open 1 and gap_ext 2, NM is 5, XM 2, XO 1 and XG 3.
    put_tag(out, nums, "NM:i:", static_cast<int64_t>(cols.mm) + g.gap_open + g.gap_ext);
    put_tag(out, nums, "XM:i:", cols.mm);
    put_tag(out, nums, "XO:i:", g.gap_open);
    put_tag(out, nums, "XG:i:", static_cast<int64_t>(g.gap_open) + g.gap_ext);
    put_tag(out, nums, "H0:i:", h0);
    put_tag(out, nums, "H1:i:", h1);
    put_tag(out, nums, "XL:i:", xl);
    put_tag(out, nums, "XR:i:", xr);
    out += "\tXT:A:";
    out += xt;
    out += "\tMD:Z:";
    out += cols.md;
}

void put_qualities(std::string& out, const nums_t& nums, int am, int sm) {
    put_tag(out, nums, "AM:i:", am);
    put_tag(out, nums, "SM:i:", sm);
}

// XA of mate m: its sorted candidates but the reported one (by position, or
// by index when skip_index is set), at most max_hits + 1 entries, no empty tag.
void put_alternatives(std::string& out, worker_t& w, const ferro_params_t& p, int m,
                      const std::vector<align_loc_pair_t>& list, uint32_t skip_pos, int skip_index) {
    if (list.size() < 2 || p.max_hits < 2) return;
    const size_t before = out.size();
    out += "\tXA:Z:";
    int written = 0;
    // written is compared before the entry is added, so max_hits = 3 allows 4 entries. Skipped
    // candidates do not use up the allowance.
    for (size_t i = 0; i < list.size() && written <= p.max_hits; ++i) {
        if (skip_index >= 0 ? static_cast<int>(i) == skip_index : list[i].pos == skip_pos) continue;
        append_xa_entry(out, p, list[i], w.mate_reads[m][list[i].forward ? 0 : 1].seq, w.columns);
        ++written;
    }
    // Candidates can all be skipped when they share the reported position; cutting back to the old
    // length then removes the tag's prefix.
    if (written == 0) out.resize(before);
}

// Columns QNAME to FLAG.
void start_line(std::string& out, const worker_t& w, const nums_t& nums, int flag) {
    put_text(out, w.read_name);
    out += '\t';
    put_int(out, nums, flag);
}

void put_read(std::string& out, const fast_t& read) {
    put_column(out, read.seq);
    put_column(out, read.qual);
}

char both_placed_xt(char type, int h0) {
    // These three types are printed as they are; otherwise a unique best candidate gives U and a
    // tied one R.
    if (type == 'M' || type == 'W' || type == 'S') return type;
    return h0 < 2 ? 'U' : 'R';
}

// True sends the pair to the hybrid buffers instead of SAM. It takes at least one non-zero MAPQ,
// and both mates must pass both tests: with kmer_span 20 an xl of 29 passes and 30 does not. Both
// entries of rep.r must be set.
bool routes_both_placed(const ferro_params_t& p, const pair_report_t& rep) {
    if (!p.hybrid || (rep.mapq[0] == 0 && rep.mapq[1] == 0)) return false;
    for (int m = 0; m < 2; ++m) {
        const mm_gap_t& g = rep.r[m]->gaps;
        if (!(rep.xl[m] < 1.5 * p.kmer_span)) return false;
        if (static_cast<int64_t>(g.gap_open) + g.gap_ext > p.hybrid_gap) return false;
    }
    return true;
}

void write_both_placed(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    const nums_t& nums = p.num_strings;
    const align_loc_pair_t& a = *rep.r[0];
    const align_loc_pair_t& b = *rep.r[1];
    // Both placements are resolved before any output, because each line also prints the other
    // mate's sequence and position.
    const placed_t at[2] = {placed_at(p, a.pos), placed_at(p, b.pos)};
    const bool same = at[0].seq == at[1].seq;
    int64_t tlen = 0;
    if (same) {
        const int64_t pos1 = static_cast<int64_t>(at[0].pos), pos2 = static_cast<int64_t>(at[1].pos);
        // With mate 1 forward at 100 and a 50-base mate 2 at 300, tlen is 300 + 50 - 100 = 250.
        // With a 50-base mate 1 not forward at 300 and mate 2 at 100, it is 100 - 300 - 50 = -250.
        // Mate 2 prints the negated value, and mates on different sequences print 0.
        tlen = a.forward ? pos2 + w.mate_len[1] - pos1 : pos2 - pos1 - w.mate_len[0];
    }
    const int proper = ps.report_unpaired ? 0 : 0x2;
    // The strand bits are opposite for the two mates: forward clears 0x10 for mate 1 but sets it
    // for mate 2. A proper pair with both candidates forward therefore gets 99 and 147.
    const int flags[2] = {0x1 | 0x40 | proper | (a.forward ? 0 : 0x10) | (b.forward ? 0x20 : 0),
                          0x1 | 0x80 | proper | (a.forward ? 0 : 0x20) | (b.forward ? 0x10 : 0)};
    std::string& out = w.sam_buffer;
    for (int m = 0; m < 2; ++m) {
        const align_loc_pair_t& c = *rep.r[m];
        const int o = 1 - m;
        const column_tags_t& cols = judge_mate(w, p, m, c);
        start_line(out, w, nums, flags[m]);
        out += '\t';
        out += at[m].seq->name;
        out += '\t';
        append_number(out, nums, at[m].pos);
        out += '\t';
        put_int(out, nums, rep.mapq[m]);
        put_column(out, cols.cigar);
        out += '\t';
        if (same) out += '=';
        else out += at[o].seq->name;
        out += '\t';
        append_number(out, nums, at[o].pos);
        out += '\t';
        put_int(out, nums, m == 0 ? tlen : -tlen);
        put_read(out, w.mate_reads[m][c.forward ? 0 : 1]);
        const pair_counts_t& k = ps.counts;
        put_alignment_tags(out, p, cols, c, k.h0[m], k.h1[m], rep.xl[m], rep.xr[m], both_placed_xt(c.type, k.h0[m]));
        put_qualities(out, nums, rep.am, rep.sm[m]);
        append_tail(out, p, barcode_of(w, m));
        // The reported candidate comes from a concordant pair, so its index in this list is not
        // known and it is skipped by position. XA comes after the columns are printed, since
        // append_xa_entry is handed the same w.columns.
        put_alternatives(out, w, p, m, ps.pair_candidates[m], c.pos, -1);
        out += '\n';
    }
}

// FLAGs of the placed and the unplaced line, by placed mate and strand of its candidate.
constexpr int ONE_PLACED_FLAGS[2][2][2] = {{{105, 149}, {89, 165}}, {{153, 101}, {169, 85}}};

void write_one_placed(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    const int m = rep.placed, o = 1 - m;
    const align_loc_pair_t& r = *rep.r[m];
    // Decided before anything is appended, so a diverted pair leaves no partial line in
    // sam_buffer.
    if (p.hybrid && r.gaps.gap_open <= p.hybrid_gap) {
        write_hybrid_pair(w);
        return;
    }
    const nums_t& nums = p.num_strings;
    const int s = r.forward ? 0 : 1;
    std::string& out = w.sam_buffer;
    const column_tags_t& cols = judge_mate(w, p, m, r);

    // The table is indexed by placed mate, strand and line. A forward mate 1 gets 105 (paired,
    // mate unmapped, mate reverse, first) and its partner 149 (paired, unmapped, reverse, second).
    start_line(out, w, nums, ONE_PLACED_FLAGS[m][s][0]);
    out += '\t';
    append_rname_pos(out, p, r.pos);
    out += "\t0";
    put_column(out, cols.cigar);
    out += "\t*\t0\t0";
    put_read(out, w.mate_reads[m][s]);
    const char xt = ps.counts.h0[m] < 2 ? 'U' : 'R';
    put_alignment_tags(out, p, cols, r, ps.counts.h0[m], ps.counts.h1[m], 0, 0, xt);
    put_qualities(out, nums, 0, 0);
    append_tail(out, p, barcode_of(w, m));
    // The reported index is known here and takes precedence, so the 0 passed as position is not
    // used.
    put_alternatives(out, w, p, m, ps.pair_candidates[m], 0, rep.index);
    out += '\n';

    start_line(out, w, nums, ONE_PLACED_FLAGS[m][s][1]);
    out += "\t*\t0\t0\t*\t";
    append_rname_pos(out, p, r.pos);
    out += "\t0";
    // The unplaced mate is printed from the same slot s as the placed one, which matches the
    // strand bits chosen from the flag table.
    put_read(out, w.mate_reads[o][s]);
    put_qualities(out, nums, 0, 0);
    append_tail(out, p, barcode_of(w, o));
    out += '\n';
}

}  // namespace

void write_hybrid_pair(worker_t& w) {
    // Mate 1 is taken from slot 0 and mate 2 from slot 1, the same slots that write_unmapped_pair
    // prints. Both buffers are appended to in one call, which keeps the mates in step.
    append_hybrid_record(w.hybrid_buffer1, w.mate_reads[0][0], w.read_name, "/1");
    append_hybrid_record(w.hybrid_buffer2, w.mate_reads[1][1], w.read_name, "/2");
}

void write_pair_records(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    // This test has to come first: with one mate placed the other entry of rep.r is null, and
    // routes_both_placed dereferences both.
    if (rep.placed >= 0) {
        write_one_placed(w, p, ps, rep);
        return;
    }
    if (routes_both_placed(p, rep)) {
        write_hybrid_pair(w);
        return;
    }
    write_both_placed(w, p, ps, rep);
}

void write_unmapped_pair(worker_t& w, const ferro_params_t& p) {
    if (p.hybrid) {
        write_hybrid_pair(w);
        return;
    }
    const nums_t& nums = p.num_strings;
    std::string& out = w.sam_buffer;
    for (int m = 0; m < 2; ++m) {
        // 77 is 1 + 4 + 8 + 64 and 141 is 1 + 4 + 8 + 128: paired, read and mate both unmapped,
        // first or second in the pair, with no strand bit set.
        start_line(out, w, nums, m == 0 ? 77 : 141);
        out += "\t*\t0\t0\t*\t*\t0\t0";
        put_read(out, w.mate_reads[m][m]);
        put_qualities(out, nums, 0, 0);
        append_tail(out, p, barcode_of(w, m));
        out += '\n';
    }
}
