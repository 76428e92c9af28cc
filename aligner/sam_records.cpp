#include "aligner/sam_records.h"

#include "aligner/run_params.h"
#include "aligner/stage_types.h"
#include "aligner/worker_state.h"
#include "common/constants.h"
#include "kernels/cigar_md.h"

namespace {

// FLAG bits.
constexpr int FLAG_PAIRED = 0x1;
constexpr int FLAG_PROPER_PAIR = 0x2;
constexpr int FLAG_UNMAPPED = 0x4;
constexpr int FLAG_MATE_UNMAPPED = 0x8;
constexpr int FLAG_REVERSE = 0x10;       // this line's SEQ is the reverse complement of the read as read
constexpr int FLAG_MATE_REVERSE = 0x20;  // the other line's SEQ is
constexpr int FLAG_FIRST_MATE = 0x40;
constexpr int FLAG_SECOND_MATE = 0x80;

using nums_t = std::vector<std::string>;

// Strand s of mate m printed as SEQ is the reverse complement of the read as
// read: strand 0 of mate 1 and strand 1 of mate 2 are the reads as read.
bool printed_reverse(int m, int s) { return s != m; }

// FLAG of mate m's line of a pair, printing strand s of it beside strand
// mate_s of the other mate.
int pair_flag(int m, int s, int mate_s, bool unmapped, bool mate_unmapped, bool proper) {
    int flag = FLAG_PAIRED | (m == 0 ? FLAG_FIRST_MATE : FLAG_SECOND_MATE);
    if (proper) flag |= FLAG_PROPER_PAIR;
    if (unmapped) flag |= FLAG_UNMAPPED;
    if (mate_unmapped) flag |= FLAG_MATE_UNMAPPED;
    if (printed_reverse(m, s)) flag |= FLAG_REVERSE;
    if (printed_reverse(1 - m, mate_s)) flag |= FLAG_MATE_REVERSE;
    return flag;
}

// Where a line or its mate lies: the sequence and the 1-based POS within it;
// no sequence for "*" and POS 0.
struct place_t {
    const seq_entry_t* seq = nullptr;
    uint64_t pos = 0;
};

place_t place_of(const ferro_params_t& p, uint32_t pos) {
    const seq_entry_t& s = sequence_at(p, pos);
    return {&s, static_cast<uint64_t>(pos - s.start + 1)};
}

// The alternatives of an XA tag: the first list but the reported entry (by
// index, or every entry at the reported position), then the second list.
struct alternatives_t {
    const std::vector<align_loc_t>* first = nullptr;  // none: no XA tag
    const std::vector<align_loc_t>* then = nullptr;
    int skip_index = -1;
    uint32_t skip_pos = 0;  // used when skip_index < 0
};

// One record line: its columns and, for a placed line, its alignment tags.
struct sam_line_t {
    int flag = 0;
    place_t at;
    int mapq = 0;
    const align_loc_t* placed = nullptr;  // CIGAR and the NM to MD tags; none: "*" and no such tags
    int mate_index = 0;                   // which mate the line is (0 for a single read): XA is judged on its reads
    place_t mate;
    bool mate_same = false;  // RNEXT "=": both on one sequence
    int64_t tlen = 0;
    const fast_t* read = nullptr;  // SEQ and QUAL; the placed columns are judged on this SEQ
    int h0 = 0, h1 = 0, xl = 0, xr = 0;
    int xd = -1;  // single reads only; pair lines have no XD
    bool pair = false;  // AM and SM follow MD (or QUAL on an unplaced line)
    int am = 0, sm = 0;
    const std::string* barcode = nullptr;
    alternatives_t xa;
};

void append_signed(std::string& out, const nums_t& nums, int64_t v) {
    if (v < 0) out += '-';
    append_number(out, nums, v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v));
}

// A tab, the tag's text (its length known, so not measured per record) and the number.
template <size_t N>
void append_tag(std::string& out, const nums_t& nums, const char (&tag)[N], int64_t v) {
    out += '\t';
    out.append(tag, N - 1);
    append_signed(out, nums, v);
}

// An empty text (a name-less record, a read trimmed to nothing) is SAM's "*".
void append_text(std::string& out, const std::string& text) {
    if (text.empty()) out += '*';
    else out += text;
}

void append_column(std::string& out, const std::string& text) {
    out += '\t';
    append_text(out, text);
}

// RNAME and POS (or RNEXT and PNEXT), each after a tab.
void append_place(std::string& out, const nums_t& nums, const place_t& at) {
    out += '\t';
    if (at.seq) out += at.seq->name;
    else out += '*';
    out += '\t';
    append_number(out, nums, at.pos);
}

// NM: the judged mismatches and the gap bases.
int64_t edit_distance(int mm, const mm_gap_t& g) { return static_cast<int64_t>(mm) + g.gap_open + g.gap_ext; }

// XT: the rescue's letter for a rescued candidate, else U for a unique best, R for one of several.
char xt_letter(char type, int h0) {
    if (type == 'M' || type == 'W' || type == 'S') return type;
    return h0 < 2 ? 'U' : 'R';
}

// The optional tail: BC, RG, PU, LB and PG tags, each after a tab.
void append_tail(std::string& out, const ferro_params_t& p, const std::string& barcode) {
    if (p.barcode_len > 0) {
        out += "\tBC:Z:";
        out += barcode;
    }
    if (p.has_rg) {
        out += "\tRG:Z:";
        out += p.rg;
    }
    if (p.has_pu) {
        out += "\tPU:Z:";
        out += p.pu;
    }
    if (p.has_lb) {
        out += "\tLB:Z:";
        out += p.lb;
    }
    if (p.pg_tag) {
        out += "\tPG:Z:";
        out += PROG_NAME;
    }
}

// One XA entry: RNAME,[-]POS,CIGAR,NM; with its columns judged on `seq`, the
// read text of the candidate's strand, in the workspace `cols`.
void append_xa_entry(std::string& out, const ferro_params_t& p, const align_loc_t& c, const std::string& seq,
                     column_tags_t& cols) {
    judge_columns(c.cigar, seq, p.genome, c.pos, p.num_strings, false, cols);
    const place_t at = place_of(p, c.pos);
    out += at.seq->name;
    out += ',';
    if (!c.forward) out += '-';
    append_number(out, p.num_strings, at.pos);
    out += ',';
    out += cols.cigar;
    out += ',';
    append_number(out, p.num_strings, static_cast<uint64_t>(edit_distance(cols.mm, c.gaps)));
    out += ';';
}

// At most max_hits + 1 entries of mate m's candidates; a tag that would hold none is not written.
void append_alternatives(std::string& out, worker_t& w, const ferro_params_t& p, int m, const alternatives_t& xa) {
    if (xa.first == nullptr) return;
    auto entry = [&](const align_loc_t& c) {
        append_xa_entry(out, p, c, w.mate_reads[m][c.forward ? 0 : 1].seq, w.columns);
    };
    const size_t before = out.size();
    out += "\tXA:Z:";
    int written = 0;
    const std::vector<align_loc_t>& first = *xa.first;
    for (size_t i = 0; i < first.size() && written <= p.max_hits; ++i) {
        if (xa.skip_index >= 0 ? static_cast<int>(i) == xa.skip_index : first[i].pos == xa.skip_pos) continue;
        entry(first[i]);
        ++written;
    }
    if (xa.then != nullptr) {
        for (size_t i = 0; i < xa.then->size() && written <= p.max_hits; ++i) {
            entry((*xa.then)[i]);
            ++written;
        }
    }
    if (written == 0) out.resize(before);
}

void append_line(worker_t& w, const ferro_params_t& p, const sam_line_t& l) {
    const nums_t& nums = p.num_strings;
    std::string& out = w.sam_buffer;
    // The columns of a placed line, judged on the SEQ it prints.
    const column_tags_t& cols = w.columns;
    if (l.placed)
        judge_columns(l.placed->cigar, l.read->seq, p.genome, l.placed->pos, nums, true, w.columns);
    append_text(out, w.read_name);
    out += '\t';
    append_signed(out, nums, l.flag);
    append_place(out, nums, l.at);
    out += '\t';
    append_signed(out, nums, l.mapq);
    if (l.placed) append_column(out, cols.cigar);
    else out += "\t*";
    if (l.mate_same) {
        out += "\t=\t";
        append_number(out, nums, l.mate.pos);
    } else {
        append_place(out, nums, l.mate);
    }
    out += '\t';
    append_signed(out, nums, l.tlen);
    append_column(out, l.read->seq);
    append_column(out, l.read->qual);
    if (l.placed) {
        const align_loc_t& c = *l.placed;
        const mm_gap_t& g = c.gaps;
        append_tag(out, nums, "NM:i:", edit_distance(cols.mm, g));
        append_tag(out, nums, "XM:i:", cols.mm);
        append_tag(out, nums, "XO:i:", g.gap_open);
        append_tag(out, nums, "XG:i:", static_cast<int64_t>(g.gap_open) + g.gap_ext);
        append_tag(out, nums, "H0:i:", l.h0);
        append_tag(out, nums, "H1:i:", l.h1);
        append_tag(out, nums, "XL:i:", l.xl);
        append_tag(out, nums, "XR:i:", l.xr);
        if (l.xd >= 0) append_tag(out, nums, "XD:i:", l.xd);
        out += "\tXT:A:";
        out += xt_letter(c.type, l.h0);
        out += "\tMD:Z:";
        out += cols.md;
    }
    if (l.pair) {
        append_tag(out, nums, "AM:i:", l.am);
        append_tag(out, nums, "SM:i:", l.sm);
    }
    append_tail(out, p, *l.barcode);
    append_alternatives(out, w, p, l.mate_index, l.xa);
    out += '\n';
}

// The side-file form of a read as read: FASTQ, or FASTA for a read without qualities.
void append_hybrid_record(std::string& out, const fast_t& read, const std::string& name, const char* suffix) {
    // A read without qualities goes out as FASTA: a "*" quality line is no FASTQ.
    out += read.is_fastq ? '@' : '>';
    out += name;
    out += suffix;
    out += '\n';
    out += read.seq;
    out += '\n';
    if (!read.is_fastq) return;
    out += "+\n";
    out += read.qual;
    out += '\n';
}

// Both mates as read, "/1" to hybrid_buffer1 and "/2" to hybrid_buffer2.
void write_hybrid_pair(worker_t& w) {
    append_hybrid_record(w.hybrid_buffer1, w.mate_reads[0][0], w.read_name, "/1");
    append_hybrid_record(w.hybrid_buffer2, w.mate_reads[1][1], w.read_name, "/2");
}

// What hybrid routing looks at: the placed mates' MAPQ, XL and gaps.
struct routing_t {
    int placed = 0;  // mates (or the single read) placed
    bool pair = false;
    int mapq[2] = {0, 0};
    int xl[2] = {0, 0};
    const mm_gap_t* gaps[2] = {nullptr, nullptr};
};

// Whether hybrid mode sends the read or pair to the side files instead of the
// SAM lines: always when nothing is placed; a pair with one placed mate when
// its gap opens are few; otherwise when some MAPQ is non-zero and every placed
// line has a short XL and few gaps.
bool hybrid_takes(const ferro_params_t& p, const routing_t& r) {
    if (!p.hybrid) return false;
    if (r.placed == 0) return true;
    if (r.pair && r.placed == 1) return r.gaps[0]->gap_open <= p.hybrid_gap;
    bool some_mapq = false;
    for (int m = 0; m < r.placed; ++m) {
        some_mapq = some_mapq || r.mapq[m] != 0;
        if (!(r.xl[m] < 1.5 * p.kmer_span)) return false;
        if (static_cast<int64_t>(r.gaps[m]->gap_open) + r.gaps[m]->gap_ext > p.hybrid_gap) return false;
    }
    return some_mapq;
}

const std::string& barcode_of(const worker_t& w, int m) { return m == 0 ? w.barcode_mate1 : w.barcode_mate2; }

void write_both_placed(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    const align_loc_pair_t& a = *rep.r[0];
    const align_loc_pair_t& b = *rep.r[1];
    const place_t at[2] = {place_of(p, a.pos), place_of(p, b.pos)};
    const bool same = at[0].seq == at[1].seq;
    int64_t tlen = 0;
    if (same) {
        const int64_t pos1 = static_cast<int64_t>(at[0].pos), pos2 = static_cast<int64_t>(at[1].pos);
        tlen = a.forward ? pos2 + w.mate_len[1] - pos1 : pos2 - pos1 - w.mate_len[0];
    }
    const int strand[2] = {a.forward ? 0 : 1, b.forward ? 0 : 1};
    for (int m = 0; m < 2; ++m) {
        const align_loc_pair_t& c = *rep.r[m];
        const int o = 1 - m;
        sam_line_t l;
        l.flag = pair_flag(m, strand[m], strand[o], false, false, !ps.report_unpaired);
        l.at = at[m];
        l.mapq = rep.mapq[m];
        l.placed = &c;
        l.mate_index = m;
        l.mate = at[o];
        l.mate_same = same;
        l.tlen = m == 0 ? tlen : -tlen;
        l.read = &w.mate_reads[m][strand[m]];
        l.h0 = ps.counts.h0[m];
        l.h1 = ps.counts.h1[m];
        l.xl = rep.xl[m];
        l.xr = rep.xr[m];
        l.pair = true;
        l.am = rep.am;
        l.sm = rep.sm[m];
        l.barcode = &barcode_of(w, m);
        if (ps.pair_candidates[m].size() >= 2 && p.max_hits >= 2) {
            l.xa.first = &ps.pair_candidates[m];
            l.xa.skip_pos = c.pos;
        }
        append_line(w, p, l);
    }
}

// The placed mate's line, then the other mate's line, printed on the placed one's strand.
void write_one_placed(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    const int m = rep.placed, o = 1 - m;
    const align_loc_pair_t& r = *rep.r[m];
    const int s = r.forward ? 0 : 1;
    sam_line_t placed;
    placed.flag = pair_flag(m, s, s, false, true, false);
    placed.at = place_of(p, r.pos);
    placed.placed = &r;
    placed.mate_index = m;
    placed.read = &w.mate_reads[m][s];
    placed.h0 = ps.counts.h0[m];
    placed.h1 = ps.counts.h1[m];
    placed.pair = true;
    placed.barcode = &barcode_of(w, m);
    if (ps.pair_candidates[m].size() >= 2 && p.max_hits >= 2) {
        placed.xa.first = &ps.pair_candidates[m];
        placed.xa.skip_index = rep.index;
    }
    append_line(w, p, placed);

    sam_line_t unplaced;
    unplaced.flag = pair_flag(o, s, s, true, false, false);
    unplaced.mate = placed.at;
    unplaced.mate_index = o;
    unplaced.read = &w.mate_reads[o][s];
    unplaced.pair = true;
    unplaced.barcode = &barcode_of(w, o);
    append_line(w, p, unplaced);
}

}  // namespace

void write_single_record(worker_t& w, const ferro_params_t& p, const single_report_t& rep) {
    routing_t route;
    route.placed = rep.mapped ? 1 : 0;
    if (rep.mapped) {
        route.mapq[0] = rep.mapq;
        route.xl[0] = rep.xl;
        route.gaps[0] = &rep.r->gaps;
    }
    if (hybrid_takes(p, route)) {
        append_hybrid_record(w.hybrid_buffer1, w.mate_reads[0][0], w.read_name, "");
        return;
    }
    sam_line_t l;
    l.barcode = &w.barcode_mate1;
    if (!rep.mapped) {
        l.flag = FLAG_UNMAPPED;
        l.read = &w.mate_reads[0][0];
        append_line(w, p, l);
        return;
    }
    const align_loc_t& r = *rep.r;
    const int s = r.forward ? 0 : 1;
    l.flag = r.forward ? 0 : FLAG_REVERSE;
    l.at = place_of(p, r.pos);
    l.mapq = rep.mapq;
    l.placed = &r;
    l.read = &w.mate_reads[0][s];
    l.h0 = rep.h0;
    l.h1 = rep.h1;
    l.xl = rep.xl;
    l.xr = rep.xr;
    l.xd = rep.xd;
    if ((rep.h1 >= 1 || rep.h0 >= 2) && p.max_hits >= 2) {
        l.xa.first = &w.mate_store[0].best;
        l.xa.then = &w.mate_store[0].second;
        l.xa.skip_index = rep.index;
    }
    append_line(w, p, l);
}

void write_pair_records(worker_t& w, const ferro_params_t& p, const pair_state_t& ps, const pair_report_t& rep) {
    routing_t route;
    route.pair = true;
    if (rep.placed >= 0) {
        route.placed = 1;
        route.gaps[0] = &rep.r[rep.placed]->gaps;
    } else {
        route.placed = 2;
        for (int m = 0; m < 2; ++m) {
            route.mapq[m] = rep.mapq[m];
            route.xl[m] = rep.xl[m];
            route.gaps[m] = &rep.r[m]->gaps;
        }
    }
    if (hybrid_takes(p, route)) {
        write_hybrid_pair(w);
        return;
    }
    if (rep.placed >= 0) write_one_placed(w, p, ps, rep);
    else write_both_placed(w, p, ps, rep);
}

void write_unmapped_pair(worker_t& w, const ferro_params_t& p) {
    routing_t route;
    route.pair = true;
    if (hybrid_takes(p, route)) {
        write_hybrid_pair(w);
        return;
    }
    for (int m = 0; m < 2; ++m) {
        sam_line_t l;
        l.flag = pair_flag(m, m, 1 - m, true, true, false);
        l.mate_index = m;
        l.read = &w.mate_reads[m][m];
        l.pair = true;
        l.barcode = &barcode_of(w, m);
        append_line(w, p, l);
    }
}
