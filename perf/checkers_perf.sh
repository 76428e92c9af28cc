#!/usr/bin/env bash
# Wall time and peak memory of check_single and check_pair on large SAM inputs
# whose read names have the simulated form, at two sizes to show that memory
# does not grow with the number of reads.
#   perf/checkers_perf.sh [kelvora binary] [work folder]
# READS (default 10000000) sets the large size; the small size is a tenth of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build/release/kelvora}
work=${2:-/tmp/kelvora-checkers-perf}
reads=${READS:-10000000}
mkdir -p "$work"
trap 'rm -f "$work"/*.sam' EXIT

# A genome map file of three unmutated sequences of one million bases each.
le() { # value width: little-endian bytes
    local v=$1 n=$2 i
    for ((i = 0; i < n; i++)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
{
    le 3 8
    for c in chr1 chr2 chr3; do le ${#c} 8; printf %s "$c"; le 1000000 8; le 1 4; le 1 4; le 1000000 4; le 1000000 4; done
} >"$work/genome.map"

seq100=$(printf 'ACGT%.0s' {1..25})
qual100=$(printf 'IIII%.0s' {1..25})

# Single-end: 1 in 50 reads placed 100 bases off, 1 in 20 multi, 1 in 10 with a low MAPQ.
single_sam() {
    mawk -v n="$1" -v s="$seq100" -v q="$qual100" 'BEGIN {
        OFS = "\t"
        print "@HD", "VN:1.0", "SO:queryname"
        for (i = 1; i <= n; i++) {
            c = "chr" (i % 3 + 1); p = (i * 7919) % 900000 + 1; st = i % 2
            pos = (i % 50 == 7) ? p + 100 : p
            x0 = (i % 20 == 0) ? 2 : 1
            print i ";" c ":" p ";" (i % 4) ";" st, st * 16, c, pos, (i % 10 == 0) ? 3 : 60, "100M", "*", 0, 0, s, q,
                  "X0:i:" x0, "X1:i:0", "XM:i:" (i % 4), "XO:i:0", "XG:i:0", "MD:Z:100"
        }
    }'
}

# Paired-end: template 300 to 500, 1 in 50 pairs with the mate 100 bases off.
pair_sam() {
    mawk -v n="$1" -v s="$seq100" -v q="$qual100" 'BEGIN {
        OFS = "\t"
        print "@HD", "VN:1.0", "SO:queryname"
        for (i = 1; i <= n; i++) {
            c = "chr" (i % 3 + 1); p1 = (i * 7919) % 900000 + 1; t = 300 + i % 201; p2 = p1 + t - 100; st = i % 2
            name = i ";" c ":" p1 ";" p2 ";" t ";" st
            m = (i % 50 == 7) ? p2 + 100 : p2
            if (st == 0) {
                print name "/1", 99, c, p1, 60, "100M", "=", m, t, s, q, "XM:i:0"
                print name "/2", 147, c, m, 60, "100M", "=", p1, -t, s, q, "XM:i:0"
            } else {
                print name "/1", 83, c, m, 60, "100M", "=", p1, -t, s, q, "XM:i:0"
                print name "/2", 163, c, p1, 60, "100M", "=", m, t, s, q, "XM:i:0"
            }
        }
    }'
}

measure() { # label, command...
    local label=$1; shift
    /usr/bin/time -v "$@" >"$work/$label.out" 2>"$work/$label.time"
    local wall rss
    wall=$(grep 'Elapsed (wall clock)' "$work/$label.time" | awk '{print $NF}')
    rss=$(grep 'Maximum resident set size' "$work/$label.time" | awk '{print $NF}')
    printf '%-22s wall %s  peak RSS %s KB\n' "$label" "$wall" "$rss"
}

for n in $((reads / 10)) "$reads"; do
    single_sam "$n" >"$work/single.sam"
    measure "check_single_$n" "$bin" check_single "$work/genome.map" "$work/single.sam" 5 "$n" 20 "$work/single_$n"
    pairs=$((n / 2))
    pair_sam "$pairs" >"$work/pair.sam"
    measure "check_pair_$pairs" "$bin" check_pair "$work/genome.map" "$work/pair.sam" 5 "$pairs" 20 0 "$work/pair_$pairs"
    ls -l "$work/single.sam" "$work/pair.sam" | awk '{print "  input", $NF, $5, "bytes"}'
done
echo "statistics of the last runs:"
cat "$work/check_single_$reads.out" "$work/check_pair_$((reads / 2)).out"
