#include "aligner/sam_records.h"

#include "aligner/run_params.h"
#include "aligner/worker_state.h"
#include "common/constants.h"
#include "kernels/cigar_md.h"

namespace {

void append_signed(std::string& out, const std::vector<std::string>& num_strings, int64_t value) {
    if (value < 0) {
        out += '-';
        append_number(out, num_strings, static_cast<uint64_t>(-(value + 1)) + 1);
    } else {
        append_number(out, num_strings, static_cast<uint64_t>(value));
    }
}

void append_tag(std::string& out, const std::vector<std::string>& num_strings, const char* tag, int64_t value) {
    out += '\t';
    out += tag;
    append_signed(out, num_strings, value);
}

// An empty column (a read trimmed to nothing) is written "*", which SAM reads as absent.
void append_column(std::string& out, const std::string& text) {
    out += '\t';
    if (text.empty()) out += '*';
    else out += text;
}

// NM: the judged mismatches and the gap bases.
int edit_distance(int mm, const mm_gap_t& g) { return mm + g.gap_open + g.gap_ext; }

// QNAME; a record whose header line held no name gets "*", SAM's absent name.
void append_qname(std::string& out, const std::string& name) {
    if (name.empty()) out += '*';
    else out += name;
}

}  // namespace

void append_rname_pos(std::string& out, const ferro_params_t& p, uint32_t pos) {
    const seq_entry_t& s = sequence_at(p, pos);
    out += s.name;
    out += '\t';
    append_number(out, p.num_strings, static_cast<uint64_t>(pos - s.start + 1));
}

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

void append_xa_entry(std::string& out, const ferro_params_t& p, const align_loc_t& c, const std::string& seq,
                     column_tags_t& cols) {
    judge_columns(c.cigar, seq, p.genome, c.pos, p.num_strings, false, cols);
    const seq_entry_t& s = sequence_at(p, c.pos);
    out += s.name;
    out += ',';
    if (!c.forward) out += '-';
    append_number(out, p.num_strings, static_cast<uint64_t>(c.pos - s.start + 1));
    out += ',';
    out += cols.cigar;
    out += ',';
    append_number(out, p.num_strings, static_cast<uint64_t>(edit_distance(cols.mm, c.gaps)));
    out += ';';
}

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

void write_single_record(worker_t& w, const ferro_params_t& p, const single_report_t& rep) {
    const std::vector<std::string>& nums = p.num_strings;
    if (!rep.mapped) {
        if (p.hybrid) {
            append_hybrid_record(w.hybrid_buffer1, w.mate_reads[0][0], w.read_name, "");
            return;
        }
        std::string& out = w.sam_buffer;
        const fast_t& read = w.mate_reads[0][0];
        append_qname(out, w.read_name);
        out += "\t4\t*\t0\t0\t*\t*\t0\t0";
        append_column(out, read.seq);
        append_column(out, read.qual);
        append_tail(out, p, w.barcode_mate1);
        out += '\n';
        return;
    }

    const align_loc_t& r = *rep.r;
    const mm_gap_t& g = r.gaps;
    if (p.hybrid && rep.mapq != 0 && rep.xl < 1.5 * p.kmer_span && g.gap_open + g.gap_ext <= p.hybrid_gap) {
        append_hybrid_record(w.hybrid_buffer1, w.mate_reads[0][0], w.read_name, "");
        return;
    }

    const int s = r.forward ? 0 : 1;
    const fast_t& read = w.mate_reads[0][s];
    column_tags_t& cols = w.columns;
    judge_columns(r.cigar, read.seq, p.genome, r.pos, nums, true, cols);
    std::string& out = w.sam_buffer;
    append_qname(out, w.read_name);
    out += r.forward ? "\t0\t" : "\t16\t";
    append_rname_pos(out, p, r.pos);
    out += '\t';
    append_signed(out, nums, rep.mapq);
    append_column(out, cols.cigar);
    out += "\t*\t0\t0";
    append_column(out, read.seq);
    append_column(out, read.qual);
    append_tag(out, nums, "NM:i:", edit_distance(cols.mm, g));
    append_tag(out, nums, "XM:i:", cols.mm);
    append_tag(out, nums, "XO:i:", g.gap_open);
    append_tag(out, nums, "XG:i:", g.gap_open + g.gap_ext);
    append_tag(out, nums, "H0:i:", rep.h0);
    append_tag(out, nums, "H1:i:", rep.h1);
    append_tag(out, nums, "XL:i:", rep.xl);
    append_tag(out, nums, "XR:i:", rep.xr);
    append_tag(out, nums, "XD:i:", rep.xd);
    out += rep.h0 == 1 ? "\tXT:A:U" : "\tXT:A:R";
    out += "\tMD:Z:";
    out += cols.md;
    append_tail(out, p, w.barcode_mate1);

    if ((rep.h1 >= 1 || rep.h0 >= 2) && p.max_hits >= 2) {
        const align_store_t& store = w.mate_store[0];
        const int limit = p.max_hits;
        int written = 0;
        const size_t before = out.size();
        out += "\tXA:Z:";
        auto entry = [&](const align_loc_t& c) {
            append_xa_entry(out, p, c, w.mate_reads[0][c.forward ? 0 : 1].seq, cols);
            ++written;
        };
        for (size_t i = 0; i < store.best.size() && written <= limit; ++i)
            if (static_cast<int>(i) != rep.index) entry(store.best[i]);
        for (size_t i = 0; i < store.second.size() && written <= limit; ++i) entry(store.second[i]);
        if (written == 0) out.resize(before);  // counts that do not match the store: no empty tag
    }
    out += '\n';
}
