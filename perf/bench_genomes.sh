# Sourced by the alignment benchmarks: runs the caller's bench_genome LABEL FASTA
# on the E. coli K-12 genome (../shared/data/ecoli_k12_mg1655.fa, or ECOLI; a
# generated 4.6 Mbp genome when absent) and, unless SKIP_BIG=1, on a generated
# genome of $mbp Mbp with repeats. Needs top, work and mbp.
run_bench_genomes() {
  # ../shared/data beside the checkout (or beside the folder of worktrees).
  local ecoli=${ECOLI:-$top/../shared/data/ecoli_k12_mg1655.fa}
  [ -s "$ecoli" ] || ecoli=$top/../../shared/data/ecoli_k12_mg1655.fa
  if [ -s "$ecoli" ]; then
    # The checkers count reads as mapped only on references whose name begins with "c".
    sed '1s/^>/>chrEcoli /' "$ecoli" >"$work/ecoli.fa"
  else
    echo "no $ecoli: generating a 4.6 Mbp stand-in" >&2
    python3 "$top/perf/repeat_genome.py" "$work/ecoli.fa" 4.64
  fi
  bench_genome ecoli "$work/ecoli.fa"
  if [ "${SKIP_BIG:-0}" != 1 ]; then
    [ -s "$work/big.fa" ] || python3 "$top/perf/repeat_genome.py" "$work/big.fa" "$mbp"
    bench_genome big "$work/big.fa"
  fi
}
