# 256 MiB from the local server into a file; prints the file's size.
import os
import shutil
import sys
import urllib.request

data = sys.argv[1]
base = open(os.path.join(data, "url")).readline().strip()
path = os.path.join(data, "download.py.bin")
with urllib.request.urlopen(base + "/blob") as response, open(path, "wb") as file:
    shutil.copyfileobj(response, file)
print(os.path.getsize(path))
os.remove(path)
