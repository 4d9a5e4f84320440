import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 100000


def main(n):
    text = ""
    group = 0
    names = 0
    matches = 0
    total = 0
    for i in range(n):
        line = "user" + str(i) + ",group" + str(group) + ", value=" + str(i * 3) + " "
        fields = line.split(",")
        setting = fields[2].strip()
        total += int(setting[setting.find("=") + 1:])
        names += len(fields[0])
        if fields[1] == "group7":
            matches += 1
        text += line + "\n"
        group += 1
        if group == 10:
            group = 0
    count = 0
    at = text.find("group7,")
    while at != -1:
        count += 1
        at = text.find("group7,", at + 1)
    print(len(text), names, matches, total, count, text.rfind("user99"))


main(size())
