#!/usr/bin/env python3
# Writes text.txt: 16 MiB of lines of words, numbers and punctuation, and
# log.txt: 100,000 lines of a service's log; the same on every run.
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

# A log: a time, a level, a thread, a source and a message; some messages end
# with a duration. About a third are warnings or errors.
rng = random.Random(57)
levels = ["DEBUG"] * 3 + ["INFO"] * 4 + ["WARN"] * 2 + ["ERROR"]
threads = ["main", "worker-1", "worker-2", "worker-13", "io-pool-4", "scheduler"]
sources = ["db.pool", "http.server", "cache", "auth.session", "jobs.runner", "net.dns"]
messages = ["connection %d refused by 10.0.3.%d:5432", "request %d for /api/v2/items/%d timed out",
            "session %d expired for user %d", "job %d retried, %d attempts left",
            "lookup of host-%d.internal failed with code %d", "cache miss on key %d/%d"]
lines = []
for i in range(100000):
    t = 36000 + i * 86400 // 100000
    level = rng.choice(levels)
    message = rng.choice(messages) % (rng.randint(1, 99999), rng.randint(0, 255))
    if rng.random() < 0.6:
        message += " after %d ms" % rng.randint(1, 30000)
    lines.append("2024-03-%02d %02d:%02d:%02d.%03d %-5s [%s] %s: %s\n" % (
        17 + i * 7 // 100000, t // 3600 % 24, t // 60 % 60, t % 60, rng.randint(0, 999),
        level, rng.choice(threads), rng.choice(sources), message))
with open(sys.argv[1] + "/log.txt", "w") as f:
    f.write("".join(lines))
