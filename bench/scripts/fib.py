import sys


def size():
    # The work's size, from the first argument when given.
    return int(sys.argv[1]) if len(sys.argv) > 1 else 27


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


print(fib(size()))
