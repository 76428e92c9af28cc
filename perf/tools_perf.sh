#!/usr/bin/env bash
# Throughput of the read-file utilities on a generated FASTQ of about 2 GB,
# plain and gzip, with `wc -l` and `zcat | wc -l` timed in the same run.
#   bash perf/tools_perf.sh [KELVORA_BINARY] [SIZE_MB]
# The runs of subseq, raw2fasta, merge_sam, qual_convert, fastq_trim and fastq_stats
# live in perf/tools_a_perf.sh, sourced here (they use time_run, $PLAIN, $GZ,
# $KELVORA and $WORK; output goes to /dev/null); perf/tools_b_perf.sh runs the rest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
KELVORA=${1:-$top/build/release/kelvora}
size_mb=${2:-2048}
WORK=$(mktemp -d /tmp/kelvora-perf-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PLAIN=$WORK/reads.fq
GZ=$WORK/reads.fq.gz

# One 64 MB block of random 150-base reads, repeated up to the size asked for.
python3 - "$WORK/block.fq" <<'PY'
import random, sys
rng = random.Random(7)
# Mostly good qualities that fall off towards the 3' end, as real reads do.
quals = ["".join(chr(33 + max(2, min(41, int(rng.gauss(38 - i / 8, 4))))) for i in range(150))
         for _ in range(4096)]
out, size, n = [], 0, 0
while size < 64 * 1000 * 1000:
    n += 1
    rec = "@read_%d length=150 lane=3\n%s\n+\n%s\n" % (n, "".join(rng.choices("ACGT", k=150)), rng.choice(quals))
    out.append(rec)
    size += len(rec)
open(sys.argv[1], "w").write("".join(out))
PY
blocks=$(( (size_mb + 63) / 64 ))
for _ in $(seq "$blocks"); do cat "$WORK/block.fq"; done > "$PLAIN"
rm -f "$WORK/block.fq"
gzip -6 -c "$PLAIN" > "$GZ"
BYTES=$(stat -c %s "$PLAIN")
echo "input: $BYTES bytes plain, $(stat -c %s "$GZ") bytes gzip ($(nproc) cores)"

# time_run LABEL COMMAND...: wall time, MB/s of the uncompressed input and peak memory.
time_run() {
    local label=$1; shift
    local t0 t1 status=0
    t0=$(date +%s.%N)
    /usr/bin/time -o "$WORK/rss" -f %M "$@" >/dev/null 2>"$WORK/stderr" || status=$?
    t1=$(date +%s.%N)
    [ "$status" = 0 ] || echo "  ($label ended with status $status)"
    awk -v l="$label" -v a="$t0" -v b="$t1" -v n="$BYTES" -v kb="$(tail -1 "$WORK/rss")" \
        'BEGIN { t = b - a; printf "%-34s %7.2f s %8.0f MB/s %8.1f MB peak\n", l, t, n / t / 1e6, kb / 1024 }'
}

cat "$PLAIN" >/dev/null  # warm the page cache
time_run "wc -l (plain)" wc -l "$PLAIN"
time_run "zcat | wc -l (gzip)" sh -c 'zcat "$0" | wc -l' "$GZ"
# shellcheck source=/dev/null
source "$top/perf/tools_a_perf.sh"
# The filters and sample_reads have a script of their own, with its own yardsticks.
echo "== fq_len_filter, fastq_filter, sample_reads"
bash "$top/perf/tools_b_perf.sh" "$KELVORA" "$size_mb"
