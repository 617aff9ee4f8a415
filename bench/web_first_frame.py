#!/usr/bin/python3
"""The page's first frame beside its anchor, measured in one run: the time from navigation to the
first picture put on the canvas, for the page and for a bare page served the same way that puts one
640x480 picture on a canvas from a script of its own, in Debian's headless chromium with its cache
off, each load from a site of its own (a first visit: no service worker, no storage), loads of the two taken in turn, at
each window size, from each server in turn: quick (bench/quick_site.py, answering at once as a
real web server does) and threading (the tests' server, a thread a connection). Prints the medians
and their ratio, and for each window a line
  first-frame-WxH kalvendo=MS anchor=MS ratio=RATIO             (the quick server)
  first-frame-WxH-threading kalvendo=MS anchor=MS ratio=RATIO
Asserts nothing.

usage: web_first_frame.py [--source DIR] [--build DIR] [--loads N] [--servers quick,threading]
                          [--windows WxH,...]
"""

import argparse
import contextlib
import os
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "web"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench"))
import webpage  # noqa: E402
import quick_site  # noqa: E402

BARE_HTML = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#000"><canvas id="picture" width="640" height="480"></canvas>
<script src="bare.js"></script></body></html>
"""
# One picture of 640x480 (rows of the program's colours), put as the page puts its own.
BARE_JS = """'use strict';
const context = document.getElementById('picture').getContext('2d', {alpha: false, desynchronized: true});
const image = new ImageData(640, 480);
const words = new Uint32Array(image.data.buffer);
for (let i = 0; i < words.length; i++) words[i] = (i / 640 / 16) % 2 ? 0xffaaaaaa : 0xff000000;
context.putImageData(image, 0, 0);
window.firstFrameMs = performance.now();
"""


@contextlib.contextmanager
def site_of(server, directory):
    if server == "quick":
        with quick_site.serve(directory) as url:
            yield url
    else:
        with webpage.serve(directory) as site:
            yield site.url


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=SOURCE_DIR)
    parser.add_argument("--build", default=None)
    parser.add_argument("--loads", type=int, default=21)
    parser.add_argument("--servers", default="quick,threading",
                        help="quick: files from memory on one event loop, answered at once as a real server "
                             "does; threading: the tests' server, a thread a connection (the figures before)")
    parser.add_argument("--windows", default="700x560,1280x1000",
                        help="the browser's viewports, WIDTHxHEIGHT,... (the page's picture at 1x and 2x)")
    args = parser.parse_args()
    webpage.need_tools()
    page_dir = webpage.build_page(args.source, args.build or os.path.join(args.source, "build-web"))
    lines = []
    with tempfile.TemporaryDirectory(prefix="kalvendo-bare-page-") as bare_dir:
        for name, text in (("index.html", BARE_HTML), ("bare.js", BARE_JS)):
            with open(os.path.join(bare_dir, name), "w") as f:
                f.write(text)
        for window in args.windows.split(","):
            servers = args.servers.split(",")
            times = {(server, what): [] for server in servers for what in ("page", "bare")}
            with webpage.browser(*(int(n) for n in window.split("x"))) as driver:
                driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
                for _ in range(args.loads):
                    # Each load from a new port, a site of its own: no service worker, no storage.
                    for server in servers:
                        for what, directory, done in (("page", page_dir, "KalvendoPage.firstFrameMs"),
                                                      ("bare", bare_dir, "window.firstFrameMs")):
                            with site_of(server, directory) as url:
                                driver.get(url + "index.html")
                                times[server, what].append(
                                    webpage.wait_for(driver, f"the {what}'s first frame", done))
            for server in servers:
                for what, label in (("page", "the page"), ("bare", "a bare page putting one 640x480 picture")):
                    values = times[server, what]
                    print(f"Navigation to the first frame, window {window}, {server} server, {label}: median "
                          f"{statistics.median(values):.1f} ms ({min(values):.1f} to {max(values):.1f} ms, "
                          f"{len(values)} loads without cache)")
                page_ms, bare_ms = statistics.median(times[server, "page"]), statistics.median(times[server, "bare"])
                print(f"Ratio: {page_ms / bare_ms:.2f}", flush=True)
                name = f"first-frame-{window}" + ("" if server == "quick" else f"-{server}")
                lines.append(f"{name} kalvendo={page_ms:.1f} anchor={bare_ms:.1f} ratio={page_ms / bare_ms:.2f}")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
