#!/usr/bin/env bash
# Byte comparison of whole `align` runs of two builds on large simulated read
# sets: SAM, hybrid side files, standard error (timings removed) and status.
#   perf/compare_align_runs.sh BEFORE_BIN AFTER_BIN
# From the E. coli genome (ECOLI, default ../shared/data/ecoli_k12_mg1655.fa)
# and a mutated copy, simulated by BEFORE_BIN once into WORK_DIR: 300,000
# single reads (100-base, 150-base ion-torrent, and gapped ones with deletions
# and insertions) and 150,000 pairs. Each option set runs on one worker.
# SINGLES (default 300000), PAIRS (150000), WORK_DIR (reused when it holds the reads).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
before=$(readlink -f "$1") after=$(readlink -f "$2")
genome=${ECOLI:-$top/../shared/data/ecoli_k12_mg1655.fa}
singles=${SINGLES:-300000}
pairs=${PAIRS:-150000}
work=${WORK_DIR:-/tmp/kelvora-compare}
mkdir -p "$work"
cd "$work"

if [ ! -s single.fq ] || [ ! -s p_2.fq ]; then
    "$before" random_genome "$genome" 0.1 0.01 1 mut 2>/dev/null
    "$before" index "$genome" 22 ref.idx 2>/dev/null
    q=$((singles / 6))
    "$before" single_reads mut.fa 100 $((3 * q)) 2 5 >s100.fq 2>/dev/null
    "$before" single_reads -i mut.fa 150 $((singles - 5 * q)) 2 5 >s150i.fq 2>/dev/null
    "$before" gap_reads mut.fa 100 "$q" 1 2 3 >gdel.fq 2>/dev/null
    "$before" gap_reads mut.fa 120 "$q" 1 1 -4 >gins.fq 2>/dev/null
    cat s100.fq s150i.fq gdel.fq gins.fq >single.fq
    "$before" pair_reads mut.fa 100 100 "$pairs" 2 400 50 5 p 2>/dev/null
fi

# label, then the align arguments after the index (paths from a side's folder)
runs=(
    "single.default|-1 ../single.fq"
    "single.cigar14|-1 ../single.fq --cigar14"
    "single.ungapped|-1 ../single.fq -u"
    "single.hybrid|-1 ../single.fq -y hyb"
    "single.tags|-1 ../single.fq -b 4 --rg grp --pu unit --lb lib --pg -n 3 -l 30"
    "pair.default|-1 ../p_1.fq -2 ../p_2.fq"
    "pair.cigar14|-1 ../p_1.fq -2 ../p_2.fq --cigar14 -i 300 -m 600"
    "pair.ungapped|-1 ../p_1.fq -2 ../p_2.fq -u -s"
    "pair.hybrid|-1 ../p_1.fq -2 ../p_2.fq -y hyb"
)
# Each side runs in its own folder under the same names, so that the SAM
# header's command line and the hybrid files' names agree.
mkdir -p before after
status=0
for run in "${runs[@]}"; do
    label=${run%%|*} args=${run#*|}
    for side in before after; do
        bin=$before
        [ $side = after ] && bin=$after
        rm -f $side/hyb*
        set +e
        # shellcheck disable=SC2086
        (cd $side && "$bin" align ../ref.idx -p 1 $args >"$label.sam" 2>"$label.err"; echo $? >"$label.rc")
        set -e
        # timings vary from run to run
        grep -v -e 'time' -e 'Total' "$side/$label.err" >"$side/$label.msg" || true
        for f in $side/hyb*; do [ -e "$f" ] && mv "$f" "$side/$label.${f#$side/}"; done
    done
    verdict=same
    for f in before/"$label".*; do
        case $f in *.err) continue ;; esac
        cmp -s "$f" "after/${f#before/}" || verdict="DIFFERENT (${f#before/})"
    done
    [ "$verdict" = same ] || status=1
    printf '%-16s %9d lines  %s\n' "$label" "$(wc -l <"after/$label.sam")" "$verdict"
done
exit $status
