class Counter:
    def __init__(self):
        self.value = 0

    def bump(self, step):
        self.value += step
        return self.value


def main():
    total = 0
    for i in range(1000000):
        c = Counter()
        total += c.bump(i % 7)
    print(total)


main()
