import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 200000


def main(n):
    s = ""
    for i in range(n):
        s += "ab"
    print(s[0] + s[2 * n - 1])


main(size())
