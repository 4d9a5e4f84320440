def main():
    s = ""
    for i in range(200000):
        s += "ab"
    print(s[0] + s[399999])


main()
