import json, sys
with open(sys.argv[1] + "/doc.json", "rb") as f:
    text = f.read()
doc = json.loads(text)
print(len(doc))
