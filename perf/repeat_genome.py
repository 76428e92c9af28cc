#!/usr/bin/env python3
"""A generated genome for the benchmarks: eight sequences (chr1-6, chrUn_a, chrM)
of random bases with interspersed repeats (copies of earlier stretches, half of
them mutated by 2%), tandem repeats and N runs; a fixed seed, so the same size
gives the same file.
    repeat_genome.py OUTPUT.fa MBP"""
import random, sys
path, mbp = sys.argv[1], float(sys.argv[2])
rng = random.Random(20240611)
total = int(mbp * 1000000)
names = ["chr%d" % i for i in range(1, 7)] + ["chrUn_a", "chrM"]
weights = [0.22, 0.2, 0.17, 0.14, 0.12, 0.1, 0.0499, 0.0001]
with open(path, "w") as out:
    done = []
    for name, w in zip(names, weights):
        n = max(1000, int(total * w))
        parts, size = [], 0
        while size < n:
            r = rng.random()
            if r < 0.02 and done:
                # a copy of an earlier stretch (interspersed repeat), sometimes mutated
                src = rng.choice(done)
                a = rng.randrange(0, max(1, len(src) - 20000))
                piece = src[a:a + rng.randrange(300, 20000)]
                if rng.random() < 0.5:
                    piece = "".join(c if rng.random() > 0.02 else rng.choice("ACGT") for c in piece)
            elif r < 0.025:
                piece = "N" * rng.randrange(100, 50000)          # gap run
            elif r < 0.03:
                unit = "".join(rng.choices("ACGT", k=rng.randrange(1, 7)))
                piece = unit * rng.randrange(10, 400)            # tandem repeat
            else:
                piece = "".join(rng.choices("ACGT", k=rng.randrange(20000, 200000)))
            parts.append(piece)
            size += len(piece)
            done.append(piece)
            if len(done) > 200:
                done = done[-200:]
        seq = "".join(parts)[:n]
        out.write(">%s generated\n" % name)
        for i in range(0, len(seq), 60):
            out.write(seq[i:i + 60] + "\n")
