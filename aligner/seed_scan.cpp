/*
 * Finds the next k-mer to try on one strand and its hits in the index, through a bucket table and
 * a binary search on the k-mer's key. start_scan sets up a strand's state, select_kmer moves the
 * cursor to an acceptable k-mer, looking it up on the way, and skip_ahead then jumps on from it.
 * Look-up results stay in the k-mer entries of the worker's lists, so later passes reuse them. At
 * a list's end grow_budget must run before restart_scan, because it reads the min_skipped that the
 * restart clears.
 */
#include "aligner/seed_scan.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "aligner/run_params.h"
#include "aligner/worker_state.h"

namespace {

// Far above any hit count: the tripling budget stops growing here.
constexpr int64_t BUDGET_CAP = int64_t(1) << 40;

void mark_absent(kmer_idx_t4& k) {
    k.first_hit = nullptr;
    k.hit_count = KMER_HITS_ABSENT;
    k.use_state = KMER_USE_ABSENT;
}

// Counts as processing but earns no progress, and the cursor moves by one entry only, so the k-mer
// right after a repeat is still examined.
void mark_repeat(worker_t& w, int m, int s, const scan_rules_t& rules, kmer_idx_t4& k, strand_scan_t& scan) {
    k.use_state = rules.mark;
    w.repeat_kmer_pos[m][s].push_back(k.read_pos);
    scan.idle = false;
    ++scan.cursor;
}

// A prefetch that the compiler keeps: a loop of bare prefetches counts as
// without effect and may be dropped whole.
inline void prefetch_line(const void* at) {
    __builtin_prefetch(at);
    asm volatile("" : : "r"(at));
}

// Shifting a 64-bit value by 64 or more is undefined, so such a shift setting puts every code in
// bucket 0.
uint32_t bucket_of(const ferro_params_t& p, uint64_t code) {
    return p.bucket_shift < 64 ? static_cast<uint32_t>(code >> p.bucket_shift) : 0;
}

// Asks for the cache lines that the look-ups of k-mers read, one level of the
// bucket table at a time, so that their memory misses overlap instead of
// following one another. each_kmer(f) calls f on each k-mer. Nothing is looked up here.
template <class Each>
void prefetch_each(const ferro_params_t& p, Each each_kmer) {
    const bucket_table_t& t = p.bucket_table;
    const size_t words = t.occupied.size();
    each_kmer([&](const kmer_idx_t4& k) {
        const uint32_t word = bucket_of(p, k.code) >> 6;
        if (word >= words) return;
        prefetch_line(&t.occupied[word]);
        prefetch_line(&t.rank[word]);
    });
    // Level 0 reads the words requested above and asks for the bucket's start; level 1 reads that
    // start and asks for the first record.
    for (int level = 0; level < 2; ++level)
        each_kmer([&](const kmer_idx_t4& k) {
            const uint32_t b = bucket_of(p, k.code);
            if ((b >> 6) >= words) return;
            const uint64_t word = t.occupied[b >> 6], bit = uint64_t(1) << (b & 63);
            if (!(word & bit)) return;
            // The rank of the word plus the occupied buckets below this one in it: with word
            // 0b10110, bit 4 and rank 7, two lower bits are set and r is 9.
            const uint32_t r = t.rank[b >> 6] + static_cast<uint32_t>(__builtin_popcountll(word & (bit - 1)));
            if (level == 0) prefetch_line(&t.first[r]);
            else if (t.first[r] < p.index_records.size()) prefetch_line(&p.index_records[t.first[r]]);
        });
}

}  // namespace

void prefetch_lookups(const ferro_params_t& p, const std::vector<kmer_idx_t4> (&lists)[2]) {
    prefetch_each(p, [&](auto&& f) {
        for (const auto& list : lists)
            for (const kmer_idx_t4& k : list)
                if (k.hit_count == KMER_HITS_NOT_LOOKED_UP) f(k);
    });
}

int prefetch_first_lookups(const ferro_params_t& p, const worker_t& w, int m) {
    constexpr int MOST = 8;
    const int per_strand = std::clamp(p.look_ahead + 2, 1, MOST);
    const kmer_idx_t4* picked[2 * MOST];
    int n = 0;
    for (const auto& list : w.kmer_lists) {
        strand_scan_t sc = start_scan(p, w, m, 0);
        for (int j = 0; j < per_strand && sc.cursor < list.size(); ++j) {
            picked[n++] = &list[sc.cursor];
            // Progress rises before the skip, as it does for an accepted k-mer in the real scan;
            // otherwise the predicted cursor positions would drift from the real ones. The scan
            // state is a local one, so the worker's stays untouched.
            sc.progress += 1.0;
            skip_ahead(p, list, sc);
        }
    }
    prefetch_each(p, [&](auto&& f) {
        for (int j = 0; j < n; ++j) f(*picked[j]);
    });
    return n;
}

void lookup_kmer(const ferro_params_t& p, kmer_idx_t4& k, std::vector<int>& repeat_pos) {
    const bucket_table_t& table = p.bucket_table;
    const uint32_t bucket = bucket_of(p, k.code);
    const uint32_t key = static_cast<uint32_t>(k.code & p.key_mask);
    uint64_t lo = 0, hi = 0;
    if ((bucket >> 6) >= table.occupied.size() || !table.range(bucket, lo, hi)) return mark_absent(k);
    hi = std::min<uint64_t>(hi, p.index_records.size());
    const twoint3_search* records = p.index_records.data();
    const twoint3_search* first = std::lower_bound(
        records + lo, records + hi, key, [](const twoint3_search& r, uint32_t x) { return r.key < x; });
    const twoint3_search* bucket_end = records + hi;
    if (first == bucket_end || first->key != key) return mark_absent(k);
    k.first_hit = first;
    // Position 0 marks the key as a repeat in the index, so its records are not counted as hits.
    if (first->pos == 0) {
        k.hit_count = KMER_HITS_INDEX_REPEAT;
        repeat_pos.push_back(k.read_pos);
        return;
    }
    // The run of equal keys ends at the bucket's end: the next bucket's codes may share the key.
    const twoint3_search* last = first + 1;
    while (last != bucket_end && last->key == key) ++last;
    k.hit_count = static_cast<int>(std::min<int64_t>(last - first, INT_MAX));
}

// Steps shrink as progress grows: with a span of 20 and 5 windows the step is 20 at progress 0 and
// 10 at progress 5. The cursor must be inside the list on entry, and it moves on by at least one
// entry.
void skip_ahead(const ferro_params_t& p, const std::vector<kmer_idx_t4>& list, strand_scan_t& scan) {
    const double step = std::trunc(p.kmer_span / (scan.progress / scan.windows + 1.0));
    const double target = list[scan.cursor].read_pos + step;
    size_t c = scan.cursor + 1;
    while (c < list.size() && list[c].read_pos <= target) ++c;
    scan.cursor = c;
}

bool scan_goes_on(const ferro_params_t& p, const worker_t& w, int m, const strand_scan_t scan[2], int cycles_left) {
    if (w.mate_skipped[m] || (scan[0].done && scan[1].done) || cycles_left <= 0) return false;
    // Mismatches and gap opens of the best placement so far extend the scan: 2 and 1 with a
    // penalty of 2 and a divisor of 3 add 2 to look_ahead. This is recomputed before each cycle,
    // so a better placement shortens the scan.
    int64_t extra = (int64_t(w.best_gaps.mm) + w.best_gaps.gap_open) * p.kmer_pen;
    if (p.kmer_pen_div != 0) extra /= p.kmer_pen_div;
    const double limit = static_cast<double>(p.look_ahead + extra);
    // The strand that lags decides, so the scan stops on progress only once both strands have
    // reached the limit.
    return std::min(scan[0].progress, scan[1].progress) < limit;
}

strand_scan_t start_scan(const ferro_params_t& p, const worker_t& w, int m, int64_t budget) {
    strand_scan_t scan;
    scan.budget = budget;
    // A mate that is scanned is at least one span long; the floor only guards the division.
    scan.windows = std::max(1, p.kmer_span > 0 ? w.mate_len[m] / p.kmer_span : 1);
    return scan;
}

selection_t select_kmer(const ferro_params_t& p, worker_t& w, int m, int s, const scan_rules_t& rules,
                        strand_scan_t& scan) {
    std::vector<kmer_idx_t4>& list = w.kmer_lists[s];
    while (scan.cursor < list.size()) {
        kmer_idx_t4& k = list[scan.cursor];
        if (k.hit_count == KMER_HITS_NOT_LOOKED_UP) {
            if (!rules.looks_up) {
                ++scan.cursor;
                continue;
            }
            lookup_kmer(p, k, w.repeat_kmer_pos[m][s]);
            if (k.hit_count == KMER_HITS_ABSENT) {
                // Clearing ready keeps run_scan_cycles from trying the k-mer the cursor lands on
                // in this cycle. The skip uses the progress before the increment, and the credit
                // is below a full unit once progress is above 0: 0.5 at progress 5 with 5 windows.
                scan.ready = false;
                skip_ahead(p, list, scan);
                scan.progress += 1.0 / (scan.progress / scan.windows + 1.0);
                scan.idle = false;
                return selection_t::absent;
            }
        }
        // Passing over leaves idle as it was, so a pass that meets only such k-mers ends with idle
        // still true.
        if (k.use_state > rules.used_above) {
            ++scan.cursor;
            continue;
        }
        if (k.hit_count > rules.max_occ) {
            mark_repeat(w, m, s, rules, k, scan);
            continue;
        }
        if (k.hit_count > rules.kmer_budget) {
            const double u = w.rng.uniform_real();
            // The more hits, the likelier the mark: 300 hits with a max_occ of 1000 are marked on
            // a draw of 0.25 but not on 0.35.
            if (static_cast<double>(k.hit_count) / rules.max_occ >= u) {
                mark_repeat(w, m, s, rules, k, scan);
                continue;
            }
        }
        if (k.hit_count <= KMER_HITS_INDEX_REPEAT) {
            // The index's repeat marker: it counts as processed on its first visit
            // only, or a strand of such k-mers would restart its list for ever.
            scan.idle = false;
            k.use_state = rules.mark;
            ++scan.cursor;
            continue;
        }
        if (k.hit_count > scan.budget) {
            const double u = w.rng.uniform_real();
            // A k-mer of 400 hits under a budget of 100 passes on draws up to 0.25. One that fails
            // keeps its use state, so a later pass with a larger budget can still take it.
            if (!(static_cast<double>(scan.budget) / k.hit_count >= u)) {
                scan.idle = false;
                if (scan.min_skipped < 0 || scan.min_skipped > k.hit_count) scan.min_skipped = k.hit_count;
                ++scan.cursor;
                continue;
            }
        }
        k.use_state = rules.mark;
        scan.idle = false;
        // The cursor stays on the accepted k-mer, since the caller tries it there and then skips
        // ahead.
        scan.progress += 1.0;
        return selection_t::accepted;
    }
    return selection_t::end_of_list;
}

void grow_budget(strand_scan_t& scan, int64_t kmer_budget) {
    scan.budget = std::min(scan.budget * 3, BUDGET_CAP);
    // Lifts the budget over the rarest skipped k-mer, so the next pass needs no budget draw for
    // it: a budget of 100 with min_skipped 500 triples to 300, still too low, and becomes 600 with
    // a kmer_budget of 100.
    if (scan.budget < scan.min_skipped) scan.budget = scan.min_skipped + kmer_budget;
}

// Budget and progress carry over into the new pass, so its skips stay as short as the progress
// already made calls for.
void restart_scan(strand_scan_t& scan) {
    scan.min_skipped = -1;
    scan.idle = true;
    scan.cursor = 0;
}

