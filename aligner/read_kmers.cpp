/*
 * Lists the k-mer codes of a mate's two strands, with their 1-based read positions, for looking up
 * in the index. A code is rolled along the strand: the oldest letter is shifted out of the low
 * bits and the next one enters at the top. Both generators append to w.kmer_lists, so pack_mate
 * must have emptied the lists and packed the strands, and set_spaced_masks must have run before
 * spaced codes are made. Too many undetermined letters on strand 0 set w.mate_skipped and end the
 * listing early.
 */
#include "aligner/read_kmers.h"

#include <cstdint>
#include <type_traits>

#include "aligner/run_params.h"
#include "aligner/seed_scan.h"
#include "aligner/worker_state.h"
#include "index/kmer_code.h"

namespace {

// The packed strands have two bits per letter and no room for a fifth symbol, so these letters are
// looked for in the text.
bool undetermined(char c) { return c == 'N' || c == '.' || c == 'X'; }

// Code of `len` packed letters from 0-based `from`, letter j in bits 2j and 2j+1.
uint64_t packed_code(const bit_DNA_t& bits, int from, int len) {
    // Bases 1, 2, 3 give 1 + 2*4 + 3*16 = 57. Up to 32 letters fit the 64-bit code.
    uint64_t code = 0;
    for (int j = 0; j < len; ++j) code |= static_cast<uint64_t>(bits.base(static_cast<uint64_t>(from + j))) << (2 * j);
    return code;
}

int count_undetermined(const std::string& text, int len) {
    int n = 0;
    for (int j = 0; j < len; ++j) n += undetermined(text[static_cast<size_t>(j)]);
    return n;
}

// The undetermined-letter limit of mate m: more letters than this reject the read.
struct rejection_t {
    int64_t per_letter;  // what one letter costs: a mismatch
    int64_t allowed;     // the ungapped acceptance ceiling plus the pairing term
    // The limit itself still passes: at 20 per letter and 130 allowed, 6 letters cost 120 and are
    // accepted, 7 cost 140 and reject the read.
    bool rejects(int64_t letters) const { return letters * per_letter > allowed; }
};

rejection_t rejection_of(const ferro_params_t& p, const worker_t& w, int m, bool pairing_term) {
    const int64_t ceiling = w.pen.acceptance_ceiling(m, w.pen.max_ungapped_pen[m]);
    // In a paired run the caller can ask for pair_prior as extra tolerance, as pairing may later
    // take that much off the score.
    const int64_t prior = pairing_term && p.paired ? p.pair_prior : 0;
    return {w.pen.mismatch_cost(), ceiling + prior};
}

void list_kmer(std::vector<kmer_idx_t4>& list, uint64_t code, int read_pos) {
    list.emplace_back();
    kmer_idx_t4& k = list.back();
    k.code = code;
    k.read_pos = read_pos;
}

}  // namespace

void set_spaced_masks(worker_t& w, const ferro_params_t& p) {
    w.spaced = spaced_masks_t();
    if (p.index_mode < INDEX_SPACED_SAMPLED) return;
    const int g = p.seed_gap;
    // The index span includes the gap: a span of 20 with a gap of 4 leaves k = 16.
    const int k = p.kmer_span - g;
    if (k <= 0 || 2 * (k + g) > 64) return;  // no index has such a span
    w.spaced = spaced_masks(k, g);
}

void gen_kmers_one(const ferro_params_t& p, int m, worker_t& w) {
    if (w.mate_skipped[m]) return;
    const int span = p.kmer_span;
    const int L = w.mate_len[m];
    // A window must fit a 64-bit code, and a read shorter than the span has no window; the room
    // computed below would otherwise wrap to a huge size.
    if (span < 1 || span > 32 || L < span) return;
    const bool spaced = p.index_mode == INDEX_SPACED_SAMPLED || p.index_mode == INDEX_ALL_SPACED;
    const bool sampled_only = p.index_mode == INDEX_SAMPLED || p.index_mode == INDEX_SPACED_SAMPLED;
    const rejection_t limit = rejection_of(p, w, m, true);
    const int top = 2 * (span - 1);
    int64_t letters = 0;  // undetermined letters of strand 0, which alone can reject the read
    for (int s = 0; s < 2; ++s) {
        const bit_DNA_t& bits = w.mate_bits[m][s];
        const std::string& text = w.mate_reads[m][s].seq;
        std::vector<kmer_idx_t4>& list = w.kmer_lists[s];
        // Room for every window: each is written in place and kept by advancing
        // the count, with no branch on the (unpredictable) sampling rule.
        const size_t first = list.size();
        // A read of 100 letters with a span of 20 has 81 windows.
        list.resize(first + static_cast<size_t>(L - span + 1));
        kmer_idx_t4* out = list.data() + first;
        const uint8_t* packed = bits.bytes.data();
        const char* letter = text.data();
        size_t kept = 0;
        uint64_t v = packed_code(bits, 0, span);
        if (s == 0) letters += count_undetermined(text, span);
        // Letters are watched on strand 0 only, and only when one could reject the read.
        const bool watch = s == 0 && (limit.rejects(letters) || count_undetermined(text, L) > 0);
        // The flag is a type, so the choice is made at compile time and the loop without watching
        // carries no letter test. The scan returns false when the read is rejected and true when
        // the strand is listed to its end.
        auto scan = [&](auto watching) {
            for (int i = 1;; ++i) {
                const uint64_t code = spaced ? spaced_code(w.spaced, v) : v;
                out[kept].code = code;
                out[kept].read_pos = i;
                // A window that is not sampled leaves the count as it is, and the next window
                // overwrites its slot.
                kept += !sampled_only || is_sampled(code);
                // The last window must leave before the next letter is read, which would lie past
                // the end of the strand. For L = 100 and span 20 that is i = 81.
                if (i + span - 1 >= L) return true;
                const int next = i + span - 1;
                const uint64_t b = (packed[next >> 2] >> ((next & 3) << 1)) & 3;  // bits.base(next)
                // The shift frees the two top bits of the window, so adding the new letter there
                // cannot carry into others.
                v = (v >> 2) + (b << top);
                if constexpr (decltype(watching)::value) {
                    letters += undetermined(letter[next]);
                    if (limit.rejects(letters)) return false;
                }
            }
        };
        const bool whole = watch ? scan(std::true_type{}) : scan(std::false_type{});
        // Cutting the list to the kept count comes before the rejection test, so a rejected read
        // leaves no unused slots behind either.
        list.resize(first + kept);
        if (!whole) {
            w.mate_skipped[m] = true;
            return;
        }
    }
}

void gen_kmers_both(const ferro_params_t& p, int m, worker_t& w) {
    if (w.mate_skipped[m]) return;
    const int span = p.kmer_span;
    const int k = span - p.seed_gap;
    const int L = w.mate_len[m];
    if (k < 1 || span > 32 || L < span) return;
    const rejection_t limit = rejection_of(p, w, m, false);
    const int top_k = 2 * (k - 1), top_w = 2 * (span - 1);
    int64_t letters = 0;
    for (int s = 0; s < 2; ++s) {
        const bit_DNA_t& bits = w.mate_bits[m][s];
        const std::string& text = w.mate_reads[m][s].seq;
        std::vector<kmer_idx_t4>& list = w.kmer_lists[s];
        // Two windows roll from the same start: v over k contiguous letters, d over the whole span
        // for the spaced code.
        uint64_t v = packed_code(bits, 0, k);
        uint64_t d = packed_code(bits, 0, span);
        letters += count_undetermined(text, k);
        for (int i = 1;; ++i) {
            // Contiguous windows go on after the last spaced one: with L = 100, span 20 and k = 16
            // they run to position 85, spaced ones to 81.
            const bool spaced_fits = i <= L - span + 1;
            // The contiguous code takes precedence and the spaced one is tried when it is not
            // sampled, so a position gives at most one k-mer.
            if (is_sampled(v)) {
                list_kmer(list, v, i);
            } else if (spaced_fits) {
                const uint64_t sc = spaced_code(w.spaced, d);
                if (is_sampled(sc)) list_kmer(list, sc, i);
            }
            if (i + k - 1 >= L) break;
            const int next = i + k - 1;
            v = (v >> 2) + (static_cast<uint64_t>(bits.base(static_cast<uint64_t>(next))) << top_k);
            // Near the end d stops rolling because its next letter does not exist. It is not read
            // after that, as spaced_fits turns false at the same position.
            if (i - 1 + span < L)
                d = (d >> 2) + (static_cast<uint64_t>(bits.base(static_cast<uint64_t>(i - 1 + span))) << top_w);
            letters += undetermined(text[static_cast<size_t>(next)]);
            // The count runs on over strand 1, but only strand 0 is tested.
            if (s == 0 && limit.rejects(letters)) {
                w.mate_skipped[m] = true;
                return;
            }
        }
    }
}
