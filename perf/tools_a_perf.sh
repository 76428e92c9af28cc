# Runs of subseq, raw2fasta, merge_sam, qual_convert, fastq_trim and fastq_stats,
# sourced by perf/tools_perf.sh.
for input in "$PLAIN" "$GZ"; do
    kind=plain; [ "$input" = "$GZ" ] && kind=gzip
    time_run "fastq_stats ($kind)" "$KELVORA" fastq_stats "$input"
    time_run "fastq_trim 30 20 ($kind)" "$KELVORA" fastq_trim 30 20 "$input"
    time_run "qual_convert S I ($kind)" "$KELVORA" qual_convert S I "$input"
done
# The plain-text tools take no gzip input.
time_run "raw2fasta (plain)" "$KELVORA" raw2fasta "$PLAIN"
time_run "merge_sam (plain)" "$KELVORA" merge_sam "$PLAIN" /dev/null
time_run "subseq 1000 2000 (plain)" "$KELVORA" subseq "$PLAIN" 1000 2000
