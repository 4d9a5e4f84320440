import hashlib, sys
with open(sys.argv[1] + "/big.bin", "rb") as f:
    print(hashlib.file_digest(f, "sha256").hexdigest())
