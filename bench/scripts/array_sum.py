def main():
    a = []
    for i in range(100000):
        a.append(i)
    total = 0
    for x in a:
        total += x
    print(total)


main()
