import re, sys
text = open(sys.argv[1] + "/text.txt").read()
print(len(text))
print(len(re.sub(r"\bthe\b", r"[\g<0>]", text)))
