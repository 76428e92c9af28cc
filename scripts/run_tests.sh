#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite twice: the
# normal build (g++), and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer made with clang++, so that each compiler's
# diagnostics see the code; last, a ThreadSanitizer build (clang++) aligns
# reads on several workers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

jobs=${JOBS:-$(nproc)}
echo "== normal build"
bash scripts/build.sh build/release -DKELVORA_TESTS=ON
ctest --test-dir build/release --output-on-failure --no-tests=error -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build (clang++)"
CXX=clang++ bash scripts/build.sh build/sanitize-clang -DKELVORA_SANITIZE=ON -DKELVORA_TESTS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize-clang --output-on-failure --no-tests=error -j "$jobs"

echo "== ThreadSanitizer run of a multi-threaded alignment (clang++)"
# 12,000 reads on 8 workers: three batches, so workers meet at the input,
# count and output mutexes; any report of the sanitizer fails the run.
CXX=clang++ bash scripts/build.sh build/tsan-clang -DKELVORA_TSAN=ON -DKELVORA_TESTS=OFF
tsan_bin=$top/build/tsan-clang/kelvora
tsan_dir=$(mktemp -d /tmp/kelvora-tsan-XXXXXX)
trap 'rm -rf "$tsan_dir"' EXIT
"$tsan_bin" index examples/lambda.fa 14 "$tsan_dir/lambda.idx" 2>/dev/null
"$tsan_bin" single_reads examples/lambda.fa 100 12000 2 5 >"$tsan_dir/reads.fq" 2>/dev/null
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$tsan_bin" align "$tsan_dir/lambda.idx" -1 "$tsan_dir/reads.fq" -p 8 \
  >"$tsan_dir/out.sam" 2>"$tsan_dir/err" || { cat "$tsan_dir/err" >&2; echo "ThreadSanitizer run failed" >&2; exit 1; }
if grep -q "ThreadSanitizer" "$tsan_dir/err"; then
  cat "$tsan_dir/err" >&2
  echo "ThreadSanitizer reported a problem" >&2
  exit 1
fi
records=$(grep -vc '^@' "$tsan_dir/out.sam" || true)
[ "$records" = 12000 ] || { echo "ThreadSanitizer run wrote $records records, not 12000" >&2; exit 1; }
echo "ThreadSanitizer: 12000 reads on 8 workers, no report"
