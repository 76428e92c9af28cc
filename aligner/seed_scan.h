#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "aligner/run_params.h"
#include "aligner/stage_types.h"
#include "aligner/worker_state.h"

// The seed scan that the seeding stages share: which k-mers of a read's two
// strands are looked up and tried, in which order and under which budget.

// The scan state of one strand while a seeding stage runs.
struct strand_scan_t {
    size_t cursor = 0;   // index into the strand's k-mer list: the k-mer being examined
    int64_t budget = 0;  // k-mers with more hits are tried by a draw only; 64-bit, it triples on every pass
    int min_skipped = -1;  // smallest hit count the budget draw passed over in this pass, -1 for none
    bool idle = true;      // no k-mer processed since the list was (re)started: its end ends the strand
    bool done = false;     // the strand's scan has ended
    bool ready = false;    // the k-mer at the cursor may be tried in this cycle
    double progress = 0.0;  // how much of the read the processed k-mers cover, in k-mer units
    int windows = 0;        // the mate's length in k-mer spans, which slows the skip-ahead as progress grows
};

// Scan cycles of a mate and strand: how many follow the first stored placement.
constexpr int SCAN_CYCLES = 25;

// Asks for the cache lines that the look-ups of the listed k-mers not looked up yet will read.
void prefetch_lookups(const ferro_params_t& p, const std::vector<kmer_idx_t4> (&lists)[2]);
// The same for the scan's first k-mers of mate m only, those it reaches if each
// one it meets is found and accepted: most reads stop after these, and asking
// for every listed k-mer up front costs more memory traffic than the overlap
// saves. Returns how many.
int prefetch_first_lookups(const ferro_params_t& p, const worker_t& w, int m);
// Looks the k-mer up in the bucket table and records (once); sets its hit
// count, first hit and, for an absent k-mer, its use state. A repeat marker
// appends its read position to repeat_kmer_pos. The hits end at the bucket's end.
void lookup_kmer(const ferro_params_t& p, kmer_idx_t4& k, std::vector<int>& repeat_pos);
// The 1-based genome start of the read that hit j of k-mer k implies on strand
// s, now marked as tried there; 0 when it lies before the genome or the strand
// has tried it already.
inline uint32_t new_diagonal(worker_t& w, int s, const kmer_idx_t4& k, int j) {
    const int64_t start = int64_t(k.first_hit[j].pos) - k.read_pos + 1;
    if (start <= 0 || w.seen[s].check_insert(static_cast<uint32_t>(start))) return 0;
    return static_cast<uint32_t>(start);
}
// Moves the cursor past the k-mer at it by the skip-ahead rule.
void skip_ahead(const ferro_params_t& p, const std::vector<kmer_idx_t4>& list, strand_scan_t& scan);
// The continuation test of the scan cycles.
bool scan_goes_on(const ferro_params_t& p, const worker_t& w, int m, const strand_scan_t scan[2], int cycles_left);

// ---- The selection shared by the ungapped and the gapped stage ----

// What differs between the two stages' selection rules.
struct scan_rules_t {
    int max_occ = 0;            // more hits: a repeat
    int64_t kmer_budget = 0;    // the stage's starting budget; more hits: a draw for a repeat
    int used_above = KMER_USE_NONE;  // use states above this are passed over
    int mark = KMER_USE_NONE;        // use state of a k-mer this stage uses or marks
    bool looks_up = false;      // a k-mer never looked up is looked up (ungapped) or passed over (gapped)
};

enum class selection_t { accepted, absent, end_of_list };

// A fresh scan of a strand of mate m at the start of a stage.
strand_scan_t start_scan(const ferro_params_t& p, const worker_t& w, int m, int64_t budget);
// Examines k-mers from the cursor until one is accepted (cursor on it), an
// absent one ends the selection (cursor skipped ahead) or the list ends.
selection_t select_kmer(const ferro_params_t& p, worker_t& w, int m, int s, const scan_rules_t& rules,
                        strand_scan_t& scan);
// At the end of the list: the budget triples (or passes the smallest skipped
// hit count); restart_scan then starts the next pass.
void grow_budget(strand_scan_t& scan, int64_t kmer_budget);
void restart_scan(strand_scan_t& scan);

// The scan cycles of a seeding stage for mate m: each cycle selects a k-mer on
// strand 0, then on strand 1, then tries the selected ones (`trial(s, k)`) and
// skips ahead from them. `end_of_list(scan)` handles a strand whose list ran
// out and says whether the strand is done (else it is restarted). `cycle_end()`
// runs after each cycle's trials.
struct no_cycle_end_t {
    void operator()() const {}
};
template <typename EndOfList, typename Trial, typename CycleEnd = no_cycle_end_t>
void run_scan_cycles(const ferro_params_t& p, worker_t& w, int m, const scan_rules_t& rules, EndOfList end_of_list,
                     Trial trial, CycleEnd cycle_end = {}) {
    strand_scan_t scan[2] = {start_scan(p, w, m, rules.kmer_budget), start_scan(p, w, m, rules.kmer_budget)};
    int cycles = SCAN_CYCLES;
    while (scan_goes_on(p, w, m, scan, cycles)) {
        scan[0].ready = scan[1].ready = true;
        for (int s = 0; s < 2; ++s) {
            strand_scan_t& sc = scan[s];
            while (!sc.done) {
                if (select_kmer(p, w, m, s, rules, sc) != selection_t::end_of_list) break;
                if (end_of_list(sc)) {
                    sc.done = true;
                    break;
                }
                restart_scan(sc);
            }
        }
        for (int s = 0; s < 2; ++s) {
            strand_scan_t& sc = scan[s];
            if (sc.done || sc.idle || !sc.ready) continue;
            trial(s, w.kmer_lists[s][sc.cursor]);
            skip_ahead(p, w.kmer_lists[s], sc);
        }
        cycle_end();
        if (w.mate_found[m]) --cycles;
    }
}
