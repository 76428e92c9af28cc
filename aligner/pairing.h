#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "aligner/stage_types.h"

struct ferro_params_t;
struct worker_t;
class pen_tester;

// Template length of two mates on different sequences: beyond every limit.
constexpr int64_t APART = std::numeric_limits<int64_t>::max();

// Template length of the mate 1 candidate a and the mate 2 candidate b (same
// strand), with the mates' lengths; APART when they lie on different sequences.
int64_t template_length(const ferro_params_t& p, const align_loc_pair_t& a, const align_loc_pair_t& b, int len1,
                        int len2);
bool is_concordant(const ferro_params_t& p, int64_t t, int len1, int len2);
// Marks candidate c paired, taking the pairing bonus off its score; a
// candidate takes it once: false when c was paired already.
bool take_pair_bonus(const ferro_params_t& p, align_loc_pair_t& c);
bool is_nearly_concordant(const ferro_params_t& p, const pen_tester& pen, int64_t t, int len1, int len2);

// The steps of pairing, in the order the pair's road takes them.
// Fresh state and the candidate lists from both stores; false when the pair
// is reported as an unmapped pair.
bool start_pairing(const worker_t& w, pair_state_t& ps);
// One candidate per mate on one strand within the template limits: the pair
// and its counts are set at once (no scan, no rescue); false otherwise.
bool quick_path(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
// Marks concordant candidates (taking the bonus) and nearly concordant ones.
void pairing_scan(worker_t& w, const ferro_params_t& p, pair_state_t& ps);
// Every concordant combination, rescued candidates included.
void collect_concordant_pairs(const worker_t& w, const ferro_params_t& p, pair_state_t& ps);
// Sorts both lists and the concordant pairs, then chooses between the pair
// and the two single placements.
void choose_paired_or_unpaired(const ferro_params_t& p, pair_state_t& ps);

// A stable sort that allocates nothing for the short lists of most pairs.
template <class T, class Key>
void stable_sort_by(std::vector<T>& v, Key key) {
    if (v.size() > 24) {
        std::stable_sort(v.begin(), v.end(), [&key](const T& x, const T& y) { return key(x) < key(y); });
        return;
    }
    for (size_t i = 1; i < v.size(); ++i) {
        if (!(key(v[i]) < key(v[i - 1]))) continue;
        T moving = std::move(v[i]);
        size_t j = i;
        for (; j > 0 && key(moving) < key(v[j - 1]); --j) v[j] = std::move(v[j - 1]);
        v[j] = std::move(moving);
    }
}

// Sorts by score ascending; equal scores keep their order.
void sort_candidates(std::vector<align_loc_pair_t>& list);
