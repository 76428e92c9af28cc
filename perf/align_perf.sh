#!/usr/bin/env bash
# Single-end alignment throughput. For the E. coli K-12 genome
# (../shared/data/ecoli_k12_mg1655.fa; a generated 4.6 Mbp genome when absent)
# and a generated 100 Mbp genome with repeats: index (mode 1, k 22), mutate the
# genome with random_genome, simulate READS 100- and 150-base reads with
# single_reads (2% mismatch, 5% unmappable), align them on 1 and THREADS
# workers, and report reads/s per worker, the index load time (start to the
# "Number of threads" line) against zcat of the index file, peak RSS and the
# check_single statistics. Then profiles a one-worker run (perf, else
# callgrind on a smaller run) and names the hottest functions.
#   perf/align_perf.sh [BUILD_DIR]     (default build/release)
# READS (default 1000000), THREADS (8, at most 8 here), GENOME_MBP (100),
# PROFILE_READS (200000), WORK_DIR, SKIP_BIG=1 (E. coli only), ECOLI (the genome file).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
bin=$build/kelvora
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 1; }
reads=${READS:-1000000}
threads=${THREADS:-8}
mbp=${GENOME_MBP:-100}
profile_reads=${PROFILE_READS:-200000}
work=${WORK_DIR:-$(mktemp -d /tmp/kelvora-align-perf-XXXXXX)}
mkdir -p "$work"

field() { grep "$1" "$2" | head -1 | sed 's/.*: //'; }

# One alignment run: label, index, reads file, workers, sam output. Reads/s
# come from the driver's "Total alignment time" (the workers' span only).
align_run() {
  local label=$1 idx=$2 fq=$3 p=$4 sam=$5 log=$work/$1.p$4.log
  /usr/bin/time -v -o "$log.time" "$bin" align "$idx" -1 "$fq" -p "$p" >"$sam" 2>"$log"
  local wall rss align_s
  wall=$(field 'Elapsed (wall clock)' "$log.time")
  rss=$(field 'Maximum resident set size' "$log.time")
  align_s=$(grep 'Total alignment time: ' "$log" | sed 's/.*: //')
  awk -v n="$reads" -v s="$align_s" -v p="$p" -v rss="$rss" -v label="$label" -v wall="$wall" 'BEGIN {
    printf "  %-14s %d workers: alignment %.2f s, %.0f reads/s, %.0f reads/s per worker; wall %s; peak RSS %.0f MiB\n",
      label, p, s, n / s, n / s / p, wall, rss / 1024 }'
}

# Index load time: seconds from start to the line "Number of threads" (the
# loader's steps up to the first worker), timed as standard error arrives.
load_time() {
  local idx=$1 fq=$2 t0
  t0=${EPOCHREALTIME/./}
  "$bin" align "$idx" -1 "$fq" -p 1 2>&1 >/dev/null | while IFS= read -r line; do
    case $line in
      "Number of threads"*) n=${EPOCHREALTIME/./}; echo $(((n - t0) / 1000)); break ;;
    esac
  done || true
}

bench_genome() {  # label, genome fasta
  local label=$1 genome=$2 idx=$work/$1.idx
  echo "== $label: $(grep -v '^>' "$genome" | tr -d '\n' | wc -c) bases"
  [ -s "$idx" ] || "$bin" index "$genome" 22 "$idx" 2>/dev/null
  ls -l "$idx" | awk '{ printf "  index file %.1f MB\n", $5 / 1e6 }'
  [ -s "$work/$label.mut.fa" ] || "$bin" random_genome "$genome" 0.1 0.01 1 "$work/$label.mut" 2>/dev/null
  local t0 t1
  t0=${EPOCHREALTIME/./}
  zcat "$idx" >/dev/null; t1=${EPOCHREALTIME/./}
  echo "  zcat of the index file: $(((t1 - t0) / 1000)) ms"
  for len in 100 150; do
    local fq=$work/$label.$len.fq
    [ -s "$fq" ] || "$bin" single_reads "$work/$label.mut.fa" "$len" "$reads" 2 5 >"$fq" 2>/dev/null
    head -4000 "$fq" >"$work/small.fq"
    for p in 1 "$threads"; do
      local sam=$work/$label.$len.p$p.sam
      align_run "$label.${len}bp" "$idx" "$fq" "$p" "$sam"
    done
    echo "  index load (start to the first worker): $(load_time "$idx" "$work/small.fq") ms;" \
      "$(grep -h 'Total index loading time' "$work/$label.${len}bp.p1.log")"
    echo "  check_single of the 1-worker run, $len-base reads:"
    "$bin" check_single "$work/$label.mut.fa.map" "$work/$label.$len.p1.sam" 20 "$reads" 0 \
      "$work/$label.$len.check" 2>/dev/null | sed 's/^/    /'
    rm -f "$work/$label.$len.p$threads.sam"
  done
}

# shellcheck source=perf/bench_genomes.sh
source "$top/perf/bench_genomes.sh"
run_bench_genomes

echo "== profile: one worker, $profile_reads 100-base reads on the E. coli index"
head -$((profile_reads * 4)) "$work/ecoli.100.fq" >"$work/profile.fq"
if command -v perf >/dev/null && perf record -o "$work/perf.data" -F 499 -g -- true >/dev/null 2>&1; then
  perf record -o "$work/perf.data" -F 999 -- "$bin" align "$work/ecoli.idx" -1 "$work/profile.fq" \
    >/dev/null 2>"$work/profile.err"
  # awk reads to the end: a reader that stops early would fail the pipe.
  perf report -i "$work/perf.data" --stdio --no-children --sort symbol 2>/dev/null |
    awk '/^ +[0-9]/ && n++ < 12'
else
  head -$((profile_reads / 10 * 4)) "$work/profile.fq" >"$work/profile_small.fq"
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$bin" align "$work/ecoli.idx" \
    -1 "$work/profile_small.fq" >/dev/null 2>"$work/profile.err"
  callgrind_annotate "$work/callgrind.out" 2>/dev/null | awk 'NR <= 40 && /^ *[0-9,]+ / && n++ < 12'
fi
echo "files left in $work"
