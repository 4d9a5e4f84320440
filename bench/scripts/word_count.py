import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 1000000


def main(n):
    counts = {}
    x = 42
    for i in range(n):
        x = (x * 1103515245 + 12345) % 2147483648
        w = "w" + str(x % 4999)
        if w in counts:
            counts[w] = counts[w] + 1
        else:
            counts[w] = 1
    print(len(counts))
    print(counts["w0"])
    print(max(counts.values()))


main(size())
