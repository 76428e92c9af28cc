/*
 * Drives a read or a pair from its record to its output lines, calling each stage once its inputs
 * are ready. Mates take their turns one after the other, as they share the worker's strand lists,
 * and pairing starts when both are done. The stages pass results on through worker_t, where the
 * skipped, tried and found flags decide which stage comes next, and through pair_state_t for
 * pairs.
 */
#include "aligner/read_road.h"

#include "aligner/gapped_stage.h"
#include "aligner/mapping_quality.h"
#include "aligner/mate_rescue.h"
#include "aligner/pair_quality.h"
#include "aligner/pairing.h"
#include "aligner/read_kmers.h"
#include "aligner/read_preparation.h"
#include "aligner/run_params.h"
#include "aligner/sam_records.h"
#include "aligner/single_indel_stage.h"
#include "aligner/ungapped_stage.h"
#include "aligner/worker_state.h"
#include "index/kmer_code.h"

namespace {

// The kernel workspaces belong to one read.
void end_read(worker_t& w) {
    for (int m = 0; m < 2; ++m) {
        w.nw[m].clear();
        w.vsw[m].clear();
        // The ready flags are dropped together with the workspaces, so that the next read does not
        // take an emptied one for set up.
        w.kernels_ready[m] = false;
        w.vector_ready[m] = false;
    }
}

}  // namespace

void align_single(worker_t& w, const ferro_params_t& p, const fast_t& read) {
    start_read(w);
    prepare_mates(w, p, read, nullptr);
    align_mate(w, p, 0, read);
    write_single_record(w, p, report_single_read(w, p));
    end_read(w);
}

void align_pair(worker_t& w, const ferro_params_t& p, pair_state_t& ps, const fast_t& mate1, const fast_t& mate2) {
    start_read(w);
    // Both mates are prepared before either is aligned, because the penalty limits are set from
    // both lengths in one call.
    prepare_mates(w, p, mate1, &mate2);
    align_mate(w, p, 0, mate1);
    align_mate(w, p, 1, mate2);
    report_pair(w, p, ps);
    end_read(w);
}

void align_mate(worker_t& w, const ferro_params_t& p, int m, const fast_t& batch_record) {
    pack_mate(w, p, m, batch_record);
    run_mate_stages(w, p, m);
}

void run_mate_stages(worker_t& w, const ferro_params_t& p, int m) {
    // A mate that is too short gets no k-mers, as both generators return at once on this flag.
    if (w.mate_len[m] < p.kmer_span || w.mate_len[m] < p.min_read_len) w.mate_skipped[m] = true;
    if (p.index_mode == INDEX_BOTH_SAMPLED) gen_kmers_both(p, m, w);
    else gen_kmers_one(p, m, w);

    ungapped_stage(w, p, m);
    // Tested after ungapped_stage, so that stage is also called for a skipped mate; the flag may
    // come from the length test or from the k-mer listing.
    if (w.mate_skipped[m]) return;
    // A placement cheaper than one gap leaves an indel nothing to gain. With nw_gap 40, a best
    // penalty of 30 skips this stage and 40 runs it.
    if (w.mate_found[m] && w.pen.best_pen[m] >= w.pen.nw_gap) single_indel_stage(w, p, m);
    if (w.mate_tried[m] && !w.mate_found[m] && !p.ungapped) gapped_stage(w, p, m);
}

bool pair_mates(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (!start_pairing(w, ps)) return false;
    if (quick_path(w, p, ps)) return true;
    pairing_scan(w, p, ps);
    // Rescue comes before collecting, so that its candidates take part in the combinations.
    mate_rescue(w, p, ps);
    collect_concordant_pairs(w, p, ps);
    choose_paired_or_unpaired(p, ps);
    return true;
}

void report_pair(worker_t& w, const ferro_params_t& p, pair_state_t& ps) {
    if (!pair_mates(w, p, ps)) {
        write_unmapped_pair(w, p);
        return;
    }
    // quick_path has already set the counts. In the other case they must be ready before
    // choose_pair_report runs.
    if (!ps.quick_path) count_pair_hits(w, p, ps);
    write_pair_records(w, p, ps, choose_pair_report(w, p, ps));
}
