#include "aligner/ungapped_stage.h"

#include <algorithm>

#include "aligner/run_params.h"
#include "aligner/seed_scan.h"
#include "aligner/worker_state.h"
#include "kernels/ungapped_placement.h"

namespace {

// Every genome hit of the k-mer at the cursor as an ungapped placement of the strand.
void try_kmer(worker_t& w, const ferro_params_t& p, int m, int s, const kmer_idx_t4& k) {
    w.hit_kmer_pos[m][s].push_back(k.read_pos);
    pen_tester& pen = w.pen;
    const bit_DNA_t& read = w.mate_bits[m][s];
    const int L = w.mate_len[m];
    const int64_t per_mm = pen.mismatch_cost();
    for (int j = 0; j < k.hit_count; ++j) {
        const int64_t start = new_diagonal(w, s, k, j);
        if (start == 0) continue;
        w.diag_list[s].push_back({static_cast<uint32_t>(start), k.read_pos});
        const int64_t ceiling = pen.acceptance_ceiling(m, pen.max_ungapped_pen[m]);
        if (!inside_one_sequence(p, start, L)) continue;
        // Counting stops once the cost passes the ceiling; a zero mismatch cost never stops it.
        int limit = L;
        if (per_mm > 0) limit = ceiling < 0 ? -1 : static_cast<int>(std::min<int64_t>(ceiling / per_mm, L));
        const int mm = count_mismatches(read, p.genome, static_cast<uint64_t>(start - 1), limit);
        const int64_t cost = mm * per_mm;
        if (cost > ceiling) continue;
        if (cost < pen.best_pen[m]) {
            pen.best_pen[m] = static_cast<int>(cost);
            w.best_gaps = {mm, 0, 0, 0};
        }
        if (cost > pen.acceptance_ceiling(m, pen.max_ungapped_pen[m])) continue;
        w.mate_store[m].insert(static_cast<int>(cost), s == 0, static_cast<uint32_t>(start), w.stage_cigar,
                               {mm, 0, 0, 0}, 'N');
        if (mm <= pen.max_mm[m]) w.mate_found[m] = true;
    }
}

}  // namespace

void ungapped_stage(worker_t& w, const ferro_params_t& p, int m) {
    pen_tester& pen = w.pen;
    pen.best_pen[m] = pen.max_ungapped_pen[m];
    w.best_gaps = {pen.max_mm[m], 0, 0, 0};
    w.mate_tried[m] = false;
    if (w.mate_skipped[m]) return;
    w.stage_cigar.clear();
    append_number(w.stage_cigar, p.num_strings, static_cast<uint64_t>(w.mate_len[m]));
    w.stage_cigar += 'M';
    const int first_lookups = prefetch_first_lookups(p, w, m);
    int trials = 0, cycles = 0;
    bool rest_asked = false;
    // A read that goes on scanning past its first k-mers asks for the look-ups of the rest, once.
    auto ask_rest = [&](bool going_on) {
        if (!going_on || rest_asked || w.mate_found[m]) return;
        rest_asked = true;
        prefetch_lookups(p, w.kmer_lists);
    };

    scan_rules_t rules;
    rules.max_occ = p.max_occ;
    rules.kmer_budget = p.kmer_budget;
    rules.used_above = KMER_USE_NONE;
    rules.mark = KMER_USE_UNGAPPED;
    rules.looks_up = true;
    run_scan_cycles(
        p, w, m, rules,
        [&](strand_scan_t& sc) {
            if (sc.idle) return true;
            grow_budget(sc, p.kmer_budget);
            return false;
        },
        [&](int s, const kmer_idx_t4& k) {
            w.mate_tried[m] = true;  // a trial follows every acceptance in its cycle
            try_kmer(w, p, m, s, k);
            // Half the first k-mers tried and nothing found.
            ask_rest(++trials == (first_lookups + 1) / 2);
        },
        // Half the first k-mers' cycles and nothing found: a read whose k-mers are absent (a random read, or
        // mismatches early) has few trials but looks every k-mer up.
        [&] { ask_rest(++cycles == (first_lookups + 3) / 4); });
}
