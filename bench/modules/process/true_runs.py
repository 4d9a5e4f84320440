# A thousand runs of /bin/true with its three streams on pipes, each waited for.
import subprocess

ok = 0
for _ in range(1000):
    p = subprocess.run(["/bin/true"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    ok += p.returncode == 0
print(ok)
