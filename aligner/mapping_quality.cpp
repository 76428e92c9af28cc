#include "aligner/mapping_quality.h"

#include <algorithm>
#include <cmath>

#include "aligner/run_params.h"
#include "aligner/worker_state.h"

void calc_total_mega(std::vector<int>& tried, std::vector<int>& repeats, int& total, int& extra,
                     const ferro_params_t& p) {
    const int span = p.kmer_span;
    std::sort(tried.begin(), tried.end());
    std::sort(repeats.begin(), repeats.end());
    const std::vector<int>& a = tried;
    const size_t na = a.size();

    // Union of the intervals [a, a + span).
    total = 0;
    if (na > 0) {
        total = a[0] < 0 ? span + a[0] : span;
        int end = a[0] + span;
        for (size_t i = 1; i < na; ++i) {
            total += a[i] < end ? span - (end - a[i]) : span;
            end = a[i] + span;
        }
    }

    // Each repeat k-mer counts from the end of the last tried k-mer before it
    // (not raised to its own start) up to its end or the next tried k-mer.
    extra = 0;
    int prev_end = 0;
    size_t j = 0;
    for (int b : repeats) {
        size_t i = j;
        if (na > 0 && j < na && a[j] < b) {
            i = j + 1;
            while (i < na && a[i] < b) ++i;
        }
        const int start = (i == 0 || a[i - 1] >= b) ? b : a[i - 1] + span;
        int end = b + span;
        if (i < na && a[i] < end) end = a[i];
        if (start < end) extra += end - std::max(start, prev_end);
        j = i == 0 ? 0 : i - 1;
        prev_end = end;
    }
}

int quality_q(const worker_t& w, const ferro_params_t& p, int m, const align_loc_t& r, int xl, int xr, int n, int t,
              int base, bool alone) {
    const int d = r.gaps.mm + r.gaps.gap_open;
    const int max_mm = w.pen.max_mm[m];
    if (alone) {
        if (r.gaps.gap_ext > w.pen.max_ext / 2) return d < max_mm ? 20 : 5;
        if (d >= max_mm) return 25;
        if (xl <= 35) return 37;
        return xr < 25 ? 40 : 37;
    }
    double f = 1.0;
    if (static_cast<int64_t>(xl) < static_cast<int64_t>(d + 1) * p.kmer_span) {
        f = std::exp(static_cast<double>(t >= 0 ? d / (t + 1) : d));  // t is a count: never negative
        // The factor is infinite or negative once XR reaches 100: no quality is left.
        if (xr >= 100) return 0;
        if (xr > 0) f *= 100.0 / (100 - xr);
    }
    const double q = base - 4.5 * std::log(static_cast<double>(n) * f);
    // NaN and infinities (n = 0, f overflowing) end up here too.
    if (!(q > 0.0) || !std::isfinite(q)) return 0;
    return static_cast<int>(q);
}

int draw_among_best(MT_random& rng, int n) {
    if (n == 1) return 0;
    const int i = static_cast<int>(n * rng.uniform_real() + 1.0) - 1;
    return std::min(std::max(i, 0), n - 1);
}

single_report_t report_single_read(worker_t& w, const ferro_params_t& p) {
    single_report_t rep;
    const align_store_t& store = w.mate_store[0];
    if (!w.mate_found[0] || w.mate_skipped[0] || store.best.empty()) return rep;
    rep.mapped = true;
    rep.h0 = static_cast<int>(store.best.size());
    rep.h1 = static_cast<int>(store.second.size());
    if (rep.h0 != 1) {
        rep.index = draw_among_best(w.rng, rep.h0);
        rep.r = &store.best[rep.index];
        return rep;
    }
    rep.r = &store.best[0];
    const int s = rep.r->forward ? 0 : 1;
    calc_total_mega(w.hit_kmer_pos[0][s], w.repeat_kmer_pos[0][s], rep.xl, rep.xr, p);
    if (rep.h1 > 0) rep.xd = std::max(0, store.second[0].gaps.mm - rep.r->gaps.mm);
    rep.mapq = quality_q(w, p, 0, *rep.r, rep.xl, rep.xr, rep.h1, rep.xd, rep.xd > 1 ? 40 : 20, rep.h1 == 0);
    return rep;
}
