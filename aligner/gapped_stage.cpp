#include "aligner/gapped_stage.h"

#include <algorithm>
#include <climits>
#include <new>

#include "aligner/run_params.h"
#include "aligner/seed_scan.h"
#include "aligner/worker_state.h"
#include "kernels/cigar_md.h"

namespace {

// The margin code of a vector-kernel window: a column that nothing may end in.
constexpr int8_t MARGIN_CODE = -2;
// Bytes per cell of the scalar workspace (global and local matrices, traceback),
// and the most one workspace may ask for: past it the band is beyond any real use.
constexpr int64_t WORKSPACE_CELL_BYTES = 3 * 4 + 3 * 2 + 1;
constexpr int64_t MAX_WORKSPACE_BYTES = int64_t(1) << 32;

}  // namespace

bool setup_mate_kernels(worker_t& w, const ferro_params_t& p, int m) {
    if (w.kernels_ready[m]) return w.vector_ready[m];
    const pen_tester& pen = w.pen;
    const int64_t L = w.mate_len[m];
    const int64_t O = pen.gap_band(m);
    const int64_t W = L + 2 * O;
    if (O < 0 || W > INT_MAX || (L + 1) * (W + 1) > MAX_WORKSPACE_BYTES / WORKSPACE_CELL_BYTES) return false;
    sw_nw& nw = w.nw[m];
    nw.nw_mat = pen.nw_mat;
    nw.nw_mm = pen.nw_sub;
    nw.nw_open = pen.open_cost();
    nw.nw_ext = pen.nw_ext;
    nw.sw_match = p.sw_mat;
    nw.sw_mismatch = p.sw_sub;
    nw.sw_open = p.sw_gap;
    nw.sw_ext = p.sw_ext;
    bool set_up = false;
    try {
        set_up = nw.setup_read_reference(w.mate_bits[m][0], w.mate_bits[m][1], static_cast<int>(W),
                                         static_cast<int>(O));
    } catch (const std::bad_alloc&) {
        set_up = false;  // matrices too large to allocate: no workspace, as for strands that differ
    }
    if (!set_up) {
        nw.clear();
        return false;
    }
    w.kernels_ready[m] = true;
    vector_sw& v = w.vsw[m];
    v.set_scores(pen.nw_mat, pen.nw_sub, pen.nw_gap, pen.nw_ext);
    w.vector_ready[m] = v.sw_vector_setup(static_cast<int>(W), w.mate_bits[m][0], w.mate_bits[m][1]) == 0;
    return w.vector_ready[m];
}

namespace {

// Scores every new hit of k-mer k on strand s and queues those within the ceiling.
bool gapped_align(worker_t& w, const ferro_params_t& p, int m, int s, const kmer_idx_t4& k) {
    pen_tester& pen = w.pen;
    vector_sw& v = w.vsw[m];
    const int L = w.mate_len[m];
    const int64_t O = pen.gap_band(m);
    const int64_t per_mm = pen.mismatch_cost();
    bool queued = false;
    for (int j = 0; j < k.hit_count; ++j) {
        const int64_t start = new_diagonal(w, s, k, j);
        if (start == 0) continue;
        const int64_t offset = window_offset(start, O);
        const int ceiling = pen.acceptance_ceiling(m, pen.max_gapped_pen[m]);
        int score = -1;
        if (w.vector_ready[m]) {
            fill_window_codes(p.genome, start - offset, v.ref_buf, v.len, MARGIN_CODE);
            score = v.vect_nw_diff_gap(v.ref_buf, v.len, v.read_buf[s] + VECTOR_SW_PAD, L, ceiling);
        }
        ++w.local_nw_sw_count;
        if (score < 0) continue;
        w.candidate_queue.push_back({score, start, offset, s});
        std::push_heap(w.candidate_queue.begin(), w.candidate_queue.end());
        queued = true;
        // The mismatches the cost could hold tighten the look-ahead; a zero
        // mismatch cost gives no such estimate.
        if (per_mm > 0) {
            const int e = static_cast<int>(score / per_mm);
            if (w.best_gaps.mm > e) w.best_gaps = {e, 0, 0, 0};
        }
    }
    return queued;
}

// Completes queued candidates, lowest score first, while they can meet the ceiling.
void align_priority(worker_t& w, const ferro_params_t& p, int m) {
    pen_tester& pen = w.pen;
    std::vector<score_loc_t>& queue = w.candidate_queue;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end());
        const score_loc_t c = queue.back();
        queue.pop_back();
        const int ceiling = pen.acceptance_ceiling(m, pen.max_gapped_pen[m]);
        if (c.score > ceiling) break;
        if (!w.kernels_ready[m]) continue;
        unsigned pos = static_cast<unsigned>(std::max<int64_t>(c.pos - c.offset, 1));
        const int cost = static_cast<int32_t>(w.nw[m].nw_path(w.stage_path, p.genome, pos, c.strand, false, false,
                                                              static_cast<uint32_t>(ceiling), p.end_pen_len));
        if (cost < 0) continue;
        mm_gap_t g;
        const std::string cigar = path2cigar(w.stage_path, pos, g, p.num_strings, p.cigar14);
        // An alignment running into the next sequence is no alignment at all.
        if (!inside_one_sequence(p, pos, cigar_reference_span(cigar))) continue;
        if (g.edge >= p.end_pen_len) {
            w.mate_store[m].insert(cost, c.strand == 0, pos, cigar, g, 'N');
            if (g.mm <= pen.max_mm[m]) {
                w.mate_found[m] = true;
                if (int64_t(g.mm) + g.gap_open < int64_t(w.best_gaps.mm) + w.best_gaps.gap_open) w.best_gaps = g;
            }
        }
        if (cost < pen.best_pen[m]) pen.best_pen[m] = cost;
        w.seen[c.strand].check_insert(pos);
    }
}

}  // namespace

void gapped_stage(worker_t& w, const ferro_params_t& p, int m) {
    pen_tester& pen = w.pen;
    w.seen[0].clear();
    w.seen[1].clear();
    w.candidate_queue.clear();
    pen.best_pen[m] = pen.max_gapped_pen[m];
    w.hit_kmer_pos[m][0].clear();
    w.hit_kmer_pos[m][1].clear();
    setup_mate_kernels(w, p, m);

    // K-mers that the ungapped stage used are eligible again; this stage looks nothing up.
    scan_rules_t rules;
    rules.max_occ = p.max_occ_nw;
    rules.kmer_budget = p.kmer_budget_nw;
    rules.used_above = KMER_USE_UNGAPPED;
    rules.mark = KMER_USE_GAPPED;
    rules.looks_up = false;
    run_scan_cycles(
        p, w, m, rules,
        [&](strand_scan_t& sc) {
            // Queued candidates are completed before the strand restarts or ends.
            if (!w.candidate_queue.empty()) align_priority(w, p, m);
            grow_budget(sc, p.kmer_budget_nw);
            // Without a stored alignment the strand gets no second pass.
            return sc.idle || (sc.budget >= p.kmer_budget_nw && !w.mate_found[m]);
        },
        [&](int s, const kmer_idx_t4& k) {
            w.hit_kmer_pos[m][s].push_back(k.read_pos);
            gapped_align(w, p, m, s, k);
        });
    align_priority(w, p, m);
    w.candidate_queue.clear();
}
