#!/usr/bin/env bash
# Wall time and peak memory of the read simulators on a synthetic 20 Mb genome:
#   single_reads 10 million 100-base reads, pair_reads 5 million pairs of 100 + 100.
# Usage: perf/simulators_perf.sh [build_dir] [work_dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
work=${2:-$(mktemp -d /tmp/kelvora-simperf-XXXXXX)}
kelvora=$build/kelvora
mkdir -p "$work"

genome=$work/genome.fa
if [ ! -s "$genome" ]; then
  # Two sequences of random bases, 60 per line, from a fixed seed.
  awk 'BEGIN { srand(7); split("A C G T", b, " ");
               for (s = 1; s <= 2; ++s) { print ">chr" s;
                 for (l = 0; l < 166667; ++l) { line = "";
                   for (i = 0; i < 60; ++i) line = line b[int(rand() * 4) + 1]; print line } } }' > "$genome"
fi
"$kelvora" random_genome "$genome" 0.1 0.01 1 "$work/mutated" 2>/dev/null

measure() {  # label, then the command
  local label=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" 2>/dev/null
  read -r wall user sys kb < "$work/time.txt"
  echo "$label: wall ${wall} s (user ${user} s, sys ${sys} s), peak RSS $((kb / 1024)) MiB"
}

measure "single_reads 10M x 100" sh -c "'$kelvora' single_reads '$work/mutated.fa' 100 10000000 1 2 > '$work/single.fq'"
echo "  reads written: $(( $(wc -l < "$work/single.fq") / 4 )), $(du -h "$work/single.fq" | cut -f1)"
measure "single_reads 1M x 100 (memory flat in the read count)" \
  sh -c "'$kelvora' single_reads '$work/mutated.fa' 100 1000000 1 2 > /dev/null"
measure "pair_reads 5M x (100, 100)" \
  "$kelvora" pair_reads "$work/mutated.fa" 100 100 5000000 1 300 30 2 "$work/pairs"
echo "  pairs written: $(( $(wc -l < "$work/pairs_1.fq") / 4 )) + $(( $(wc -l < "$work/pairs_2.fq") / 4 ))"
measure "pair_reads 500k x (100, 100)" \
  "$kelvora" pair_reads "$work/mutated.fa" 100 100 500000 1 300 30 2 "$work/pairs_small"
rm -f "$work/single.fq" "$work/pairs_1.fq" "$work/pairs_2.fq" "$work/pairs_small_1.fq" "$work/pairs_small_2.fq"
echo "work dir: $work"
