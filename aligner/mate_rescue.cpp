#include "aligner/mate_rescue.h"

#include <algorithm>

#include "aligner/gapped_stage.h"
#include "aligner/pairing.h"
#include "aligner/run_params.h"
#include "aligner/seed_scan.h"
#include "aligner/worker_state.h"
#include "kernels/cigar_md.h"
#include "kernels/ungapped_placement.h"

namespace {

constexpr size_t UNGAPPED_ANCHORS = 50;
constexpr size_t WINDOW_ANCHORS = 10;
constexpr int8_t LOCAL_PADDING = -1;  // matches no read base and no read padding row

// Anchors examined: the list, or only as many as the mate has best-class
// candidates when the list is longer than the rescue's own cap.
size_t anchor_cap(const worker_t& w, const pair_state_t& ps, int o, size_t cap) {
    const size_t n = ps.pair_candidates[o].size();
    return n > cap ? w.mate_store[o].best.size() : n;
}

// Where the search for mate r starts near anchor c of mate o. The mate lies
// after a forward mate 1 or a reverse mate 2 anchor, before it otherwise; the
// ungapped rescue searches one base less before the anchor (shift 0, floor 2)
// than the windowed ones (shift 1, floor 1).
int64_t search_start(const ferro_params_t& p, int o, const align_loc_pair_t& c, int len, int shift) {
    if (c.forward == (o == 0)) return c.pos;
    const int64_t max_t = p.max_template;
    if (max_t >= len && static_cast<int64_t>(c.pos) > max_t - len) return static_cast<int64_t>(c.pos) + len - max_t + shift;
    return shift == 0 ? 2 : 1;
}

align_loc_pair_t new_candidate(int s, char type) {
    align_loc_pair_t n;
    n.forward = s == 0;
    n.type = type;
    n.paired = true;
    return n;
}

// The ungapped search of mate r on strand s from start to last: fewest
// mismatches within the limit, the last position among equals. Placements
// that run from one sequence into the next are not tried.
int best_ungapped_placement(const worker_t& w, const ferro_params_t& p, int r, int s, int64_t start, int64_t last,
                            int limit, int64_t& at) {
    const bit_DNA_t& read = w.mate_bits[r][s];
    const int64_t L = w.mate_len[r];
    int best = -1;
    auto scan = [&](int64_t lo, int64_t hi) {
        if (lo > hi) return;
        unsigned pos = static_cast<unsigned>(lo);
        const int count = mm_align_bit(read, p.genome, pos, static_cast<unsigned>(hi), limit);
        if (count < 0) return;
        best = count;
        at = pos;
        limit = count;
    };
    if (p.sequences.empty()) {
        scan(start, last);
        return best;
    }
    size_t i = static_cast<size_t>(&sequence_at(p, static_cast<uint64_t>(start)) - p.sequences.data());
    for (; i < p.sequences.size() && p.sequences[i].start <= last; ++i) {
        const seq_entry_t& q = p.sequences[i];
        scan(std::max(start, q.start), std::min(last, q.end - L + 1));
    }
    return best;
}

void rescue_ungapped_near(worker_t& w, const ferro_params_t& p, pair_state_t& ps, int r, size_t anchor) {
    const int o = 1 - r;
    align_loc_pair_t& c = ps.pair_candidates[o][anchor];
    pen_tester& pen = w.pen;
    const int L = w.mate_len[r];
    const int s = c.forward ? 0 : 1;
    const int64_t start = search_start(p, o, c, L, 0);
    const int64_t genome_last = static_cast<int64_t>(p.genome.length()) - L;
    const int64_t last = std::min(start + p.max_template - L, genome_last);
    if (start > last || L <= 0) return;

    const int64_t per_mm = pen.mismatch_cost();
    const int64_t ceiling = pen.acceptance_ceiling(r, pen.max_ungapped_pen[r]);
    int64_t limit = per_mm > 0 ? (ceiling + p.pair_prior) / per_mm : pen.max_mm[r];
    limit = std::min<int64_t>(limit, L);
    if (limit < 0) return;
    int64_t at = 0;
    const int count = best_ungapped_placement(w, p, r, s, start, last, static_cast<int>(limit), at);
    if (count < 0) return;

    const int64_t cost = count * per_mm - p.pair_prior;
    if (cost >= 0 && cost < pen.best_pen[r]) pen.best_pen[r] = static_cast<int>(cost);
    if (cost > pen.acceptance_ceiling(r, pen.max_ungapped_pen[r])) return;

    align_loc_pair_t n = new_candidate(s, 'M');
    n.score = clamp_to_int(cost);
    n.gaps = {count, 0, 0, 0};
    n.pos = static_cast<uint32_t>(at);
    append_number(n.cigar, p.num_strings, static_cast<uint64_t>(L));
    n.cigar += 'M';
    pair_with_anchor(w, p, r, n, c);
    // Held back: mate 2 is rescued near mate 1's candidates from seeding only.
    ps.rescued_candidates[r].push_back(std::move(n));
}

// Where a rescue puts a candidate decides whether it anchors the rescue of the
// other mate, which walks this mate's pair_candidates next: candidates held in
// rescued_candidates join only when the rescue ends, so they anchor nothing.
void append_rescued(pair_state_t& ps) {
    for (int m = 0; m < 2; ++m) {
        std::vector<align_loc_pair_t>& from = ps.rescued_candidates[m];
        std::vector<align_loc_pair_t>& to = ps.pair_candidates[m];
        for (align_loc_pair_t& c : from) to.push_back(std::move(c));
        from.clear();
    }
}

// The workspaces of mate r with the local scores on its vector kernel.
void prepare_rescue_kernels(worker_t& w, const ferro_params_t& p, int r) {
    setup_mate_kernels(w, p, r);
    w.vsw[r].set_scores(p.sw_mat, p.sw_sub, p.sw_gap, p.sw_ext);
}

struct window_hit_t {
    int score = 0;  // best local score, 0 when no window scored above 0
    int64_t pos = 0;
};

// Local scores of mate r's strand s over windows from start on, half a read
// apart; the first window with the highest positive score wins. Counts one
// scoring for the anchor.
window_hit_t scan_windows(worker_t& w, const ferro_params_t& p, int r, int s, int64_t start) {
    window_hit_t hit;
    ++w.local_nw_sw_count;
    const int L = w.mate_len[r];
    if (!w.vector_ready[r]) return hit;  // a workspace without buffers scores nothing
    vector_sw& v = w.vsw[r];
    const int64_t step = std::max(L / 2, 1);
    const int64_t end = start + p.max_template - L + 1;
    // A window starting past the genome's end is all padding and scores 0.
    const int64_t last_start = static_cast<int64_t>(p.genome.length());
    for (int64_t pos = start; pos < end && pos <= last_start; pos += step) {
        fill_window_codes(p.genome, pos, v.ref_buf, v.len, LOCAL_PADDING);
        const int score = v.vect_sw_diff_gap(v.ref_buf, v.len, v.read_buf[s] + VECTOR_SW_PAD, L);
        if (score > hit.score) {
            hit.score = score;
            hit.pos = pos;
        }
    }
    return hit;
}

uint32_t ceiling_of(int64_t max_cost) {
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(max_cost, 0), 4294967294LL));
}

// Banded global alignment of mate r's strand s in the window from pos. False
// when it is above the ceiling or runs from one sequence into the next.
bool global_step(worker_t& w, const ferro_params_t& p, int r, int s, int64_t pos, int64_t& cost,
                 align_loc_pair_t& n) {
    if (!w.kernels_ready[r]) return false;
    unsigned at = static_cast<unsigned>(pos);
    const uint32_t max_cost = ceiling_of(static_cast<int64_t>(p.pair_prior) + w.pen.max_gapped_pen[r]);
    const uint32_t c = w.nw[r].nw_path(w.stage_path, p.genome, at, s, false, false, max_cost, p.end_pen_len);
    if (static_cast<int32_t>(c) < 0) return false;
    n.cigar = path2cigar(w.stage_path, at, n.gaps, p.num_strings, p.cigar14);
    if (!inside_one_sequence(p, at, cigar_reference_span(n.cigar))) return false;
    n.pos = at;
    cost = static_cast<int32_t>(c);
    return true;
}

// Banded local alignment of mate r's strand s in the window from pos, kept
// when enough of the read stays unclipped and its mismatches are within the limit.
bool local_step(worker_t& w, const ferro_params_t& p, int r, int s, int64_t pos, int64_t mm_limit,
                align_loc_pair_t& n) {
    if (!w.kernels_ready[r]) return false;
    const int L = w.mate_len[r];
    unsigned at = static_cast<unsigned>(pos), start_row = 0, end_row = 0;
    w.stage_path.clear();
    w.nw[r].sw_path(w.stage_path, at, start_row, end_row, s, p.genome);
    // A local alignment that covers no read base is none, even under -c 0.
    if (end_row <= start_row) return false;
    if (!(static_cast<double>(end_row - start_row) >= L * p.min_unclipped_pct / 100.0)) return false;
    n.gaps = mm_gap_t();
    n.cigar = path2cigar_local(w.stage_path, static_cast<int>(start_row), L, n.gaps, p.num_strings, p.cigar14);
    if (n.gaps.mm > mm_limit) return false;
    n.pos = at + 1;
    return inside_one_sequence(p, n.pos, cigar_reference_span(n.cigar));
}

// Rescue of mate r near anchor `anchor` of the other mate with the empty-mate rules.
void rescue_empty_near(worker_t& w, const ferro_params_t& p, pair_state_t& ps, int r, size_t anchor,
                       int64_t& running_best) {
    const int o = 1 - r;
    const int L = w.mate_len[r];
    const int s = ps.pair_candidates[o][anchor].forward ? 0 : 1;
    const window_hit_t hit = scan_windows(w, p, r, s, search_start(p, o, ps.pair_candidates[o][anchor], L, 1));
    if (hit.score <= 0) return;
    const int64_t v = static_cast<int64_t>(hit.score) + p.pair_prior;
    running_best = std::max(running_best, v);
    if (!(v > 0 && v >= running_best - w.pen.mismatch_cost())) return;

    const int64_t mm_limit = rescue_mismatch_limit(w, p, r);
    align_loc_pair_t n = new_candidate(s, 'S');
    int64_t cost = 0;
    if (global_step(w, p, r, s, hit.pos, cost, n) && n.gaps.mm <= mm_limit) {
        n.score = clamp_to_int(cost - p.pair_prior);
    } else if (local_step(w, p, r, s, hit.pos, mm_limit, n)) {
        n.score = clamp_to_int(static_cast<int64_t>(L) * p.sw_mat - v);
    } else {
        return;
    }
    if (pair_with_anchor(w, p, r, n, ps.pair_candidates[o][anchor])) ps.concordant_found = true;
    // At once: this rescue serves one mate only, so no other rescue walks the list it grows.
    ps.pair_candidates[r].push_back(std::move(n));
}

void rescue_discordant_near(worker_t& w, const ferro_params_t& p, pair_state_t& ps, int r, size_t anchor) {
    const int o = 1 - r;
    const int L = w.mate_len[r];
    pen_tester& pen = w.pen;
    const int s = ps.pair_candidates[o][anchor].forward ? 0 : 1;
    const window_hit_t hit = scan_windows(w, p, r, s, search_start(p, o, ps.pair_candidates[o][anchor], L, 1));
    if (hit.score <= 0) return;
    const int64_t full_score = static_cast<int64_t>(L) * p.sw_mat;
    const int64_t lc = full_score - hit.score - p.pair_prior;
    if (lc > pen.acceptance_ceiling(r, pen.max_gapped_pen[r])) return;

    const int64_t mm_limit = rescue_mismatch_limit(w, p, r);
    align_loc_pair_t n = new_candidate(s, 'W');
    int64_t cost = 0;
    if (global_step(w, p, r, s, hit.pos, cost, n)) {
        const int64_t c2 = cost - p.pair_prior;
        if (c2 >= 0 && c2 < pen.best_pen[r]) pen.best_pen[r] = static_cast<int>(c2);
        if (n.gaps.mm <= mm_limit) {
            n.score = clamp_to_int(c2);
            if (pair_with_anchor(w, p, r, n, ps.pair_candidates[o][anchor])) ps.concordant_found = true;
            // At once: a global alignment of mate 1 anchors the rescue of mate 2 too.
            ps.pair_candidates[r].push_back(std::move(n));
            return;
        }
    }
    if (!(hit.score >= p.sw_mat * (L * p.min_unclipped_pct / 100.0))) return;
    if (!local_step(w, p, r, s, hit.pos, mm_limit, n)) return;
    n.score = clamp_to_int(lc);
    if (pair_with_anchor(w, p, r, n, ps.pair_candidates[o][anchor])) ps.concordant_found = true;
    // Held back: a clipped local alignment anchors no rescue of the other mate.
    ps.rescued_candidates[r].push_back(std::move(n));
}

}  // namespace

int64_t rescue_mismatch_limit(const worker_t& w, const ferro_params_t& p, int m) {
    const int64_t per_mm = w.pen.mismatch_cost();
    if (per_mm <= 0) return w.pen.max_mm[m];
    return p.pair_prior / per_mm + w.pen.max_mm[m];
}

bool pair_with_anchor(const worker_t& w, const ferro_params_t& p, int r, align_loc_pair_t& n, align_loc_pair_t& c) {
    const align_loc_pair_t& a = r == 0 ? n : c;
    const align_loc_pair_t& b = r == 0 ? c : n;
    const int64_t t = template_length(p, a, b, w.mate_len[0], w.mate_len[1]);
    if (t > p.max_template) {
        n.paired = false;
        n.score += p.pair_prior;
        return false;
    }
    // The anchor takes the bonus once, however many rescued mates pair with it.
    take_pair_bonus(p, c);
    return true;
}

void ungapped_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    for (int r = 0; r < 2; ++r) {
        if (w.mate_skipped[r] || ps.pair_candidates[r].empty()) continue;
        const int o = 1 - r;
        const size_t cap = anchor_cap(w, ps, o, UNGAPPED_ANCHORS);
        size_t examined = 0;
        for (size_t i = 0; i < ps.pair_candidates[o].size() && examined < cap; ++i) {
            const align_loc_pair_t& c = ps.pair_candidates[o][i];
            if (c.paired || c.near_pair) continue;
            ++examined;
            rescue_ungapped_near(w, p, ps, r, i);
        }
    }
    append_rescued(ps);
}

bool empty_mate_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (p.no_sw_pairing) return false;
    int r = -1;
    if (ps.pair_candidates[1].empty() && !w.mate_skipped[1]) r = 1;
    else if (ps.pair_candidates[0].empty() && !w.mate_skipped[0]) r = 0;
    if (r < 0) return false;
    const int o = 1 - r;
    prepare_rescue_kernels(w, p, r);
    const size_t cap = anchor_cap(w, ps, o, WINDOW_ANCHORS);
    int64_t running_best = 0;
    for (size_t i = 0; i < cap; ++i) rescue_empty_near(w, p, ps, r, i, running_best);
    return true;
}

void discordant_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    for (int r = 0; r < 2; ++r) {
        if (w.mate_skipped[r]) continue;
        const int o = 1 - r;
        const size_t n = ps.pair_candidates[o].size();
        if (n == 0) continue;
        prepare_rescue_kernels(w, p, r);
        const size_t cap = anchor_cap(w, ps, o, WINDOW_ANCHORS);
        size_t examined = 0;
        for (size_t i = 0; i < n && examined < cap; ++i) {
            if (ps.pair_candidates[o][i].near_pair) continue;
            ++examined;
            rescue_discordant_near(w, p, ps, r, i);
        }
    }
    append_rescued(ps);
}

void mate_rescue(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (ps.concordant_found) {
        ungapped_rescue(w, p, ps);
        return;
    }
    if (!empty_mate_rescue(w, p, ps)) discordant_rescue(w, p, ps);
}
