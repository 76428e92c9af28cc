#!/usr/bin/env bash
# Builds a commit of this repository beside the working tree, for the perf
# scripts' "before" figures: perf/build_commit.sh REV DIR. The sources come
# from git archive into DIR/src, the build goes to DIR/build; an existing build
# is reused. Prints the executable's path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rev=$1
dir=$2
bin=$dir/build/kelvora
if [ ! -x "$bin" ]; then
  echo "building $rev in $dir" >&2
  rm -rf "$dir" && mkdir -p "$dir/src"
  git -C "$top" archive "$rev" | tar -x -C "$dir/src"
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF >/dev/null
  cmake --build "$dir/build" -j "${JOBS:-8}" >/dev/null
fi
echo "$bin"
