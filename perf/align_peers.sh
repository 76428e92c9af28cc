#!/usr/bin/env bash
# kelvora against its peers on realistic reads, in one run: the E. coli K-12
# genome (../shared/data/ecoli_k12_mg1655.fa, or ECOLI; a generated 4.6 Mbp
# genome when absent, nothing is downloaded), variants from mason_variator
# (SNPs 0.1%, indels of 1-10 bases 0.05%, no structural variants) and three
# read sets of N reads or pairs: Mason 100-base single, ART HS25 150-base
# single (from the reference), Mason 2 x 150 pairs (fragments 400 +- 40).
# Times the commit BASE_REV (default 6b8e9e2, the build before the lanes
# traceback; built here by perf/build_commit.sh, or BASE_BIN) and the build given, snap-aligner and minimap2 -ax sr,
# on 1 and THREADS workers, RUNS times each in turn; reports the median wall
# time, the ratio to the fastest peer, peak RSS, and whether the 1-worker SAM
# records of both kelvora builds are byte-identical.
#   perf/align_peers.sh [BUILD_DIR]     (default build/release)
# N (200000), RUNS (3), THREADS (8), WORK_DIR (kept between runs: data and
# indexes are made once), BASE_REV, BASE_BIN, ECOLI, PROFILE=1 (perf record
# of one 1-worker run of each kelvora build on the Mason 100 set), DATA_ONLY=1
# (make the data and indexes, time nothing).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
bin=$build/kelvora
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 1; }
n=${N:-200000}
runs=${RUNS:-3}
threads=${THREADS:-8}
work=${WORK_DIR:-$(mktemp -d /tmp/kelvora-peers-XXXXXX)}
mkdir -p "$work"
mason=/usr/lib/seqan/bin
for tool in "$mason/mason_variator" "$mason/mason_simulator" art_illumina snap-aligner minimap2; do
  command -v "$tool" >/dev/null || { echo "missing $tool (seqan-apps, art-nextgen-simulation-tools, snap-aligner, minimap2)" >&2; exit 1; }
done

# The build before: BASE_BIN, or BASE_REV built from an archive of the repository.
base=${BASE_BIN:-}
if [ -z "$base" ]; then
  rev=${BASE_REV:-6b8e9e2}
  base=$(bash "$top/perf/build_commit.sh" "$rev" "$work/base-$(git -C "$top" rev-parse --short "$rev")")
fi

# Genome, variants and reads; each step is skipped when its file is there.
ecoli=${ECOLI:-$top/../shared/data/ecoli_k12_mg1655.fa}
[ -s "$ecoli" ] || ecoli=$top/../../shared/data/ecoli_k12_mg1655.fa
g=$work/genome.fa
if [ ! -s "$g" ]; then
  if [ -s "$ecoli" ]; then cp "$ecoli" "$g"
  else
    echo "no $ecoli: generating a 4.6 Mbp stand-in" >&2
    python3 "$top/perf/repeat_genome.py" "$g" 4.64
  fi
fi
[ -s "$work/v.vcf" ] || "$mason/mason_variator" -ir "$g" -ov "$work/v.vcf" -s 5 --snp-rate 0.001 \
  --small-indel-rate 0.0005 --min-small-indel-size 1 --max-small-indel-size 10 --sv-indel-rate 0 \
  --sv-inversion-rate 0 --sv-translocation-rate 0 --sv-duplication-rate 0 >"$work/variator.log" 2>&1
[ -s "$work/mason100.fq" ] || "$mason/mason_simulator" -ir "$g" -iv "$work/v.vcf" -n "$n" --seed 105 \
  --illumina-read-length 100 -o "$work/mason100.fq" >"$work/sim100.log" 2>&1
[ -s "$work/mason150_2.fq" ] || "$mason/mason_simulator" -ir "$g" -iv "$work/v.vcf" -n "$n" --seed 105 \
  --illumina-read-length 150 --fragment-mean-size 400 --fragment-size-std-dev 40 \
  -o "$work/mason150_1.fq" -or "$work/mason150_2.fq" >"$work/sim150.log" 2>&1
[ -s "$work/art150.fq" ] || { art_illumina -ss HS25 -l 150 -c "$n" -rs 105 -na -q -i "$g" -o "$work/art150" \
  >"$work/art.log" 2>&1; }

# Indexes, outside the timed runs.
[ -s "$work/kv.idx" ] || "$bin" index "$g" 22 "$work/kv.idx" 2>/dev/null
[ -d "$work/snap" ] || snap-aligner index "$g" "$work/snap" >"$work/snap-index.log" 2>&1
[ -s "$work/mm2.mmi" ] || minimap2 -x sr -d "$work/mm2.mmi" "$g" 2>"$work/mm2-index.log"
[ "${DATA_ONLY:-0}" = 1 ] && { echo "data and indexes in $work"; exit 0; }

# One timed run: tool, set, workers, output SAM. Appends "wall_s rss_kib" to its timings file.
run_one() {
  local tool=$1 set=$2 p=$3 sam=$4 cmd
  local r1=$work/$set.fq r2=
  case $set in mason150pe) r1=$work/mason150_1.fq r2=$work/mason150_2.fq ;; esac
  case $tool in
    base|new)
      local exe=$bin
      if [ "$tool" = base ]; then exe=$base; fi
      if [ -n "$r2" ]; then cmd=("$exe" align "$work/kv.idx" -1 "$r1" -2 "$r2" -m 400 -p "$p")
      else cmd=("$exe" align "$work/kv.idx" -1 "$r1" -p "$p"); fi ;;
    snap)
      if [ -n "$r2" ]; then cmd=(snap-aligner paired "$work/snap" "$r1" "$r2" -t "$p" -o "$sam")
      else cmd=(snap-aligner single "$work/snap" "$r1" -t "$p" -o "$sam"); fi ;;
    minimap2) cmd=(minimap2 -ax sr -t "$p" "$work/mm2.mmi" "$r1" ${r2:+"$r2"}) ;;
  esac
  if [ "$tool" = snap ]; then
    /usr/bin/time -f '%e %M' -a -o "$work/t.$tool.$set.p$p" "${cmd[@]}" >/dev/null 2>"$work/log.$tool.$set"
  else
    /usr/bin/time -f '%e %M' -a -o "$work/t.$tool.$set.p$p" "${cmd[@]}" >"$sam" 2>"$work/log.$tool.$set"
  fi
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

sets="mason100 art150 mason150pe"
tools="base new snap minimap2"
rm -f "$work"/t.*
echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg) (load average 1, 5, 15 min; $(nproc) cores)"
for p in 1 "$threads"; do
  for r in $(seq "$runs"); do
    for set in $sets; do
      for tool in $tools; do run_one "$tool" "$set" "$p" "$work/$tool.$set.p$p.sam"; done
    done
  done
done
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-11s %3s | %8s %8s %8s %8s | %11s %11s | %9s %9s %9s %9s\n' set p "base s" "new s" "snap s" \
  "mm2 s" "base/peer" "new/peer" "base MiB" "new MiB" "snap MiB" "mm2 MiB"
for set in $sets; do
  for p in 1 "$threads"; do
    declare -A wall rss
    for tool in $tools; do
      wall[$tool]=$(cut -d' ' -f1 "$work/t.$tool.$set.p$p" | median)
      rss[$tool]=$(cut -d' ' -f2 "$work/t.$tool.$set.p$p" | median)
    done
    peer=$(printf '%s\n%s\n' "${wall[snap]}" "${wall[minimap2]}" | sort -n | head -1)
    awk -v s="$set" -v p="$p" -v b="${wall[base]}" -v nw="${wall[new]}" -v sn="${wall[snap]}" \
      -v mm="${wall[minimap2]}" -v pe="$peer" -v rb="${rss[base]}" -v rn="${rss[new]}" -v rs="${rss[snap]}" \
      -v rm="${rss[minimap2]}" 'BEGIN {
      printf "%-11s %3d | %8.2f %8.2f %8.2f %8.2f | %11.2f %11.2f | %9.0f %9.0f %9.0f %9.0f\n",
        s, p, b, nw, sn, mm, b / pe, nw / pe, rb / 1024, rn / 1024, rs / 1024, rm / 1024 }'
  done
done

for set in $sets; do
  if cmp -s <(grep -v '^@PG' "$work/base.$set.p1.sam") <(grep -v '^@PG' "$work/new.$set.p1.sam"); then
    echo "$set: the SAM files of the two builds (1 worker) are identical"
  else
    echo "$set: the SAM files of the two builds (1 worker) DIFFER: $work/base.$set.p1.sam $work/new.$set.p1.sam"
  fi
done

if [ "${PROFILE:-0}" = 1 ] && command -v perf >/dev/null; then
  for tool in base new; do
    if [ "$tool" = base ]; then exe=$base; else exe=$bin; fi
    echo "== profile of $tool, 1 worker, mason100"
    perf record -o "$work/perf.$tool.data" -F 999 -- "$exe" align "$work/kv.idx" -1 "$work/mason100.fq" \
      >/dev/null 2>"$work/profile.$tool.err"
    # awk reads to the end: a reader that stops early would fail the pipe.
    perf report -i "$work/perf.$tool.data" --stdio --no-children --sort symbol 2>/dev/null |
      awk '/^ +[0-9]/ && n++ < 10'
  done
fi
echo "files left in $work"
