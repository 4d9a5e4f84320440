import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 100000


def main(n):
    a = []
    for i in range(n):
        a.append(i)
    total = 0
    for x in a:
        total += x
    print(total)


main(size())
