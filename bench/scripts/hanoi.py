import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 800


class Peg:
    def __init__(self, index):
        self.index = index
        self.discs = []

    def push(self, disc):
        if self.discs and self.discs[-1] < disc:
            raise ValueError("a larger disc on a smaller one")
        self.discs.append(disc)

    def pop(self):
        return self.discs.pop()

    def height(self):
        return len(self.discs)


class Towers:
    """Moves a tower of discs from the first peg to the last, one disc at a time."""

    def __init__(self, count):
        self.pegs = [Peg(0), Peg(1), Peg(2)]
        self.moves = 0
        self.checksum = 0
        for disc in range(count, 0, -1):
            self.pegs[0].push(disc)

    def move_disc(self, source, target):
        disc = source.pop()
        target.push(disc)
        self.moves += 1
        self.checksum = (self.checksum * 7 + disc * (target.index + 1)) % 1000003

    def solve(self, count, source, target, spare):
        if count == 0:
            return
        self.solve(count - 1, source, spare, target)
        self.move_disc(source, target)
        self.solve(count - 1, spare, target, source)


def main(n):
    moves = 0
    checksum = 0
    stacked = 0
    for i in range(n):
        count = 3 + i % 10
        towers = Towers(count)
        towers.solve(count, towers.pegs[0], towers.pegs[2], towers.pegs[1])
        moves += towers.moves
        checksum = (checksum + towers.checksum) % 1000003
        stacked += towers.pegs[2].height() - towers.pegs[0].height() - towers.pegs[1].height()
    print(moves, checksum, stacked)


main(size())
