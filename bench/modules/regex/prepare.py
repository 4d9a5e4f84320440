#!/usr/bin/env python3
# Writes text.txt: 16 MiB of lines of words, numbers and punctuation, the same
# on every run.
import random
import sys

rng = random.Random(30)
words = ("the of and to in is was that for on with as by at from his her this which cat dog bird "
         "house running reading quickly number answer question program string pattern").split()
out = []
size = 0
while size < 16 << 20:
    line = []
    for _ in range(rng.randint(5, 14)):
        r = rng.random()
        if r < 0.08:
            line.append(str(rng.randint(0, 99999)))
        else:
            line.append(rng.choice(words))
    text = " ".join(line) + rng.choice([".", ",", ";", "!", "?"]) + "\n"
    out.append(text)
    size += len(text)
out.append("the needle is here at the end\n")
with open(sys.argv[1] + "/text.txt", "w") as f:
    f.write("".join(out))
