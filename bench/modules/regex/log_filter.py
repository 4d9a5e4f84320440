import re, sys
rx = re.compile(r"^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2})\.\d{3} (WARN|ERROR) +\[([\w-]+)\] ([\w.]+): (.*) after (\d+) ms$")
errors = 0
found = []
with open(sys.argv[1] + "/log.txt") as f:
    for line in f:
        m = rx.search(line.rstrip("\n"))
        if m:
            if m.group(3) == "ERROR":
                errors += 1
            found.append(m.group(5) + " " + m.group(7))
print(errors)
print(len(found))
print(sum(len(f) for f in found))
print(found[-1])
