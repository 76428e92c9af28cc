#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite twice: the
# normal build (g++), and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer made with clang++, so that each compiler's
# diagnostics see the code.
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
