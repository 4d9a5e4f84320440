import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 1000000


class Counter:
    def __init__(self):
        self.value = 0

    def bump(self, step):
        self.value += step
        return self.value


def main(n):
    total = 0
    for i in range(n):
        c = Counter()
        total += c.bump(i % 7)
    print(total)


main(size())
