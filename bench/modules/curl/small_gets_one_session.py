# 1,000 small GETs from the local server; urllib opens a connection for each (it
# keeps none), so this is small_gets.py again; prints the bytes received.
import os
import sys
import urllib.request

data = sys.argv[1]
base = open(os.path.join(data, "url")).readline().strip()
total = 0
for i in range(1000):
    with urllib.request.urlopen(base + "/small") as response:
        total += len(response.read())
print(total)
