"""What a script printed when qx_dbg ran it: the lines between the debugger's
launch and exit messages."""


def script_lines(text):
    lines, inside = [], False
    for line in text.splitlines():
        if line.startswith("Launching"):
            inside = True
        elif line.startswith("The interpreter"):
            break
        elif inside:
            lines.append(line)
    return "\n".join(lines)
