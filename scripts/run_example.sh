#!/usr/bin/env bash
# Sets up the machine, builds kelvora and runs it on the bundled example genome
# (phage lambda), writing what it makes into example-run/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
bash scripts/build.sh build/example -DKELVORA_TESTS=OFF
bin=$top/build/example/kelvora
out=$top/example-run
rm -rf "$out" && mkdir -p "$out"

echo "== the command listing"
"$bin" || [ $? -eq 2 ]

# The checkers count a read as mapped only on a reference whose name begins
# with "c", so the example genome is used under the name chrLambda.
genome=$out/lambda.fa
sed '1s/^>/>chrLambda /' "$top/examples/lambda.fa" > "$genome"
run() { echo "+ kelvora $*" >&2; "$bin" "$@"; }

echo "== index the example genome (k-mer size 12)"
run index "$genome" 12 "$out/lambda.idx"

echo "== mutate it and simulate reads from the mutated copy"
run random_genome "$genome" 0.5 0.1 1 "$out/mutated"
run single_reads "$out/mutated.fa" 100 2000 1 0 > "$out/single.fq"
run pair_reads "$out/mutated.fa" 100 100 1000 1 300 30 0 "$out/pairs"

echo "== align the single-end reads to the index and score them against their origin"
run align "$out/lambda.idx" -1 "$out/single.fq" -p 2 > "$out/single.sam"
run check_single "$out/mutated.fa.map" "$out/single.sam" 20 2000 0 "$out/single_check"

echo "== align the pairs and score them against their origin"
run align "$out/lambda.idx" -1 "$out/pairs_1.fq" -2 "$out/pairs_2.fq" -p 2 > "$out/pairs.sam"
run check_pair "$out/mutated.fa.map" "$out/pairs.sam" 20 1000 0 0 "$out/pairs_check"

echo "== summarise, trim, filter and sample the reads"
run fastq_stats "$out/single.fq" > "$out/single.stats"
cat "$out/single.stats"
run fastq_trim 50 20 "$out/single.fq" > "$out/trimmed.fq"
run fq_len_filter 100 "$out/long" "$out/pairs_1.fq" "$out/pairs_2.fq"
run sample_reads 10 "$out/sample" "$out/single.fq"

echo "== align one read against the start of the genome with the kernel command"
read_seq=$(sed -n 2p "$genome" | cut -c 5-44 | sed "s/^\(.\{20\}\)./\1T/")
ref_seq=$(sed -n 2p "$genome")
run all_sw "$ref_seq" "$read_seq" 5 5 15 40 2 5 15 40 2 0

echo "== done: outputs are in $out"
ls -l "$out"
