#!/usr/bin/env bash
# Sets up the machine, builds kelvora and runs it on the bundled example genome
# (phage lambda), writing what it makes into example-run/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh build/release -DKELVORA_TESTS=OFF
bin=$top/build/release/kelvora
out=$top/example-run
rm -rf "$out" && mkdir -p "$out"

echo "== the command listing"
"$bin" || [ $? -eq 2 ]
