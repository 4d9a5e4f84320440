# Writes the data of the codec cases into the folder given: random bytes for
# base64, a text for the decoder, a large file for the digests, a JSON document.
import base64, json, os, random, sys

folder = sys.argv[1]
rng = random.Random(29)
mib = 1 << 20

data = rng.randbytes(64 * mib)
with open(os.path.join(folder, "data.bin"), "wb") as f:
    f.write(data)
with open(os.path.join(folder, "data.b64"), "wb") as f:
    f.write(base64.b64encode(data))
with open(os.path.join(folder, "big.bin"), "wb") as f:
    for _ in range(256):
        f.write(rng.randbytes(mib))

# Flat records in an array: the writers of both sides lay such a document out alike.
words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]
records, size = [], 0
while size < 20 * mib:
    r = {
        "id": len(records),
        "name": " ".join(rng.choice(words) for _ in range(3)),
        "score": rng.randrange(100000) + 0.5,
        "count": rng.randrange(-10**12, 10**12),
        "active": rng.random() < 0.5,
        "parent": None,
        "code": "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") for _ in range(12)),
    }
    records.append(r)
    size += 140
with open(os.path.join(folder, "doc.json"), "w") as f:
    json.dump(records, f)
