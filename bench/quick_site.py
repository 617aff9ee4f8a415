"""A static site on 127.0.0.1 that answers as a real web server does: every file read into memory
first, each request answered at once on one event loop, headers and body in one write, keep-alive
with Nagle's delay off. Python's threading HTTP server (the tests' server) starts a thread per
connection and answers a page's files some milliseconds apart, which weighs on a page of several
files more than on a bare page of one script; the measurements of a page's load use this one.

    with quick_site.serve(directory) as url: ...
"""

import asyncio
import contextlib
import mimetypes
import os
import socket
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript",
         ".webmanifest": "application/manifest+json"}


def _files(directory):
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                body = f.read()
            extension = os.path.splitext(name)[1]
            kind = TYPES.get(extension) or mimetypes.guess_type(name)[0] or "application/octet-stream"
            files["/" + os.path.relpath(path, directory).replace(os.sep, "/")] = (kind, body)
    if "/index.html" in files:
        files["/"] = files["/index.html"]
    return files


def _answer(files, target):
    path = target.split("?", 1)[0]
    found = files.get(path)
    if found is None:
        return b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
    kind, body = found
    return (f"HTTP/1.1 200 OK\r\nContent-Type: {kind}\r\nContent-Length: {len(body)}\r\n"
            "Cache-Control: no-cache\r\n\r\n").encode() + body


async def _serve_connection(files, reader, writer):
    writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            request_line = head.split(b"\r\n", 1)[0].decode("latin-1").split()
            if len(request_line) < 2:
                break
            writer.write(_answer(files, request_line[1]))
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError, asyncio.CancelledError):
        pass  # the browser went, or the site stops
    finally:
        writer.close()


@contextlib.contextmanager
def serve(directory):
    """Serves directory's files, as they are now, in a thread of this process; yields the site's
    address (ending in a slash) and stops with the block."""
    files = _files(directory)
    loop = asyncio.new_event_loop()
    started = threading.Event()
    box = {}

    async def start():
        box["server"] = await asyncio.start_server(
            lambda r, w: _serve_connection(files, r, w), "127.0.0.1", 0, backlog=64)
        started.set()

    def run():
        loop.run_until_complete(start())
        loop.run_forever()

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    started.wait(10)
    port = box["server"].sockets[0].getsockname()[1]
    try:
        yield f"http://127.0.0.1:{port}/"
    finally:
        async def stop():
            # The browser's keep-alive connections too.
            box["server"].close()
            for task in asyncio.all_tasks():
                if task is not asyncio.current_task():
                    task.cancel()
        asyncio.run_coroutine_threadsafe(stop(), loop).result(10)
        loop.call_soon_threadsafe(loop.stop)
        thread.join(10)
        loop.close()
