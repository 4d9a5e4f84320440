import base64, sys
with open(sys.argv[1] + "/data.bin", "rb") as f:
    data = f.read()
text = base64.b64encode(data)
print(len(text))
print(text[:16].decode() + " " + text[-16:].decode())
