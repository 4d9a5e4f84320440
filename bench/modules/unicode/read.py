import sys
data = open(sys.argv[1] + "/utf8.txt", "rb").read()
print(len(data))
