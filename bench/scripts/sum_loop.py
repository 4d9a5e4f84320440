import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 5000000


def main(n):
    total = 0
    i = 0
    while i < n:
        total += i
        i += 1
    print(total)


main(size())
