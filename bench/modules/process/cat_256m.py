# 256 MiB through cat: the bytes that came back, the mebibyte blocks that came
# back intact, cat's exit code.
import subprocess

block = b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.\n" * (1 << 14)
p = subprocess.run(["/bin/cat"], input=block * 256, stdout=subprocess.PIPE)
out = p.stdout
n = len(block)
print(len(out))
print(sum(out[i * n:(i + 1) * n] == block for i in range(256)))
print(p.returncode)
