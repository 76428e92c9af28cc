#!/usr/bin/env bash
# Record accounting of `align` under load: 200,000 single reads and 100,000
# pairs, each aligned once on one worker and RUNS times on WORKERS workers.
# Every run must end with status 0; samtools must read every line; every QNAME
# must appear exactly once (a pair's twice, as its first and its last mate);
# the mapped count must stay within 0.1% of the one-worker run's; and the peak
# memory within the index's (a run that aligns nothing) plus 64 MiB per worker.
#   tests/aligner/align_accounting.sh KELVORA_BINARY [WORK_DIR]
set -euo pipefail
bin=$(readlink -f "$1")
work=${2:-}
runs=${RUNS:-5}
workers=${WORKERS:-8}
singles=${SINGLES:-200000}
pairs=${PAIRS:-100000}
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "$work" ]; then
  work=$(mktemp -d /tmp/kelvora-accounting-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

fail() {
  echo "accounting: $*" >&2
  exit 1
}

# A 2 Mbp genome: three random sequences holding mutated copies of phage
# lambda (repeats at about 99% identity), made without any tool but awk.
awk -v seed=14 'BEGIN {
  srand(seed); split("A C G T", b, " ")
  n = split("1500000 400000 100000", len, " ")
  for (s = 1; s <= n; ++s) {
    print ">chr" s
    line = ""
    for (i = 0; i < len[s]; ++i) {
      line = line b[int(rand() * 4) + 1]
      if (length(line) == 70) { print line; line = "" }
    }
    if (line != "") print line
  }
}' >random.fa
"$bin" random_genome "$top/examples/lambda.fa" 0.01 0.001 1 lambda_a >/dev/null 2>&1
"$bin" random_genome "$top/examples/lambda.fa" 0.02 0.001 1 lambda_b >/dev/null 2>&1
# Sequence names must differ.
{
  cat random.fa "$top/examples/lambda.fa"
  sed '1s/^>.*/>lambda_a/' lambda_a.fa
  sed '1s/^>.*/>lambda_b/' lambda_b.fa
} >genome.fa
"$bin" index genome.fa 20 genome.idx >/dev/null 2>&1 || fail "index failed"
"$bin" single_reads genome.fa 100 "$singles" 2 5 >single.fq 2>/dev/null || fail "single_reads failed"
# Template length deviation 0, so that every run sees the same pairs (pair_reads
# draws the lengths from the clock-seeded C generator otherwise).
"$bin" pair_reads genome.fa 100 100 "$pairs" 2 300 0 5 pairs >/dev/null 2>&1 || fail "pair_reads failed"
: >empty.fq

# run NAME THREADS ALIGN-WORDS...: aligns into NAME.sam; sets peak_kib.
run() {
  local name=$1 threads=$2
  shift 2
  local status=0
  /usr/bin/time -f %M -o "$name.rss" "$bin" align genome.idx "$@" -p "$threads" >"$name.sam" 2>"$name.err" ||
    status=$?
  [ "$status" = 0 ] || { tail -5 "$name.err" >&2; fail "$name: status $status"; }
  grep -q "^Alignment complete! $" "$name.err" || fail "$name: no closing line"
  peak_kib=$(tail -1 "$name.rss")
}

# check NAME MATES RECORDS: samtools reads every line; each QNAME appears
# MATES times (flags 64 and 128 for a pair); sets mapped.
check() {
  local name=$1 mates=$2 want=$3
  local lines counted
  lines=$(grep -vc '^@' "$name.sam" || true)
  [ "$lines" = "$want" ] || fail "$name: $lines record lines, not $want"
  counted=$(samtools view -c "$name.sam" 2>"$name.samtools") || fail "$name: samtools view failed"
  [ "$counted" = "$lines" ] && [ ! -s "$name.samtools" ] ||
    fail "$name: samtools read $counted of $lines lines: $(head -c 300 "$name.samtools")"
  local bad
  bad=$(grep -v '^@' "$name.sam" | awk -F '\t' -v mates="$mates" '
    { n[$1]++; first[$1] += int($2 / 64) % 2; last[$1] += int($2 / 128) % 2 }
    END {
      for (q in n) if (n[q] != mates || (mates == 2 && (first[q] != 1 || last[q] != 1))) { print q; exit }
    }')
  [ -z "$bad" ] || fail "$name: QNAME $bad does not appear $mates time(s) as it should"
  mapped=$(samtools view -c -F 4 "$name.sam")
}

run index_only 1 -1 empty.fq
index_kib=$peak_kib
limit_kib=$((index_kib + workers * 64 * 1024))
echo "index in memory (a run aligning nothing): $((index_kib / 1024)) MiB; limit on $workers workers: $((limit_kib / 1024)) MiB"

for kind in single pair; do
  if [ "$kind" = single ]; then
    words=(-1 single.fq) mates=1 records=$singles
  else
    words=(-1 pairs_1.fq -2 pairs_2.fq) mates=2 records=$((2 * pairs))
  fi
  run "${kind}_one" 1 "${words[@]}"
  check "${kind}_one" "$mates" "$records"
  base=$mapped
  echo "$kind, 1 worker: $records records, $mapped mapped, peak $((peak_kib / 1024)) MiB"
  for r in $(seq 1 "$runs"); do
    run "${kind}_$r" "$workers" "${words[@]}"
    check "${kind}_$r" "$mates" "$records"
    diff=$((mapped > base ? mapped - base : base - mapped))
    # 0.1% of the one-worker count
    [ $((diff * 1000)) -le "$base" ] || fail "${kind}_$r: $mapped mapped, one worker $base"
    [ "$peak_kib" -le "$limit_kib" ] || fail "${kind}_$r: peak $((peak_kib / 1024)) MiB over $((limit_kib / 1024)) MiB"
    echo "$kind, run $r on $workers workers: $mapped mapped ($diff from one worker), peak $((peak_kib / 1024)) MiB"
    rm -f "${kind}_$r.sam"
  done
done
echo "accounting: every record once, samtools read every line, mapped counts and memory within bounds"
