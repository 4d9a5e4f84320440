import sys
class S:
    def __init__(self):
        self.v = 0
    def m(self):
        return 0
def f0():
    return 0
def f1(p):
    return 0
def main(n):
    a = 3
    b = 4
    t = 0
    arr = [1, 2, 3, 4]
    k = 2
    s = S()
    p = s
    for i in range(n):
        t = p.v
    return t
print(main(int(sys.argv[1])))
