import sys
data = open(sys.argv[1] + "/utf8.txt", "rb").read()
print(len(data))
text = data.decode("utf-8")
print(len(text))
print(len(text.encode("utf-8")))
