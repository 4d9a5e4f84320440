#!/usr/bin/env python3
"""prepare.py DIR: starts the local server the curl cases fetch from, and writes its
address to DIR/url. The server (server.py) binds 127.0.0.1 only, and ends once DIR
is gone (compare.sh removes it at its end) or after ten idle minutes."""
import os
import subprocess
import sys
import time

folder = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))
url_file = os.path.join(folder, "url")
subprocess.Popen([sys.executable, os.path.join(here, "server.py"), folder],
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 start_new_session=True)
for _ in range(200):
    if os.path.exists(url_file):
        sys.exit(0)
    time.sleep(0.05)
sys.exit("the bench server did not start")
