import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 700000


class Tally:
    """Looks at each arrangement it is shown."""

    def __init__(self):
        self.seen = 0
        self.rising = 0
        self.checksum = 0

    def see(self, items):
        self.seen += 1
        first = items[0]
        last = items[-1]
        if first < last:
            self.rising += 1
        self.checksum = (self.checksum * 31 + first * 10 + last) % 1000003


class Permuter:
    """Walks the arrangements of 0 .. k-1 in lexicographic order, showing each to a watcher."""

    def __init__(self, k, watcher):
        self.items = list(range(k))
        self.watcher = watcher
        self.rounds = 0

    def reverse(self, lo, hi):
        items = self.items
        while lo < hi:
            items[lo], items[hi] = items[hi], items[lo]
            lo += 1
            hi -= 1

    def next(self):
        """Steps to the next arrangement; False after the last one, which it turns back into the first."""
        items = self.items
        i = len(items) - 2
        while i >= 0 and items[i] >= items[i + 1]:
            i -= 1
        if i < 0:
            self.reverse(0, len(items) - 1)
            return False
        j = len(items) - 1
        while items[j] <= items[i]:
            j -= 1
        items[i], items[j] = items[j], items[i]
        self.reverse(i + 1, len(items) - 1)
        return True

    def run(self, steps):
        for _ in range(steps):
            self.watcher.see(self.items)
            if not self.next():
                self.rounds += 1


def main(n):
    tally = Tally()
    permuter = Permuter(8, tally)
    permuter.run(n)
    print(tally.seen, tally.rising, tally.checksum, permuter.rounds)
    print(" ".join(str(x) for x in permuter.items))


main(size())
