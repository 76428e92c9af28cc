#!/usr/bin/env bash
# Input speed of align against the build of an earlier commit, side by side in
# one run (one run each; the machine's load is printed with the figures):
#  1. READS (default 2000000) 100-base reads simulated from E. coli, plain and
#     gzip, aligned on THREADS (default 8) workers and on one: the alignment
#     time, gzip over plain, the speed-up over one worker, and whether the SAM
#     is the same (one worker: byte for byte; several: the records of MAPQ
#     above 0 sorted, since with several workers reads of equal hits take the
#     random choice of whichever worker aligns them).
#  2. Index load on a GENOME_MBP (default 500) random genome of 5 sequences,
#     indexed once by each build under DATA_DIR (reused): time from the start to
#     the "Number of threads" line on THREADS workers and on one, peak memory,
#     file size, and minimap2's load of its own index (minimap2 -d once, then
#     minimap2 on four reads) when minimap2 is installed.
#   perf/input_perf.sh [BUILD_DIR [BASE_BINARY]]
# BUILD_DIR defaults to build/release; BASE_BINARY to a build of BASE_REV
# (default 229f988, the reader before the reader thread and ISA-L) made by
# perf/build_commit.sh under DATA_DIR. DATA_DIR (default build/perf-data)
# holds the large files; SKIP_LOAD=1 or
# SKIP_READS=1 leave a part out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
new=${1:-$top/build/release}/kelvora
reads=${READS:-2000000}
threads=${THREADS:-8}
mbp=${GENOME_MBP:-500}
data=${DATA_DIR:-$top/build/perf-data}
ecoli=${ECOLI:-$top/../shared/data/ecoli_k12_mg1655.fa}
mkdir -p "$data"
base=${2:-}
if [ -z "$base" ]; then
  rev=${BASE_REV:-229f988}
  base=$(bash "$top/perf/build_commit.sh" "$rev" "$data/base-$(git -C "$top" rev-parse --short "$rev")")
fi
[ -x "$new" ] && [ -x "$base" ] || { echo "need $new and $base" >&2; exit 1; }
work=$(mktemp -d /tmp/kelvora-input-perf-XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Seconds from the start of the command to the first stderr line matching $1;
# the command's stderr goes to $2, its stdout to /dev/null.
until_line() {
  local pattern=$1 log=$2
  shift 2
  python3 - "$pattern" "$log" "$@" <<'PY'
import subprocess, sys, time
pattern, log, cmd = sys.argv[1], sys.argv[2], sys.argv[3:]
t0 = time.monotonic()
p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
found = None
with open(log, "w") as out:
    for line in p.stderr:
        if found is None and pattern in line:
            found = time.monotonic() - t0
        out.write(line)
p.wait()
print("%.2f" % (found if found is not None else -1))
PY
}

if [ "${SKIP_READS:-0}" != 1 ]; then
  fq=$data/ecoli_reads_${reads}.fq
  idx=$data/ecoli_k22.tarv
  [ -s "$fq" ] || "$new" single_reads "$ecoli" 100 "$reads" 2 5 >"$fq" 2>/dev/null
  [ -s "$fq.gz" ] || gzip -c "$fq" >"$fq.gz"
  [ -s "$idx" ] || "$new" index "$ecoli" 22 "$idx" 2>/dev/null
  echo "== $reads reads of 100 bases (E. coli), $(du -m "$fq" | cut -f1) MiB plain, $(du -m "$fq.gz" | cut -f1) MiB gzip"
  for bin in "$base" "$new"; do
    name=$([ "$bin" = "$base" ] && echo before || echo after)
    declare -A t=()
    for input in "$fq" "$fq.gz"; do
      kind=$([ "$input" = "$fq" ] && echo plain || echo gzip)
      for p in 1 "$threads"; do
        /usr/bin/time -f "%M" -o "$work/rss" "$bin" align "$idx" -1 "$input" -p "$p" >"$work/$name.$kind.$p.sam" 2>"$work/err"
        t[$kind.$p]=$(grep 'Total alignment time: ' "$work/err" | sed 's/.*: //')
        printf "  %-6s %-5s %d workers: alignment %6.2f s, peak %4d MiB\n" "$name" "$kind" "$p" "${t[$kind.$p]}" $(( $(cat "$work/rss") / 1024 ))
      done
    done
    awk -v g="${t[gzip.$threads]}" -v pl="${t[plain.$threads]}" -v g1="${t[gzip.1]}" -v n="$threads" -v name="$name" 'BEGIN {
      printf "  %-6s gzip / plain on %d workers: %.2fx; gzip on %d workers / one: %.2fx faster\n", name, n, g / pl, n, g1 / g }'
  done
  for kind in plain gzip; do
    if cmp -s "$work/before.$kind.1.sam" "$work/after.$kind.1.sam"; then same="identical"; else same="DIFFERENT"; fi
    sorted() { grep -v '^@' "$1" | awk -F'\t' '$5 > 0' | sort; }
    if cmp -s <(sorted "$work/before.$kind.$threads.sam") <(sorted "$work/after.$kind.$threads.sam"); then
      many="identical"; else many="DIFFERENT"; fi
    echo "  SAM $kind: one worker $same; $threads workers, records of MAPQ > 0 sorted: $many"
  done
fi

if [ "${SKIP_LOAD:-0}" != 1 ]; then
  genome=$data/random_${mbp}mbp.fa
  [ -s "$genome" ] || python3 "$top/perf/random_genome_fasta.py" "$genome" "$mbp" 5
  tiny=$work/tiny.fq
  python3 - "$genome" "$tiny" <<'PY'
import sys
text = "".join(open(sys.argv[1]).read(4000).split("\n")[1:40])
with open(sys.argv[2], "w") as f:
    for i in range(4):
        f.write("@r%d\n%s\n+\n%s\n" % (i, text[i * 300:i * 300 + 100], "I" * 100))
PY
  echo "== index load, $mbp Mbp random genome of 5 sequences (mode 1, k 22)"
  for bin in "$base" "$new"; do
    name=$([ "$bin" = "$base" ] && echo before || echo after)
    idx=$data/random_${mbp}mbp.$name.tarv
    [ -s "$idx" ] || "$bin" index "$genome" 22 "$idx" 2>/dev/null
    for p in "$threads" 1; do
      s=$(until_line "Number of threads" "$work/err" /usr/bin/time -f "%M" -o "$work/rss" "$bin" align "$idx" -1 "$tiny" -p "$p")
      printf "  %-6s %d workers: start to the first worker %6.2f s, peak %5d MiB, file %d MiB\n" "$name" "$p" "$s" \
        $(( $(cat "$work/rss") / 1024 )) $(( $(stat -c %s "$idx") / 1048576 ))
    done
  done
  echo "  content of the two files: $(cmp -s <(zcat "$data/random_${mbp}mbp.before.tarv") <(zcat "$data/random_${mbp}mbp.after.tarv") && echo identical || echo DIFFERENT)"
  s=$( { /usr/bin/time -f "%e" zcat "$data/random_${mbp}mbp.after.tarv" >/dev/null; } 2>&1 )
  echo "  zcat of the new file: $s s"
  if command -v minimap2 >/dev/null; then
    mmi=$data/random_${mbp}mbp.mmi
    [ -s "$mmi" ] || minimap2 -d "$mmi" "$genome" 2>/dev/null
    /usr/bin/time -f "%e %M" -o "$work/mm2.time" minimap2 -t "$threads" "$mmi" "$tiny" >/dev/null 2>"$work/mm2.err"
    read -r s rss <"$work/mm2.time"
    echo "  minimap2 loading its index and mapping 4 reads: $s s, peak $(( rss / 1024 )) MiB"
  fi
fi
