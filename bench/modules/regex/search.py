import re, sys
text = open(sys.argv[1] + "/text.txt").read()
print(len(text))
m = re.search(r"needle (\w+)", text)
print(m.start(0))
print(m.group(1))
