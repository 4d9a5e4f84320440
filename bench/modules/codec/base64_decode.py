import base64, sys, zlib
with open(sys.argv[1] + "/data.b64", "rb") as f:
    text = f.read()
data = base64.b64decode(text, validate=True)
print(len(data))
print("%08x" % zlib.crc32(data))
