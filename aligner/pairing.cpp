/*
 * Decides whether two mates are reported as one concordant pair or as two single placements.
 * Scores are costs, lower being better, and a candidate with a concordant partner gets pair_prior
 * taken off once. All steps work on one pair_state_t: start_pairing fills its candidate lists,
 * then quick_path settles the plain case, or pairing_scan, collect_concordant_pairs and
 * choose_paired_or_unpaired run in that order. Collecting must follow the last bonus, because the
 * pair totals are summed from the scores as they stand then.
 */
#include "aligner/pairing.h"

#include <algorithm>

#include "aligner/run_params.h"
#include "aligner/worker_state.h"

namespace {

void sort_pairs(std::vector<concordant_store_t>& pairs) {
    stable_sort_by(pairs, [](const concordant_store_t& c) { return c.total; });
}

// Sequence bounds are 1-based and inclusive. With sequences 1-1000 and 1001-3000, x = 990 finds
// the first one, so y = 1005 gives false.
bool same_sequence(const ferro_params_t& p, uint32_t x, uint32_t y) {
    if (p.sequences.size() <= 1) return true;
    const seq_entry_t& s = sequence_at(p, x);
    return y >= s.start && y <= s.end;
}

// The template length is stored with the bonus, so a candidate that fits several partners keeps
// the length of the first one scanned.
void take_bonus(const ferro_params_t& p, align_loc_pair_t& c, int64_t t) {
    if (take_pair_bonus(p, c)) c.isize = static_cast<int>(t);
}

// Copies of the store's best list, then of its second list, with no pairing marks.
void fill_candidates(const align_store_t& store, std::vector<align_loc_pair_t>& list) {
    list.clear();
    for (const std::vector<align_loc_t>* cls : {&store.best, &store.second}) {
        for (const align_loc_t& c : *cls) {
            list.push_back(c);
            align_loc_pair_t& n = list.back();
            n.paired = false;
            n.near_pair = false;
            n.isize = 0;
        }
    }
}

// The mate's best cost without the pairing bonus; sets bonus_withdrawn when an
// unpaired candidate beats its paired first candidate's raw cost.
int64_t unpaired_best(const ferro_params_t& p, pair_state_t& ps, int m) {
    // The list must be sorted and not empty. The caller makes sure of both: it sorts first and
    // returns early without a concordant pair, which needs a candidate from each mate.
    const std::vector<align_loc_pair_t>& list = ps.pair_candidates[m];
    // An unpaired candidate in front is the cheapest: the paired ones behind it are no better even
    // with their bonus.
    if (!list[0].paired) return list[0].score;
    // With pair_prior 80, a paired first score of -50 is a raw cost of 30. An unpaired candidate
    // at 20 beats it and is returned; one at 30 does not.
    int64_t u = static_cast<int64_t>(list[0].score) + p.pair_prior;
    for (size_t i = 1; i < list.size(); ++i) {
        if (!list[i].paired && list[i].score < u) {
            ps.bonus_withdrawn = true;
            return list[i].score;
        }
    }
    return u;
}

}  // namespace

bool take_pair_bonus(const ferro_params_t& p, align_loc_pair_t& c) {
    // A second concordant partner must not lower the score again, since the bonus is later added
    // back just once.
    if (c.paired) return false;
    c.paired = true;
    c.score -= p.pair_prior;
    return true;
}

void pair_state_t::reset() {
    for (int m = 0; m < 2; ++m) {
        pair_candidates[m].clear();
        rescued_candidates[m].clear();
    }
    concordant_pairs.clear();
    concordant_found = false;
    bonus_withdrawn = false;
    report_unpaired = false;
    quick_path = false;
    counts = pair_counts_t();
    distances.clear();
}

int64_t template_length(const ferro_params_t& p, const align_loc_pair_t& a, const align_loc_pair_t& b, int len1,
                        int len2) {
    // The genome is one concatenation: mates on two sequences have no template length.
    if (!same_sequence(p, a.pos, b.pos)) return APART;
    // On the forward strand mate 1 lies upstream: a at 1000, b at 1200 and len2 = 100 give 300. On
    // the other strand the roles swap. Mates in the wrong order can give a negative length, which
    // the concordance test rejects.
    if (a.forward) return static_cast<int64_t>(b.pos) + len2 - a.pos;
    return static_cast<int64_t>(a.pos) + len1 - b.pos;
}

bool is_concordant(const ferro_params_t& p, int64_t t, int len1, int len2) {
    return t != APART && t >= len1 && t >= len2 && t <= p.max_template;
}

bool is_nearly_concordant(const ferro_params_t& p, const pen_tester& pen, int64_t t, int len1, int len2) {
    if (t == APART) return false;
    // Each mate widens the limits by its own gap band and both must hold, so the tighter bound
    // counts. With lengths 100, bands 10 and 6 and max_template 550, lengths from 94 to 556 pass.
    const int64_t slack1 = pen.gap_band(0), slack2 = pen.gap_band(1);
    return t >= len1 - slack1 && t >= len2 - slack2 && t <= p.max_template + slack1 && t <= p.max_template + slack2;
}

void sort_candidates(std::vector<align_loc_pair_t>& list) {
    stable_sort_by(list, [](const align_loc_pair_t& c) { return c.score; });
}

bool start_pairing(const worker_t& w, pair_state_t& ps) {
    ps.reset();
    const align_store_t* stores = w.mate_store;
    if (stores[0].best.empty() && stores[1].best.empty()) return false;
    if (w.mate_skipped[0] && w.mate_skipped[1]) return false;
    if (!w.mate_found[0] && !w.mate_found[1]) return false;
    // One placed mate is enough to get here, so the other list may be empty; pairing_scan then
    // marks nothing.
    fill_candidates(stores[0], ps.pair_candidates[0]);
    fill_candidates(stores[1], ps.pair_candidates[1]);
    return true;
}

bool quick_path(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    std::vector<align_loc_pair_t>* lists = ps.pair_candidates;
    if (lists[0].size() != 1 || lists[1].size() != 1) return false;
    align_loc_pair_t& a = lists[0][0];
    align_loc_pair_t& b = lists[1][0];
    if (a.forward != b.forward) return false;
    const int64_t t = template_length(p, a, b, w.mate_len[0], w.mate_len[1]);
    if (!is_concordant(p, t, w.mate_len[0], w.mate_len[1])) return false;
    // Both bonuses come before the pair is stored, because the pair holds copies. With pair_prior
    // 80, costs 30 and 45 become -50 and -35, a total of -85.
    take_bonus(p, a, t);
    take_bonus(p, b, t);
    ps.concordant_pairs.push_back({a, b, static_cast<int64_t>(a.score) + b.score});
    ps.concordant_found = true;
    ps.report_unpaired = false;
    // report_pair skips count_pair_hits when this flag is set, so the counts have to be filled in
    // here.
    ps.quick_path = true;
    pair_counts_t& c = ps.counts;
    c = pair_counts_t();
    c.h0[0] = c.h0[1] = 1;
    c.best_pairs = 1;
    return true;
}

void pairing_scan(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    const int len1 = w.mate_len[0], len2 = w.mate_len[1];
    ps.concordant_found = false;
    for (align_loc_pair_t& a : ps.pair_candidates[0]) {
        for (align_loc_pair_t& b : ps.pair_candidates[1]) {
            if (a.forward != b.forward) continue;
            const int64_t t = template_length(p, a, b, len1, len2);
            if (is_concordant(p, t, len1, len2)) {
                // The candidates are changed in place through references. The tests in this loop
                // read positions and strands, not scores, so a bonus taken early does not affect
                // later combinations.
                take_bonus(p, a, t);
                take_bonus(p, b, t);
                ps.concordant_found = true;
            } else if (is_nearly_concordant(p, w.pen, t, len1, len2)) {
                // A candidate can carry both marks: nearly concordant with one partner and paired
                // with another.
                a.near_pair = true;
                b.near_pair = true;
            }
        }
    }
}

// Every concordant combination, rescued candidates included, whatever the paired flags say.
void collect_concordant_pairs(const worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (!ps.concordant_found) return;
    const int len1 = w.mate_len[0], len2 = w.mate_len[1];
    for (const align_loc_pair_t& a : ps.pair_candidates[0]) {
        for (const align_loc_pair_t& b : ps.pair_candidates[1]) {
            if (a.forward != b.forward) continue;
            if (!is_concordant(p, template_length(p, a, b, len1, len2), len1, len2)) continue;
            // The pair stores copies of its candidates, so a later sort or bonus withdrawal in the
            // lists leaves it and its total unchanged.
            ps.concordant_pairs.push_back({a, b, static_cast<int64_t>(a.score) + b.score});
        }
    }
}

void choose_paired_or_unpaired(const ferro_params_t& p, pair_state_t& ps) {
    sort_candidates(ps.pair_candidates[0]);
    sort_candidates(ps.pair_candidates[1]);
    sort_pairs(ps.concordant_pairs);
    // Two single placements are the default, which stands when there is no concordant pair.
    ps.report_unpaired = true;
    ps.bonus_withdrawn = false;
    if (ps.concordant_pairs.empty()) return;
    std::vector<align_loc_pair_t>* lists = ps.pair_candidates;
    if (lists[0][0].paired && lists[1][0].paired) {
        ps.report_unpaired = false;
        return;
    }
    // With pair_prior 80, let mate 1 have a paired raw cost of 10 and mate 2 a paired one of 150
    // and an unpaired one of 20. The pair totals -70 + 70 = 0 against 10 + 20 = 30 and is kept.
    // With 200 instead of 150 it totals 50 and the single placements win.
    const int64_t u1 = unpaired_best(p, ps, 0);
    const int64_t u2 = unpaired_best(p, ps, 1);
    // An equal total keeps the pair.
    ps.report_unpaired = ps.concordant_pairs[0].total > u1 + u2;
    // The withdrawal depends on the flag alone, so it also takes place when the pair is kept.
    if (!ps.bonus_withdrawn) return;
    for (int m = 0; m < 2; ++m) {
        for (align_loc_pair_t& c : lists[m])
            if (c.paired) c.score += p.pair_prior;
        // Returning the bonus can change the order: a paired -50 goes back to 30 and falls behind
        // an unpaired 20. The paired marks stay set.
        sort_candidates(lists[m]);
    }
}
