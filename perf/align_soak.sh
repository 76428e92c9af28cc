#!/usr/bin/env bash
# Soak of `align`: READS simulated single reads (20 million by default, 100
# bases, 2% mismatches, 5% unmappable) streamed from single_reads straight into
# align on WORKERS workers (8), the SAM counted and dropped. The resident memory
# of align is sampled every INTERVAL seconds (1) from the start of the workers
# to the end. The run passes when every read comes out once as a record, the
# status is 0, and no sample after the first quarter of the run lies more than
# SLACK_MIB (16) above the highest of the first quarter (the workers' buffers
# reach their size in the first batches).
# Not run by CI.
#   perf/align_soak.sh [WORK_DIR]
# On the E. coli genome (../shared/data/ecoli_k12_mg1655.fa, or ECOLI) when it
# is there, else a generated 4.6 Mbp genome.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${KELVORA:-$top/build/release/kelvora}
reads=${READS:-20000000}
workers=${WORKERS:-8}
interval=${INTERVAL:-1}
slack=${SLACK_MIB:-16}
work=${1:-$(mktemp -d /tmp/kelvora-soak-XXXXXX)}
mkdir -p "$work"
[ -x "$bin" ] || { echo "no $bin: build first (scripts/build.sh build/release)" >&2; exit 1; }

ecoli=${ECOLI:-$top/../shared/data/ecoli_k12_mg1655.fa}
[ -s "$ecoli" ] || ecoli=$top/../../shared/data/ecoli_k12_mg1655.fa
if [ -s "$ecoli" ]; then
  cp "$ecoli" "$work/genome.fa"
else
  echo "no $ecoli: generating a 4.6 Mbp stand-in" >&2
  awk 'BEGIN { srand(5); split("A C G T", b, " "); print ">chr1"; line = ""
    for (i = 0; i < 4600000; ++i) { line = line b[int(rand() * 4) + 1]; if (length(line) == 70) { print line; line = "" } }
    if (line != "") print line }' >"$work/genome.fa"
fi
[ -s "$work/genome.idx" ] || "$bin" index "$work/genome.fa" 20 "$work/genome.idx" >/dev/null 2>&1

echo "soak: $reads reads on $workers workers, memory sampled every ${interval}s"
rm -f "$work/sam"
mkfifo "$work/sam"
grep -vc '^@' <"$work/sam" >"$work/records" &
counter=$!
start=$(date +%s.%N)
"$bin" align "$work/genome.idx" -p "$workers" \
  -1 <("$bin" single_reads "$work/genome.fa" 100 "$reads" 2 5 2>/dev/null) >"$work/sam" 2>"$work/align.err" &
pid=$!
: >"$work/rss.tsv"
# From the start of the workers (the index loaded) to the end.
while kill -0 "$pid" 2>/dev/null && ! grep -q "^Number of threads" "$work/align.err"; do sleep 0.05; done
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && printf '%.1f\t%d\n' "$(echo "$(date +%s.%N) - $start" | bc)" "$((rss / 1024))" >>"$work/rss.tsv"

  sleep "$interval"
done
status=0
wait "$pid" || status=$?
wait "$counter" || true
seconds=$(echo "$(date +%s.%N) - $start" | bc)
records=$(cat "$work/records")

echo "status $status, $records records, ${seconds}s ($(echo "$reads / $seconds" | bc) reads/s)"
echo "elapsed_s	rss_mib"
# Every tenth sample of the curve, and the last.
awk 'NR % 10 == 1 { print } END { print }' "$work/rss.tsv"
n=$(wc -l <"$work/rss.tsv")
quarter=$((n / 4 > 0 ? n / 4 : 1))
first=$(head -n "$quarter" "$work/rss.tsv" | cut -f2 | sort -n | tail -1)
rest=$(tail -n +$((quarter + 1)) "$work/rss.tsv" | cut -f2 | sort -n | tail -1)
rest=${rest:-$first}
last=$(tail -1 "$work/rss.tsv" | cut -f2)
echo "samples $n: highest of the first quarter ${first} MiB, highest after it ${rest} MiB, last ${last} MiB"
grep -q "^Alignment complete! $" "$work/align.err" || { tail -5 "$work/align.err"; echo "soak: align failed" >&2; exit 1; }
[ "$status" = 0 ] && [ "$records" = "$reads" ] || { echo "soak: status $status, $records of $reads records" >&2; exit 1; }
[ "$rest" -le $((first + slack)) ] || { echo "soak: memory grew from $first to $rest MiB" >&2; exit 1; }
rm -f "$work/sam"
echo "soak: memory flat"
