#!/usr/bin/env python3
# Writes utf8.txt: 64 MiB of UTF-8 mixing ASCII, accented Latin and Chinese,
# all in the basic plane, the same on every run.
import random
import sys

rng = random.Random(30)
pieces = ["hello", "world", "données", "élève", "Straße", "中文", "字符编码", "測試", "naïve", "123", "—", "€"]
parts = []
size = 0
while size < 64 << 20:
    line = " ".join(rng.choice(pieces) for _ in range(12)) + "\n"
    b = line.encode("utf-8")
    parts.append(b)
    size += len(b)
with open(sys.argv[1] + "/utf8.txt", "wb") as f:
    f.write(b"".join(parts))
