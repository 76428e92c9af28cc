#!/usr/bin/env bash
# Indexes a generated genome (fixed seed, several sequences, repeats, N runs)
# in modes 1 and 3 with k = 22, and reports wall time, peak memory and the
# time spent between the progress lines of `index`.
#   perf/index_perf.sh [BUILD_DIR]     (default build/release)
# GENOME_MBP (default 120) sets the genome size, WORK_DIR where files go.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
bin=$build/kelvora
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 1; }
mbp=${GENOME_MBP:-120}
work=${WORK_DIR:-$(mktemp -d /tmp/kelvora-index-perf-XXXXXX)}
mkdir -p "$work"
genome=$work/genome_${mbp}mbp.fa

if [ ! -s "$genome" ]; then
  echo "generating $mbp Mbp genome in $genome" >&2
  python3 "$top/perf/repeat_genome.py" "$genome" "$mbp"
fi
bases=$(grep -v '^>' "$genome" | tr -d '\n' | wc -c)
echo "genome: $genome, $bases bases"

# Prefix each progress line with the seconds since `t0` (microseconds).
stamp() {
  local t0=$1 line now
  while IFS= read -r line; do
    now=${EPOCHREALTIME/./}
    printf '%d.%06d\t%s\n' $(((now - t0) / 1000000)) $(((now - t0) % 1000000)) "$line"
  done
}

for mode in 1 3; do
  out=$work/genome.mode$mode.tarv
  log=$work/index.mode$mode.log
  t0=${EPOCHREALTIME/./}
  { /usr/bin/time -v -o "$work/time.mode$mode" "$bin" index -I "$mode" "$genome" 22 "$out" >/dev/null; } 2>&1 |
    stamp "$t0" >"$log"
  now=${EPOCHREALTIME/./}
  end=$(((now - t0) / 1000)); end=$((end / 1000)).$(printf '%03d' $((end % 1000)))
  records=$(grep -m1 '^[0-9.]*	Sorting list' "$log" | sed 's/.*list\.\.\. \([0-9]*\) entries/\1/')
  wall=$(grep 'Elapsed (wall clock)' "$work/time.mode$mode" | sed 's/.*: //')
  rss=$(grep 'Maximum resident set size' "$work/time.mode$mode" | sed 's/.*: //')
  echo "== mode $mode, k 22: $records records, wall $wall, peak RSS ${rss} kB"
  awk -F'\t' -v end="$end" -v bases="$bases" -v rec="$records" -v rss="$rss" '
    /\tReading genome/            { read0 = $1 }
    /\tProcessing/ && !count0     { count0 = $1 }
    /\tAllocating/                { alloc = $1 }
    /\tScanning genome/           { store0 = $1 }
    /\tSorting list/              { sort0 = $1 }
    /\tAnalysing hash/            { sort1 = $1 }
    /\t[0-9]+:/                   { hist1 = $1 }
    /\tNumber of records/         { packed1 = $1 }
    /\tWriting hash to disk/      { write0 = $1 }
    END {
      printf "  reading text genome   %7.2f s\n", count0 - read0
      printf "  counting pass         %7.2f s\n", alloc - count0
      printf "  allocating records    %7.2f s\n", store0 - alloc
      printf "  storing pass          %7.2f s (records placed in their sort buckets)\n", sort0 - store0
      printf "  sorting buckets       %7.2f s\n", sort1 - sort0
      printf "  histogram             %7.2f s\n", hist1 - sort1
      printf "  packed reading + head %7.2f s\n", packed1 - hist1
      printf "  writing records       %7.2f s\n", end - write0
      printf "  total                 %7.2f s (%.2f s per 10 Mbp)\n", end, end / (bases / 1e7)
      budget = (12 * rec + bases) * 1.1 / 1024
      printf "  peak %d kB; budget 12 B/record + genome + 10%% = %d kB (%.0f%%)\n", rss, budget, 100 * rss / budget
    }' "$log"
  ls -l "$out" | awk '{ printf "  index file %.1f MB\n", $5 / 1e6 }'
  # zlib alone at the default level on the same uncompressed content.
  python3 - "$out" <<'PY'
import sys, time, zlib
raw = zlib.decompress(open(sys.argv[1], "rb").read(), 31)
t = time.time()
packed = zlib.compress(raw, 6)
s = time.time() - t
print("  zlib level 6 alone on the %.1f MB content: %.2f s (%.1f MB/s)" % (len(raw) / 1e6, s, len(raw) / 1e6 / s))
PY
done
echo "files left in $work"
