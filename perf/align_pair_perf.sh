#!/usr/bin/env bash
# Paired-end alignment throughput. For the E. coli K-12 genome
# (../shared/data/ecoli_k12_mg1655.fa; a generated 4.6 Mbp genome when absent)
# and a generated 100 Mbp genome with repeats: index (mode 1, k 22), mutate the
# genome with random_genome, simulate PAIRS pairs with pair_reads (2 x 100 with
# 350 +/- 35 and 2 x 150 with 400 +/- 40 fragments, 2% mismatch, 5% unmappable),
# align them on 1 and THREADS workers, and report pairs/s per worker, peak RSS,
# the mates placed by each rescue (XT M, S, W) and the check_pair statistics.
#   perf/align_pair_perf.sh [BUILD_DIR]     (default build/release)
# PAIRS (default 1000000), THREADS (8), GENOME_MBP (100), WORK_DIR,
# SKIP_BIG=1 (E. coli only), ECOLI (the genome file).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
bin=$build/kelvora
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 1; }
pairs=${PAIRS:-1000000}
threads=${THREADS:-8}
mbp=${GENOME_MBP:-100}
work=${WORK_DIR:-$(mktemp -d /tmp/kelvora-pair-perf-XXXXXX)}
mkdir -p "$work"

# One paired run: label, index, reads prefix, workers, sam output. Pairs/s come
# from the driver's "Total alignment time" (the workers' span only).
pair_run() {
  local label=$1 idx=$2 prefix=$3 p=$4 sam=$5 log=$work/$1.p$4.log
  /usr/bin/time -f '%M' -o "$log.rss" "$bin" align "$idx" -1 "${prefix}_1.fq" -2 "${prefix}_2.fq" -p "$p" \
    >"$sam" 2>"$log"
  local align_s
  align_s=$(grep 'Total alignment time: ' "$log" | sed 's/.*: //')
  awk -v n="$pairs" -v s="$align_s" -v p="$p" -v rss="$(cat "$log.rss")" -v label="$label" 'BEGIN {
    printf "  %-14s %d workers: alignment %.2f s, %.0f pairs/s, %.0f pairs/s per worker; peak RSS %.0f MiB\n",
      label, p, s, n / s, n / s / p, rss / 1024 }'
}

bench_genome() {  # label, genome fasta
  local label=$1 genome=$2 idx=$work/$1.idx
  echo "== $label: $(grep -v '^>' "$genome" | tr -d '\n' | wc -c) bases"
  [ -s "$idx" ] || "$bin" index "$genome" 22 "$idx" 2>/dev/null
  [ -s "$work/$label.mut.fa" ] || "$bin" random_genome "$genome" 0.1 0.01 1 "$work/$label.mut" 2>/dev/null
  for shape in "100 350 35" "150 400 40"; do
    set -- $shape
    local len=$1 prefix=$work/$label.$1
    [ -s "${prefix}_1.fq" ] || "$bin" pair_reads "$work/$label.mut.fa" "$len" "$len" "$pairs" 2 "$2" "$3" 5 \
      "$prefix" >/dev/null 2>&1
    for p in 1 "$threads"; do
      pair_run "$label.2x${len}bp" "$idx" "$prefix" "$p" "$prefix.p$p.sam"
    done
    echo "  mates placed by a rescue (XT:A:M ungapped, S empty-mate, W discordant), 1-worker run:"
    grep -v '^@' "$prefix.p1.sam" | grep -o 'XT:A:[MSW]' | sort | uniq -c | sed 's/^/    /' || true
    echo "  check_pair of the 1-worker run, 2 x $len:"
    "$bin" check_pair "$work/$label.mut.fa.map" "$prefix.p1.sam" 20 "$pairs" 20 0 "$prefix.check" 2>/dev/null |
      grep '^Total' | sed 's/^/    /'
    rm -f "$prefix.p$threads.sam"
  done
}

# shellcheck source=perf/bench_genomes.sh
source "$top/perf/bench_genomes.sh"
run_bench_genomes
echo "files left in $work"
