#!/usr/bin/env python3
"""server.py DIR: serves /blob (256 MiB of a fixed pattern) and /small (100 bytes) on
127.0.0.1 with HTTP/1.1 keep-alive; writes its address to DIR/url and ends when DIR
is gone or after ten idle minutes."""
import http.server
import os
import socketserver
import sys
import threading
import time

BLOB = 256 << 20
CHUNK = bytes(range(256)) * 4096  # 1 MiB
SMALL = b"0123456789" * 10
last = time.monotonic()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, a kept connection
    # waits on the client's delayed acknowledgement before every body.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def do_GET(self):
        global last
        last = time.monotonic()
        if self.path == "/blob":
            self.send_response(200)
            self.send_header("Content-Length", str(BLOB))
            self.end_headers()
            for _ in range(BLOB // len(CHUNK)):
                self.wfile.write(CHUNK)
        else:
            self.send_response(200)
            self.send_header("Content-Length", str(len(SMALL)))
            self.end_headers()
            self.wfile.write(SMALL)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


folder = sys.argv[1]
server = Server(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
with open(os.path.join(folder, "url.part"), "w") as f:
    f.write("http://127.0.0.1:%d\n" % server.server_address[1])
os.replace(os.path.join(folder, "url.part"), os.path.join(folder, "url"))
while os.path.isdir(folder) and time.monotonic() - last < 600:
    time.sleep(0.5)
