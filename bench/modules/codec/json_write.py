# The same layout as the codec's writer: a tab per level, " : " after names, names sorted.
import hashlib, json, sys
with open(sys.argv[1] + "/doc.json", "rb") as f:
    text = f.read()
out = json.dumps(json.loads(text), indent="\t", separators=(",", " : "), sort_keys=True).encode()
print(len(out))
print(hashlib.sha256(out).hexdigest())
