import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 200000


def main(n):
    a = []
    seed = 42
    for i in range(n):
        seed = (seed * 1103515245 + 12345) % 2147483648
        a.append(seed % 100000)
    popped = 0
    for i in range(1000):
        popped += a.pop()
    total = 0
    size = len(a)
    for i in range(size):
        total += a[i]
    a.sort()
    print(popped)
    print(total % 1000003)
    print(a[0])
    print(a[size // 2])
    print(a[-1])


main(size())
