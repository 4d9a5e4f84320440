import re, sys
text = open(sys.argv[1] + "/text.txt").read()
print(len(text))
print(len(re.sub(r"cat|dog|bird", r"(\g<0>)", text)))
