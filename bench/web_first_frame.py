#!/usr/bin/python3
"""The page's first frame beside its anchor, measured in one run: the time from navigation to the
first picture put on the canvas, for the page and for a bare page served the same way that puts one
640x480 picture on a canvas from a script of its own, in Debian's headless chromium with its cache
off, each load from a site of its own (a first visit: no service worker, no storage), loads of the two taken in turn, at
each window size. Prints the medians and their ratio, and for each window a line
  first-frame-WxH kalvendo=MS anchor=MS ratio=RATIO
Asserts nothing.

usage: web_first_frame.py [--source DIR] [--build DIR] [--loads N] [--windows WxH,...]
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "web"))
import webpage  # noqa: E402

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=SOURCE_DIR)
    parser.add_argument("--build", default=None)
    parser.add_argument("--loads", type=int, default=21)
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
            times = {"page": [], "bare": []}
            with webpage.browser(*(int(n) for n in window.split("x"))) as driver:
                driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
                for _ in range(args.loads):
                    # Each load from a new port, a site of its own: no service worker, no storage.
                    for what, directory, done in (("page", page_dir, "KalvendoPage.firstFrameMs"),
                                                  ("bare", bare_dir, "window.firstFrameMs")):
                        with webpage.serve(directory) as site:
                            driver.get(site.url + "index.html")
                            times[what].append(webpage.wait_for(driver, f"the {what}'s first frame", done))
            for what, label in (("page", "the page"), ("bare", "a bare page putting one 640x480 picture")):
                values = times[what]
                print(f"Navigation to the first frame, window {window}, {label}: median "
                      f"{statistics.median(values):.1f} ms ({min(values):.1f} to {max(values):.1f} ms, "
                      f"{len(values)} loads without cache)")
            page_ms, bare_ms = statistics.median(times["page"]), statistics.median(times["bare"])
            print(f"Ratio: {page_ms / bare_ms:.2f}", flush=True)
            lines.append(f"first-frame-{window} kalvendo={page_ms:.1f} anchor={bare_ms:.1f} ratio={page_ms / bare_ms:.2f}")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
