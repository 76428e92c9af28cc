#!/usr/bin/env bash
# Times `index` against the build of an earlier commit, side by side in one run:
# on the E. coli genome and on a generated genome (fixed seed, several
# sequences, repeats, N runs), in modes 0, 1 and 3 with k = 22. For each it
# reports the median wall and CPU time of REPS runs of each build (taken in
# turn), the peak memory, the file size, the time on one core, whether the
# uncompressed content is byte-identical, and the time spent between the
# progress lines of `index`.
#   perf/index_perf.sh [BUILD_DIR [BASE_BUILD_DIR]]
# BUILD_DIR defaults to build/release. BASE_BUILD_DIR defaults to
# build/index-perf-base, built from BASE_REV (default 8f26fb3, the writer
# compressing on one thread) when it holds no executable yet.
# GENOME_MBP (default 120) sets the generated genome's size, ECOLI the E. coli
# FASTA file, GENOMES (FASTA files, blank-separated) replaces both, MODES (default "0 1 3") the modes, REPS (default 3) the runs of
# each build, ONE_CORE (default 1; 0 skips) the runs on one core (taskset -c 0),
# WORK_DIR where files go. The new build uses its default threads (at most 8).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
base=${2:-$top/build/index-perf-base}
base_rev=${BASE_REV:-8f26fb3}
bin=$build/kelvora
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 1; }
if [ ! -x "$base/kelvora" ]; then
  echo "building $base_rev in $base" >&2
  mkdir -p "$base/src"
  git -C "$top" archive "$base_rev" | tar -x -C "$base/src"
  bash "$base/src/scripts/build.sh" "$base" -DKELVORA_TESTS=OFF >/dev/null
fi
mbp=${GENOME_MBP:-120}
modes=${MODES:-0 1 3}
reps=${REPS:-3}
one_core=${ONE_CORE:-1}
ecoli=${ECOLI:-}
if [ -z "$ecoli" ]; then
  for d in "$top/../shared/data" "$top/../../shared/data"; do
    [ -s "$d/ecoli_k12_mg1655.fa" ] && { ecoli=$d/ecoli_k12_mg1655.fa; break; }
  done
fi
work=${WORK_DIR:-$(mktemp -d /tmp/kelvora-index-perf-XXXXXX)}
mkdir -p "$work"
generated=$work/genome_${mbp}mbp.fa

if [ -z "${GENOMES:-}" ] && [ ! -s "$generated" ]; then
  echo "generating $mbp Mbp genome in $generated" >&2
  python3 "$top/perf/repeat_genome.py" "$generated" "$mbp"
fi
genomes=()
if [ -n "${GENOMES:-}" ]; then
  read -r -a genomes <<<"$GENOMES"
else
  [ -n "$ecoli" ] && genomes+=("$ecoli") || echo "no E. coli genome found (set ECOLI): skipped" >&2
  genomes+=("$generated")
fi

# Prefix each progress line with the seconds since `t0` (microseconds).
stamp() {
  local t0=$1 line now
  while IFS= read -r line; do
    now=${EPOCHREALTIME/./}
    printf '%d.%06d\t%s\n' $(((now - t0) / 1000000)) $(((now - t0) % 1000000)) "$line"
  done
}

# run LABEL BIN GENOME MODE OUT [CPUS]: one timed run; appends "wall cpu rss"
# to $work/LABEL.times and leaves the stamped progress in $work/LABEL.log.
run() {
  local label=$1 exe=$2 genome=$3 mode=$4 out=$5 cpus=${6:-} t0 pin=()
  [ -n "$cpus" ] && pin=(taskset -c "$cpus")
  t0=${EPOCHREALTIME/./}
  { /usr/bin/time -f '%e %U %S %M' -o "$work/$label.time" "${pin[@]}" "$exe" index -I "$mode" "$genome" 22 "$out" \
      >/dev/null; } 2>&1 | stamp "$t0" >"$work/$label.log"
  echo "end" | stamp "$t0" >>"$work/$label.log"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/$label.time" >>"$work/$label.times"
}

# Median of column COL of FILE.
median() { sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }

# Seconds between the progress lines of one stamped log, on one line.
phases() {
  awk -F'\t' '
    /\tReading genome/            { read0 = $1 }
    /\tProcessing/ && !count0     { count0 = $1 }
    /\tAllocating/                { alloc = $1 }
    /\tScanning genome/           { store0 = $1 }
    /\tSorting list/              { sort0 = $1 }
    /\tAnalysing hash/            { sort1 = $1 }
    /\tNumber of records/         { packed1 = $1 }
    /\tend$/                      { end = $1 }
    END {
      printf "read %.2f, count %.2f, store %.2f, sort %.2f, histogram + packed reading + genome written %.2f, records written %.2f s",
        count0 - read0, store0 - count0, sort0 - store0, sort1 - sort0, packed1 - sort1, end - packed1
    }' "$1"
}

table=$work/table.txt
printf '%-22s %4s | %8s %8s %6s | %8s %8s | %9s %9s %6s | %11s %11s %6s | %8s %8s %6s | %s\n' \
  genome mode "wall old" "wall new" ratio "CPU old" "CPU new" "RSS old" "RSS new" "RSS" "size old" "size new" size \
  "1-core old" "1-core new" ratio content >"$table"
for genome in "${genomes[@]}"; do
  name=$(basename "$genome" .fa)
  bases=$(grep -v '^>' "$genome" | tr -d '\n' | wc -c)
  echo "genome: $genome, $bases bases"
  for mode in $modes; do
    old=$work/$name.m$mode.old.tarv new=$work/$name.m$mode.new.tarv
    rm -f "$work/$name.m$mode".*.times
    for ((r = 0; r < reps; ++r)); do
      run "$name.m$mode.old" "$base/kelvora" "$genome" "$mode" "$old"
      run "$name.m$mode.new" "$bin" "$genome" "$mode" "$new"
    done
    one_old=- one_new=- one_ratio=-
    if [ "$one_core" -gt 0 ]; then
      for ((r = 0; r < one_core; ++r)); do
        run "$name.m$mode.old1" "$base/kelvora" "$genome" "$mode" "$old" 0
        run "$name.m$mode.new1" "$bin" "$genome" "$mode" "$new" 0
      done
      one_old=$(median "$work/$name.m$mode.old1.times" 1)
      one_new=$(median "$work/$name.m$mode.new1.times" 1)
      one_ratio=$(awk -v a="$one_old" -v b="$one_new" 'BEGIN { printf "%.2f", a / b }')
    fi
    if cmp -s <(gzip -dc "$old") <(gzip -dc "$new"); then same=identical; else same=DIFFERENT; fi
    w_old=$(median "$work/$name.m$mode.old.times" 1) w_new=$(median "$work/$name.m$mode.new.times" 1)
    c_old=$(median "$work/$name.m$mode.old.times" 2) c_new=$(median "$work/$name.m$mode.new.times" 2)
    r_old=$(median "$work/$name.m$mode.old.times" 3) r_new=$(median "$work/$name.m$mode.new.times" 3)
    s_old=$(stat -c %s "$old") s_new=$(stat -c %s "$new")
    awk -v g="$name" -v m="$mode" -v wo="$w_old" -v wn="$w_new" -v co="$c_old" -v cn="$c_new" -v ro="$r_old" \
      -v rn="$r_new" -v so="$s_old" -v sn="$s_new" -v oo="$one_old" -v on="$one_new" -v or="$one_ratio" -v same="$same" \
      'BEGIN {
         printf "%-22s %4s | %8.2f %8.2f %5.2fx | %8.2f %8.2f | %9d %9d %+5.1f%% | %11d %11d %+5.2f%% | %8s %8s %5sx | %s\n",
           g, m, wo, wn, wo / wn, co, cn, ro, rn, 100 * (rn / ro - 1), so, sn, 100 * (sn / so - 1), oo, on, or, same
       }' | tee -a "$table"
    echo "  old: $(phases "$work/$name.m$mode.old.log")"
    echo "  new: $(phases "$work/$name.m$mode.new.log")"
  done
done
echo
echo "wall and CPU in s (median of $reps), RSS = peak resident kB (median), size in bytes; 1-core: taskset -c 0"
cat "$table"
echo "files left in $work"
