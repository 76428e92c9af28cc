#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite twice: the
# normal build (g++), followed by the record accounting of align under load,
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer made with
# clang++, so that each compiler's diagnostics see the code; between them a
# build that inflates gzip with zlib alone (no ISA-L) runs the tests of
# everything that reads gzip; last, a ThreadSanitizer build (clang++) runs the
# tests of the threaded code and aligns reads on several workers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
echo "== normal build"
bash scripts/build.sh build/release -DKELVORA_TESTS=ON
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"
echo "== align under load: record accounting on 1 and 8 workers"
bash tests/aligner/align_accounting.sh build/release/kelvora

echo "== gzip inflated by zlib alone: the tests of what reads gzip"
bash scripts/build.sh build/zlib-inflate -DKELVORA_ISAL=OFF -DKELVORA_TESTS=ON
ctest --test-dir build/zlib-inflate --output-on-failure --no-tests=error -j "$jobs" -L 'common|index|aligner|tools'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang++)"
CXX=clang++ bash scripts/build.sh build/sanitize-clang -DKELVORA_SANITIZE=ON -DKELVORA_TESTS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize-clang --output-on-failure --no-tests=error -j "$jobs"

echo "== ThreadSanitizer: the tests of the threaded code and multi-threaded alignments (clang++)"
CXX=clang++ bash scripts/build.sh build/tsan-clang -DKELVORA_TSAN=ON -DKELVORA_TESTS=ON
tsan_bin=$top/build/tsan-clang/kelvora
tsan_dir=$(mktemp -d /tmp/kelvora-tsan-XXXXXX)
trap 'rm -rf "$tsan_dir"' EXIT
# Every test of the aligner and of the gzip threads (index writing, index
# reading), and every align they run, under the sanitizer; a report goes to a
# file of its own, whatever status the run ends with.
mkdir "$tsan_dir/reports"
TSAN_OPTIONS="log_path=$tsan_dir/reports/tsan" \
  ctest --test-dir build/tsan-clang --output-on-failure --no-tests=error -j "$jobs" -L aligner
TSAN_OPTIONS="log_path=$tsan_dir/reports/tsan" \
  ctest --test-dir build/tsan-clang --output-on-failure --no-tests=error -j "$jobs" -R 'ParallelGzip|ParallelInflate'
if [ -n "$(ls -A "$tsan_dir/reports")" ]; then
  cat "$tsan_dir"/reports/* >&2
  echo "ThreadSanitizer reported on the tests of threaded code" >&2
  exit 1
fi
# tsan_align RECORDS STATUS ALIGN-WORDS...: the run must end with STATUS, write
# RECORDS records and draw no report from the sanitizer.
tsan_align() {
  local want=$1 want_status=$2 status=0
  shift 2
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$tsan_bin" align "$tsan_dir/lambda.idx" "$@" -p 8 \
    >"$tsan_dir/out.sam" 2>"$tsan_dir/err" || status=$?
  if grep -q "ThreadSanitizer" "$tsan_dir/err" || [ "$status" != "$want_status" ]; then
    cat "$tsan_dir/err" >&2
    echo "ThreadSanitizer run of align $* failed (status $status)" >&2
    exit 1
  fi
  local records
  records=$(grep -vc '^@' "$tsan_dir/out.sam" || true)
  [ "$records" = "$want" ] || { echo "ThreadSanitizer run wrote $records records, not $want" >&2; exit 1; }
}
"$tsan_bin" index examples/lambda.fa 14 "$tsan_dir/lambda.idx" 2>/dev/null
# 12,000 reads, and 7,000 pairs: several batches, so workers meet at the input,
# count and output mutexes. The pairs have one template length, so that they
# do not change with the clock that seeds pair_reads' length draws.
"$tsan_bin" single_reads examples/lambda.fa 100 12000 2 5 >"$tsan_dir/reads.fq" 2>/dev/null
tsan_align 12000 0 -1 "$tsan_dir/reads.fq"
# The same reads gzipped: inflated by the reader thread while the workers align.
gzip -c "$tsan_dir/reads.fq" >"$tsan_dir/reads.fq.gz"
tsan_align 12000 0 -1 "$tsan_dir/reads.fq.gz"
"$tsan_bin" pair_reads examples/lambda.fa 100 100 7000 2 300 0 5 "$tsan_dir/pairs" >/dev/null 2>&1
tsan_align 14000 0 -1 "$tsan_dir/pairs_1.fq" -2 "$tsan_dir/pairs_2.fq"
# File 2 ends in the second batch: every worker stops at the one reported error.
head -24000 "$tsan_dir/pairs_2.fq" >"$tsan_dir/short_2.fq"
tsan_align 12000 1 -1 "$tsan_dir/pairs_1.fq" -2 "$tsan_dir/short_2.fq"
echo "ThreadSanitizer: 12000 reads (plain and gzip) and 7000 pairs on 8 workers, no report"
