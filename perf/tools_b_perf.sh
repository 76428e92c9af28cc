#!/usr/bin/env bash
# Throughput of fq_len_filter, fastq_filter and sample_reads on a generated
# FASTQ file (plain and gzip), with `wc -l` and `zcat | wc -l` as yardsticks.
# Usage: perf/tools_b_perf.sh [KELVORA_BINARY] [SIZE_MB]   (defaults: build/release/kelvora, 2048)
# PERF_DIR=DIR keeps the generated inputs there for later runs (else a temporary
# folder is removed at the end); OUT_DIR=DIR writes the tools' outputs there
# (for example a tmpfs, to take the disk's write speed out of the figures).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$top/build/release/kelvora}")
size_mb=${2:-2048}
if [[ -n "${PERF_DIR:-}" ]]; then
    work=$PERF_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/kelvora-perf-XXXXXX)
fi
out_dir=$(mktemp -d "${OUT_DIR:-$work}/out-XXXXXX")
trap 'rm -rf "$out_dir"; [[ -n "${PERF_DIR:-}" ]] || rm -rf "$work"' EXIT
cd "$work"
out=$out_dir/out

if [[ ! -s reads.fq.gz ]]; then
    # A block of random 150-base reads, repeated up to the size; the block is far
    # larger than gzip's window, so the compressed file is as dense as fresh data.
    python3 - <<'PY'
import random
random.seed(1)
out = []
for i in range(40000):
    seq = "".join(random.choice("ACGT") for _ in range(150))
    qual = "".join(chr(33 + min(41, max(2, int(random.gauss(32, 8))))) for _ in range(150))
    out.append("@read_%d/1 len=150\n%s\n+\n%s\n" % (i, seq, qual))
open("block.fq", "w").write("".join(out))
PY
    block_bytes=$(stat -c %s block.fq)
    copies=$(( (size_mb * 1048576 + block_bytes - 1) / block_bytes ))
    for ((i = 0; i < copies; i++)); do cat block.fq; done > reads.fq
    rm block.fq
    gzip -c reads.fq > reads.fq.gz
fi
bytes=$(stat -c %s reads.fq)
gz_bytes=$(stat -c %s reads.fq.gz)
echo "MB/s: millions of uncompressed FASTQ bytes read per second"
echo "input: reads.fq $bytes bytes ($(( bytes / 1048576 )) MiB), reads.fq.gz $gz_bytes bytes"

# Seconds of wall time of one command line.
seconds() {
    local start end
    start=$(date +%s.%N)
    bash -c "$1" >/dev/null 2>&1 || echo "  (status $? from: $1)" >&2
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

# name, seconds, number of uncompressed input bytes read (default: one file once)
report() {
    local read_bytes=${3:-$bytes}
    printf '%-44s %8.2f s %9.1f MB/s\n' "$1" "$2" "$(echo "$read_bytes / 1000000 / $2" | bc -l)"
}

cat reads.fq > /dev/null  # warm the page cache
report "wc -l reads.fq" "$(seconds "wc -l reads.fq")"
report "zcat reads.fq.gz | wc -l" "$(seconds "zcat reads.fq.gz | wc -l")"
report "cat reads.fq > OUT_DIR (disk write)" "$(seconds "cat reads.fq > '$out.copy'")"
rm -f "$out".*
for input in reads.fq reads.fq.gz; do
    report "fq_len_filter 100 $input" "$(seconds "'$bin' fq_len_filter 100 '$out' '$input'")"
    rm -f "$out"*.fq
    report "fq_len_filter 100 (paired) $input x2" "$(seconds "'$bin' fq_len_filter 100 '$out' '$input' '$input'")" $((2 * bytes))
    rm -f "$out"*.fq
    report "fastq_filter 20 80 $input" "$(seconds "'$bin' fastq_filter 20 80 '$out' '$input'")"
    rm -f "$out"*.fq
    # sample_reads reads its file twice
    report "sample_reads 100000 $input (2 passes)" "$(seconds "'$bin' sample_reads 100000 '$out' '$input'")" $((2 * bytes))
    rm -f "$out"*.fq
done
