import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 180


class Board:
    """An n by n board that counts every way to place n queens none of which attacks another."""

    def __init__(self, size):
        self.size = size
        self.columns = [False] * size
        self.rising = [False] * (2 * size - 1)
        self.falling = [False] * (2 * size - 1)
        self.placed = [0] * size
        self.solutions = 0
        self.first = 0

    def free(self, row, col):
        return not (self.columns[col] or self.rising[row + col]
                    or self.falling[row - col + self.size - 1])

    def place(self, row, col):
        self.columns[col] = True
        self.rising[row + col] = True
        self.falling[row - col + self.size - 1] = True
        self.placed[row] = col

    def remove(self, row, col):
        self.columns[col] = False
        self.rising[row + col] = False
        self.falling[row - col + self.size - 1] = False

    def signature(self):
        total = 0
        for row in range(self.size):
            total = total * 10 + self.placed[row]
        return total

    def solve(self, row):
        if row == self.size:
            self.solutions += 1
            if self.solutions == 1:
                self.first = self.signature()
            return
        for col in range(self.size):
            if self.free(row, col):
                self.place(row, col)
                self.solve(row + 1)
                self.remove(row, col)


def main(n):
    total = 0
    firsts = 0
    for i in range(n):
        board = Board(4 + i % 6)
        board.solve(0)
        total += board.solutions
        firsts = (firsts + board.first) % 1000003
    print(total, firsts)


main(size())
