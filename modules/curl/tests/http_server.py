#!/usr/bin/env python3
"""A local HTTP and HTTPS server for the tests of curl sessions.

    http_server.py start DIR   starts the server in the background and returns once it
                               listens; DIR/server.env then holds its addresses:
                                 QX_CURL_TEST_URL          http://127.0.0.1:PORT
                                 QX_CURL_TEST_TLS_URL      https://127.0.0.1:PORT (self-signed)
                                 QX_CURL_TEST_REFUSED_URL  a port that refuses connections
    http_server.py stop DIR    stops it.
    http_server.py serve DIR   the server itself, in the foreground.

Only 127.0.0.1 is ever bound. Paths:
  /hello           a short text
  /bytes?n=N       N bytes of a fixed pattern
  /echo            "METHOD LENGTH\\n" and the request body (plain or chunked)
  /redirect        302 to /hello
  /chunked         a chunked body
  /truncated       announces 1000 bytes, sends 100 and closes
  /stall?after=N   sends N bytes of a 1000-byte body, then nothing until the client goes
  anything else    404
Every request line is appended to DIR/requests.log. The server ends by itself after
half an hour without requests, so a run that never reached its stop leaves nothing
behind for long.
"""
import os
import signal
import subprocess
import sys
import time

# What only the server itself needs is imported by it alone: start and stop stay quick.
if __name__ == "__main__" and sys.argv[1:2] == ["serve"]:
    import http.server
    import select
    import socket
    import socketserver
    import ssl
    import threading
    import urllib.parse
    BaseHandler = http.server.BaseHTTPRequestHandler
    BaseServer = (socketserver.ThreadingMixIn, http.server.HTTPServer)
else:
    BaseHandler = object
    BaseServer = (object,)

HERE = os.path.dirname(os.path.abspath(__file__))
IDLE_LIMIT = 1800
HELLO = b"Hello from the test server\n"
PATTERN = bytes(range(32, 127))


def pattern(n):
    reps = n // len(PATTERN) + 1
    return (PATTERN * reps)[:n]


class State:
    def __init__(self, folder):
        self.folder = folder
        self.last = time.monotonic()
        self.lock = threading.Lock()

    def note(self, line):
        self.last = time.monotonic()
        with self.lock, open(os.path.join(self.folder, "requests.log"), "a") as log:
            log.write(line + "\n")


class Handler(BaseHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, a kept connection
    # waits on the client's delayed acknowledgement before every body.
    disable_nagle_algorithm = True
    state = None

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def handle_any(self):
        self.state.note("%s %s" % (self.command, self.path))
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        body = self.request_body() if self.command in ("POST", "PUT") else b""
        path = url.path
        if path == "/hello":
            self.reply(200, HELLO)
        elif path == "/bytes":
            self.reply(200, pattern(int(query.get("n", "0"))))
        elif path == "/echo":
            self.reply(200, b"%s %d\n" % (self.command.encode(), len(body)) + body)
        elif path == "/redirect":
            self.reply(302, b"moved\n", [("Location", "/hello")])
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"first,", b"second,", b"third\n"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(pattern(100))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(pattern(int(query.get("after", "0"))))
            self.wfile.flush()
            self.wait_for_client_to_leave()
            self.close_connection = True
        else:
            self.reply(404, b"not found\n")

    def wait_for_client_to_leave(self, limit=60):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.connection], [], [], 0.2)
            if ready:
                try:
                    if not self.connection.recv(4096):
                        return
                except OSError:
                    return

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(*BaseServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(folder):
    state = State(folder)
    Handler.state = state
    plain = Server(("127.0.0.1", 0), Handler)
    tls = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(HERE, "tls", "cert.pem"), os.path.join(HERE, "tls", "key.pem"))
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    # Bound and never listening: connections to it are refused, and no one else takes the port.
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    for server in (plain, tls):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    env = os.path.join(folder, "server.env")
    with open(env + ".part", "w") as f:
        f.write("QX_CURL_TEST_URL=http://127.0.0.1:%d\n" % plain.server_address[1])
        f.write("QX_CURL_TEST_TLS_URL=https://127.0.0.1:%d\n" % tls.server_address[1])
        f.write("QX_CURL_TEST_REFUSED_URL=http://127.0.0.1:%d\n" % refused.getsockname()[1])
    os.replace(env + ".part", env)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    while not stop.wait(1.0):
        if time.monotonic() - state.last > IDLE_LIMIT:
            break
    try:
        os.remove(env)
    except OSError:
        pass


def alive(pid):
    # Ended, or ended and waiting to be reaped by whoever adopted it.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def stop(folder):
    pid_file = os.path.join(folder, "server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    # Only a server of this folder: the file may be older than the process now holding the number.
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            words = f.read().split(b"\0")
    except OSError:
        words = []
    if os.path.abspath(__file__).encode() not in words or folder.encode() not in words:
        words = None
    try:
        if words is None:
            raise ProcessLookupError
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not alive(pid):
                break
            time.sleep(0.05)
        else:
            os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    for name in ("server.pid", "server.env"):
        try:
            os.remove(os.path.join(folder, name))
        except OSError:
            pass


def start(folder):
    os.makedirs(folder, exist_ok=True)
    stop(folder)
    env = os.path.join(folder, "server.env")
    open(os.path.join(folder, "requests.log"), "w").close()
    with open(os.path.join(folder, "server.log"), "w") as log:
        child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder],
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    with open(os.path.join(folder, "server.pid"), "w") as f:
        f.write(str(child.pid))
    for _ in range(200):
        if os.path.exists(env):
            with open(env) as f:
                sys.stdout.write(f.read())
            return 0
        if child.poll() is not None:
            break
        time.sleep(0.05)
    with open(os.path.join(folder, "server.log")) as f:
        sys.stderr.write("the test server did not start:\n" + f.read())
    stop(folder)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        sys.exit(__doc__)
    command, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "serve":
        serve(folder)
    elif command == "stop":
        stop(folder)
    else:
        sys.exit(start(folder))
