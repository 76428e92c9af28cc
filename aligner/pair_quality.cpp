/*
 * Turns the sorted candidates and concordant pairs of a read pair into hit counts, and those into
 * the reported pair and its mapping qualities. count_pair_hits fills ps.counts, which
 * choose_pair_report then reads, so counting comes first and the lists must not change in between.
 * Scores are costs: the lists run from low to high and the front entry is the best. Ties are
 * settled with the worker's random generator, so the number and order of draws affect which of
 * several equal results is reported.
 */
#include "aligner/pair_quality.h"

#include <algorithm>
#include <cmath>

#include "aligner/mapping_quality.h"
#include "aligner/pairing.h"
#include "aligner/run_params.h"
#include "aligner/worker_state.h"

namespace {

// Needs the list sorted by ascending score. With scores 0, 0, 10, 30, 50 and a tolerance of 20, h0
// is 2, h1 is 1 and other_hits is 2, while mismatch_diff comes from the candidate scoring 30. An
// empty list leaves the mate's four values at 0.
void count_mate_hits(const std::vector<align_loc_pair_t>& list, int64_t tolerance, pair_counts_t& c, int m) {
    c.h0[m] = c.h1[m] = c.other_hits[m] = c.mismatch_diff[m] = 0;
    const size_t n = list.size();
    if (n == 0) return;
    const int first = list[0].score;
    size_t i = 1;
    while (i < n && list[i].score == first) ++i;
    c.h0[m] = static_cast<int>(i);
    if (i < n) {
        const int64_t threshold = static_cast<int64_t>(first) + tolerance;
        // The first candidate past the best run counts when within the tolerance,
        // and is passed over (setting nothing) when not.
        if (list[i].score <= threshold) ++c.h1[m];
        for (++i; i < n; ++i) {
            if (list[i].score <= threshold) {
                ++c.h1[m];
                continue;
            }
            c.mismatch_diff[m] = std::max(0, list[i].gaps.mm - list[0].gaps.mm);
            break;
        }
    }
    c.other_hits[m] = static_cast<int>(n) - c.h0[m] - c.h1[m];
}

// Needs the pairs sorted by ascending total. Totals 10, 10, 25, 60 with a tolerance of 20 give 2
// best, 1 near and 1 other pair.
void count_pairs(const pair_state_t& ps, int64_t tolerance, pair_counts_t& c) {
    c.best_pairs = c.near_pairs = c.other_pairs = 0;
    const std::vector<concordant_store_t>& pairs = ps.concordant_pairs;
    if (ps.report_unpaired || pairs.empty()) return;
    const int64_t best = pairs[0].total;
    size_t i = 1;
    while (i < pairs.size() && pairs[i].total == best) ++i;
    c.best_pairs = static_cast<int>(i);
    while (i < pairs.size() && pairs[i].total <= best + tolerance) ++i;
    c.near_pairs = static_cast<int>(i) - c.best_pairs;
    c.other_pairs = static_cast<int>(pairs.size()) - c.best_pairs - c.near_pairs;
}

// A single choice consumes no random number, so later draws see the same sequence as if no choice
// had come up.
int draw_index(MT_random& rng, int n) { return n == 1 ? 0 : static_cast<int>(rng.uniform_index(n)); }

// The pair among the best_pairs equal totals: one draw over them, listed by
// distance of their template length to the average.
int draw_best_pair(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (ps.concordant_pairs.size() == 1) return 0;
    std::vector<std::pair<uint32_t, int>>& d = ps.distances;
    d.clear();
    for (int k = 0; k < ps.counts.best_pairs; ++k) {
        const concordant_store_t& c = ps.concordant_pairs[k];
        const int64_t t = template_length(p, c.mate1, c.mate2, w.mate_len[0], w.mate_len[1]);
        const int64_t dist = t >= p.avg_template ? t - p.avg_template : p.avg_template - t;
        d.emplace_back(static_cast<uint32_t>(dist), k);
    }
    // Equal distances keep their pair order.
    stable_sort_by(d, [](const std::pair<uint32_t, int>& x) { return x.first; });
    if (d.size() == 1) return d[0].second;
    // The draw spans the whole tied set. The distance order settles which pair a drawn index
    // stands for, and does not restrict the choice to the closest pair.
    return d[draw_index(w.rng, static_cast<int>(d.size()))].second;
}

// SM of mate m with its reported candidate r, with XL and XR.
int mate_quality(worker_t& w, const ferro_params_t& p, const pair_counts_t& c, int m, const align_loc_pair_t& r,
                 int& xl, int& xr) {
    xl = xr = 0;
    // A tied best candidate or one of type 'S' gets SM 0, and its xl and xr stay 0 because the
    // totals are not computed.
    if (c.h0[m] != 1 || r.type == 'S') return 0;
    const int s = r.forward ? 0 : 1;
    calc_total_mega(w.hit_kmer_pos[m][s], w.repeat_kmer_pos[m][s], xl, xr, p);
    const int h1 = c.h1[m], other = c.other_hits[m];
    const bool alone = h1 + other == 0;
    if (h1 > 0) return quality_q(w, p, m, r, xl, xr, h1 + other, 1, 20, alone);
    return quality_q(w, p, m, r, xl, xr, other, c.mismatch_diff[m], 40, alone);
}

// Meant for x of 0 or more, where the cast truncates downwards; the callers pass logarithms of
// counts of at least 1.
int round_half_up(double x) { return static_cast<int>(x + 0.5); }

}  // namespace

int64_t count_tolerance(const worker_t& w, const ferro_params_t& p, const pair_state_t& ps) {
    int64_t t = w.pen.mismatch_cost();
    if (ps.concordant_found && !ps.bonus_withdrawn) t += p.pair_prior;
    return t;
}

void count_pair_hits(const worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    const int64_t tolerance = count_tolerance(w, p, ps);
    count_mate_hits(ps.pair_candidates[0], tolerance, ps.counts, 0);
    count_mate_hits(ps.pair_candidates[1], tolerance, ps.counts, 1);
    count_pairs(ps, tolerance, ps.counts);
}

int pair_bonus(const pair_counts_t& c, char type1, char type2) {
    if (type1 == 'S' || type2 == 'S') return 0;
    if (c.near_pairs == 0) return 25;
    // With 3 near and 10 other pairs, ln 3 = 1.10 rounds to 1 and leaves 15, then ln 10 = 2.30
    // rounds to 2 and leaves 13. With 100 near pairs 20 - 25 is negative, so the result is held at
    // 0.
    int e = 20 - 5 * round_half_up(std::log(static_cast<double>(c.near_pairs)));
    if (c.other_pairs > 0) e -= round_half_up(std::log(static_cast<double>(c.other_pairs)));
    return e < 0 ? 0 : e;
}

void combine_pair_mapq(int s1, int s2, int bonus, int mapq[2]) {
    if (s1 > 0 && s2 > 0) {
        if (s1 + s2 > 60) {
            mapq[0] = mapq[1] = 60;
        } else if (bonus == 0) {
            mapq[0] = s1;
            mapq[1] = s2;
        } else {
            // For s1 = 20, s2 = 10 and bonus = 20, x is 45 and mate 2 gets 10 + 22 + 20 = 52. Mate
            // 2 takes half of x before the cap at 60 is applied.
            const int x = s1 + s2 / 2 + bonus;
            mapq[0] = x;
            mapq[1] = s2 + x / 2 + bonus;
        }
    } else if (s1 > 0) {
        mapq[0] = s1 + bonus;
        // The mate without a quality of its own borrows three quarters of the other's: s1 = 30
        // with bonus 25 gives 55 and 47.
        mapq[1] = bonus + (3 * s1) / 4;
    } else if (s2 > 0) {
        mapq[0] = bonus + (3 * s2) / 4;
        mapq[1] = s2 + bonus;
    } else {
        mapq[0] = mapq[1] = bonus;
    }
    for (int m = 0; m < 2; ++m) mapq[m] = std::min(mapq[m], 60);
}

pair_report_t choose_pair_report(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    pair_report_t rep;
    const pair_counts_t& c = ps.counts;
    for (int m = 0; m < 2; ++m) {
        if (c.h0[m] != 0) continue;
        // Only the other mate is placed; its MAPQ, SM, AM, XL and XR stay 0.
        const int o = 1 - m;
        rep.placed = o;
        rep.index = draw_among_best(w.rng, c.h0[o]);
        rep.r[o] = &ps.pair_candidates[o][rep.index];
        return rep;
    }

    if (ps.report_unpaired) {
        const int i1 = draw_index(w.rng, c.h0[0]);
        const int i2 = draw_index(w.rng, c.h0[1]);
        // a and b refer into pair_candidates, so emptying concordant_pairs leaves them valid. The
        // one pair built here lets the unpaired case share the code below.
        ps.concordant_pairs.clear();
        const align_loc_pair_t& a = ps.pair_candidates[0][i1];
        const align_loc_pair_t& b = ps.pair_candidates[1][i2];
        ps.concordant_pairs.push_back({a, b, static_cast<int64_t>(a.score) + b.score});
    }
    const int k = ps.report_unpaired ? 0 : draw_best_pair(w, p, ps);
    const concordant_store_t& chosen = ps.concordant_pairs[k];
    rep.r[0] = &chosen.mate1;
    rep.r[1] = &chosen.mate2;

    for (int m = 0; m < 2; ++m) rep.sm[m] = mate_quality(w, p, c, m, *rep.r[m], rep.xl[m], rep.xr[m]);
    if (ps.report_unpaired) {
        for (int m = 0; m < 2; ++m) rep.mapq[m] = std::min(rep.sm[m], 60);
    } else if (c.best_pairs == 1) {
        // When several pairs tie for the best total this branch is skipped, and both MAPQs stay 0
        // however high the SMs are.
        rep.pair_bonus = pair_bonus(c, rep.r[0]->type, rep.r[1]->type);
        combine_pair_mapq(rep.sm[0], rep.sm[1], rep.pair_bonus, rep.mapq);
    }
    rep.am = std::min(rep.sm[0], rep.sm[1]);
    return rep;
}
