#!/usr/bin/env python3
"""server.py DIR: serves /blob (256 MiB of a fixed pattern) and anything else as 100
bytes on 127.0.0.1, HTTP/1.1 with kept connections unless the client asks to close;
writes its address to DIR/url and ends when DIR is gone or after ten idle minutes.
One thread and an event loop: a connection left open costs the server nothing, so
clients that keep connections and clients that close them are served alike."""
import asyncio
import os
import socket
import sys
import time

BLOB = 256 << 20
CHUNK = bytes(range(256)) * 4096  # 1 MiB
SMALL = b"0123456789" * 10
folder = sys.argv[1]
last = time.monotonic()


async def serve_client(reader, writer):
    global last
    sock = writer.get_extra_info("socket")
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            last = time.monotonic()
            lines = head.decode("latin-1").split("\r\n")
            path = lines[0].split(" ")[1]
            close = any(l.lower().startswith("connection:") and "close" in l.lower() for l in lines[1:])
            size = BLOB if path == "/blob" else len(SMALL)
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n%s\r\n"
                         % (size, b"Connection: close\r\n" if close else b""))
            if path == "/blob":
                for _ in range(BLOB // len(CHUNK)):
                    writer.write(CHUNK)
                    await writer.drain()
            else:
                writer.write(SMALL)
                await writer.drain()
            if close:
                break
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve_client, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(os.path.join(folder, "url.part"), "w") as f:
        f.write("http://127.0.0.1:%d\n" % port)
    os.replace(os.path.join(folder, "url.part"), os.path.join(folder, "url"))
    while os.path.isdir(folder) and time.monotonic() - last < 600:
        await asyncio.sleep(0.5)


asyncio.run(main())
