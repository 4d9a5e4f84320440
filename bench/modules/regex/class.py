import re, sys
text = open(sys.argv[1] + "/text.txt").read()
print(len(text))
print(len(re.sub(r"[0-9]+", r"<\g<0>>", text)))
