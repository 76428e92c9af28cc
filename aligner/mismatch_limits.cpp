#include "aligner/mismatch_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// lgamma_r leaves the global sign variable alone, so workers may call it at once.
double log_gamma(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}

int saturate(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, -PEN_LIMIT_MAX, PEN_LIMIT_MAX));
}

// a x b held within +-PEN_LIMIT_MAX.
int64_t product(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? -PEN_LIMIT_MAX : PEN_LIMIT_MAX;
    return saturate(r);
}

// Smallest m below len whose cumulative binomial probability reaches the threshold, at most len - 1.
int binomial_limit(int len, float miss_prob) {
    if (len < 1) return -1;
    // The error rate is the single-precision 0.04 widened to double.
    const double p = static_cast<double>(0.04f);
    const double log_p = std::log(p);
    const double log_q = std::log(1.0 - p);
    const double threshold = static_cast<double>(1.0f - miss_prob);
    const double log_n_fact = log_gamma(static_cast<double>(len) + 1);
    const double mean = static_cast<double>(len) * p;
    double sum = 0.0;
    for (int m = 0; m < len; ++m) {
        const double term = std::exp((log_n_fact - (log_gamma(m + 1.0) + log_gamma(static_cast<double>(len) - m + 1))) +
                                     (m * log_p + (static_cast<double>(len) - m) * log_q));
        sum += term;
        if (sum >= threshold) return m;
        // Past the mode the terms only shrink: once they vanish the sum is final.
        if (term == 0.0 && m > mean) break;
    }
    return len - 1;
}

}  // namespace

pen_tester pen_tester::copy_settings(const pen_tester& from) {
    pen_tester copy;
    copy.miss_prob = from.miss_prob;
    copy.fixed_mm = from.fixed_mm;
    copy.gap_rate = from.gap_rate;
    copy.fixed_gap_open = from.fixed_gap_open;
    copy.max_ext = from.max_ext;
    copy.nw_mat = from.nw_mat;
    copy.nw_sub = from.nw_sub;
    copy.nw_gap = from.nw_gap;
    copy.nw_ext = from.nw_ext;
    return copy;
}

int pen_tester::get_max_mm(int len) {
    if (fixed_mm >= 0) return fixed_mm;
    if (miss_prob == 0) return 0;
    auto it = mm_cache.find(len);
    if (it != mm_cache.end()) return it->second;
    const int value = binomial_limit(len, miss_prob);
    mm_cache.emplace(len, value);
    return value;
}

void pen_tester::set_mate_limits(int len1, int len2) {
    read_len[0] = len1;
    read_len[1] = len2;
    for (int i = 0; i < 2; ++i) {
        if (read_len[i] <= 0) continue;
        max_mm[i] = get_max_mm(read_len[i]);
        max_ungapped_pen[i] = saturate(product(mismatch_cost(), max_mm[i]));
        if (fixed_gap_open >= 0) {
            max_gap_open[i] = fixed_gap_open;
        } else {
            // Single precision, as the rate is; the product never exceeds the read length by more than rounding.
            const float opens = std::ceil(static_cast<float>(read_len[i]) * gap_rate);
            max_gap_open[i] = opens >= 2147483648.0f ? INT32_MAX : static_cast<int>(opens);
        }
        // Each term is held in range first, so the sum is min(exact, limit) for non-negative settings.
        max_gapped_pen[i] = saturate(max_ungapped_pen[i] + (product(int64_t(nw_ext) + nw_mat, max_ext) +
                                                            product(nw_gap, max_gap_open[i])));
        best_pen[i] = max_gapped_pen[i];
    }
}

void pen_tester::print_mm_pens(std::ostream& out, int from, int to) {
    if (from > to) return;
    int current = get_max_mm(from);
    int run_start = from;
    for (int64_t len = int64_t(from) + 1; len <= to; ++len) {
        const int v = get_max_mm(static_cast<int>(len));
        if (v != current) {
            out << run_start << "bp - " << len - 1 << "bp reads: max mismatch = " << current << "\n";
            current = v;
            run_start = static_cast<int>(len);
        }
    }
    out << run_start << "bp - " << to << "bp reads: max mismatch = " << current << "\n";
}
