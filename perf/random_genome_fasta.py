#!/usr/bin/env python3
"""Writes a random genome FASTA: python3 random_genome_fasta.py OUT MBP [SEQUENCES]
Uniform random A, C, G, T (seeded, so the same file every time), split into
SEQUENCES sequences of equal length (default 5), 80 letters a line."""
import random
import sys

out, mbp = sys.argv[1], float(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 5
total = int(mbp * 1_000_000)
rng = random.Random(20)
table = bytes(b"ACGT"[i & 3] for i in range(256))
with open(out, "wb") as f:
    for s in range(count):
        length = total // count + (1 if s < total % count else 0)
        f.write(b">seq%d\n" % (s + 1))
        left = length
        while left > 0:
            n = min(left, 8_000_000)
            text = rng.randbytes(n).translate(table)
            f.write(b"\n".join(text[i:i + 80] for i in range(0, n, 80)))
            f.write(b"\n")
            left -= n
