#!/usr/bin/python3
"""Figures of the static page: its weight, the time from navigation to the
first frame in headless chromium, and the CPU an idle page costs at a
question and at the blinking prompt, beside its anchor measured in the same
browser at the same window size: a bare canvas as big as the page's that
fills a prompt-sized strip five times a second. Measures and prints the
ratio; asserts nothing.

usage: measure_web.py [--source DIR] [--build DIR] [--seconds N] [--loads N]
"""

import argparse
import gzip
import os
import statistics
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # nothing written beside the sources
import webpage  # noqa: E402

BAR_PX = 38  # the page's line below the picture


def blinking_canvas(width, height):
    """A page of one canvas of width x height, a strip of it (the prompt's size at this scale) filled
    with another colour five times a second, the prompt's blink rate."""
    scale = max(1, min(width // 640, height // 480))
    strip = f"x.fillRect(0, {height - 20 * scale}, {400 * scale}, {16 * scale})"
    return ("data:text/html,<body style='margin:0;background:%23000;overflow:hidden'>"
            f"<canvas id=c width={width} height={height} style='display:block'></canvas><script>"
            "const x = c.getContext('2d', {alpha: false}); let i = 0; setInterval(() => {"
            f"x.fillStyle = i++ % 2 ? '%23f00' : '%230f0'; {strip}; }}, 200);</script>")


# What a first view loads; the service worker then keeps these and the rest for use offline.
PAGE_FILES = ("index.html", "kalvendo-page.js", "kalvendo-load.js", "kalvendo.css", "kalvendo.js", "kalvendo.wasm")
OFFLINE_FILES = ("kalvendo-sw.js", "kalvendo.webmanifest", "kalvendo.svg", "kalvendo-32.png", "kalvendo-180.png",
                 "kalvendo-192.png", "kalvendo-512.png")


def weight(page_dir, files):
    total_raw = total_gzip = 0
    for name in files:
        with open(os.path.join(page_dir, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total_raw += len(data)
        total_gzip += packed
        print(f"  {name:18} {len(data):8,} bytes raw {packed:8,} gzip -9")
    print(f"  {'all':18} {total_raw:8,} bytes raw {total_gzip:8,} gzip -9 ({total_gzip / 1024:.0f} KiB)")


def browser_cpu_s(driver):
    """CPU seconds used so far by the browser's processes (user + system): all of them, and those
    of each kind (browser, renderer, gpu-process, utility, zygote)."""
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{entry}/cmdline") as f:
                    kind = ([arg[7:] for arg in f.read().replace("\0", " ").split() if arg.startswith("--type=")] or ["browser"])[0]
            except OSError:
                continue
            stats[int(entry)] = (int(fields[1]), int(fields[11]) + int(fields[12]), kind)  # ppid, ticks
    driver_pid = driver.service.process.pid
    by_kind = {}
    for pid, (ppid, pid_ticks, kind) in stats.items():
        while ppid in stats and ppid != driver_pid:
            ppid = stats[ppid][0]
        if ppid == driver_pid:
            by_kind[kind] = by_kind.get(kind, 0) + pid_ticks / os.sysconf("SC_CLK_TCK")
    return sum(by_kind.values()), by_kind


def idle_cpu(driver, what, seconds):
    """Prints and returns (page main thread busy, its renderer process, all browser processes) as
    fractions of a core."""
    def metrics():
        values = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}

    # Past the browser's own settling after a load.
    time.sleep(5)
    before, (cpu_before, kinds_before), start = metrics(), browser_cpu_s(driver), time.monotonic()
    time.sleep(seconds)
    after, (cpu_after, kinds_after), elapsed = metrics(), browser_cpu_s(driver), time.monotonic() - start
    task = after["TaskDuration"] - before["TaskDuration"]
    renderer = after["ProcessTime"] - before["ProcessTime"]  # the page's renderer process
    script = after["ScriptDuration"] - before["ScriptDuration"]
    total = cpu_after - cpu_before
    print(f"  {what}, {elapsed:.1f} s: page main thread busy {task * 1000:.1f} ms "
          f"({100 * task / elapsed:.2f} % of a core), of it script {script * 1000:.1f} ms; "
          f"its renderer process {renderer * 1000:.0f} ms ({100 * renderer / elapsed:.2f} % of a core); "
          f"all browser processes {total:.2f} s CPU ({100 * total / elapsed:.2f} % of a core: " +
          ", ".join(f"{kind} {100 * (kinds_after[kind] - kinds_before.get(kind, 0)) / elapsed:.2f}"
                    for kind in sorted(kinds_after)) + ")")
    return task / elapsed, renderer / elapsed, total / elapsed


def to_prompt(driver, url):
    # A second visit, as the page is used: the service worker has kept the
    # page's files on the first and is idle by now.
    driver.get(url + "index.html")
    webpage.wait_for(driver, "the service worker", "navigator.serviceWorker.controller !== null")
    driver.get(url + "index.html")
    webpage.wait_for(driver, "the first frame", "KalvendoPage.frames > 0")
    ActionChains(driver).send_keys("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "y").perform()
    webpage.wait_for(driver, "the blinking prompt", "KalvendoPage.frames > 3")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--build", default=None)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--loads", type=int, default=10)
    args = parser.parse_args()
    build = args.build or os.path.join(args.source, "build-web")
    webpage.need_tools()
    page_dir = webpage.build_page(args.source, build)

    print("Page weight, a first view:")
    weight(page_dir, PAGE_FILES)
    print("What the service worker keeps besides:")
    weight(page_dir, OFFLINE_FILES)
    with webpage.serve(page_dir) as site, webpage.browser() as driver:
        url = site.url
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        first_frames = []
        for _ in range(args.loads):
            driver.get(url + "index.html")
            first_frames.append(webpage.wait_for(driver, "the first frame", "KalvendoPage.firstFrameMs"))
        print(f"Navigation to the first frame on the canvas, {args.loads} loads, no cache: median "
              f"{statistics.median(first_frames):.0f} ms, {min(first_frames):.0f} to {max(first_frames):.0f} ms")

        print("Idle CPU:")
        driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "threadTicks"})
        # What the browser costs with no page, to compare with.
        driver.get("about:blank")
        idle_cpu(driver, "reference: about:blank", args.seconds)
        driver.get(url + "index.html")
        webpage.wait_for(driver, "the first frame", "KalvendoPage.frames > 0")
        idle_cpu(driver, "at the first question", args.seconds)

    for width, height in ((1280, 1024), (1920, 1080)):
        print(f"The blinking prompt beside a bare canvas of the same size, window {width}x{height}:")
        with webpage.serve(page_dir) as site, webpage.browser(width, height) as driver:
            driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "threadTicks"})
            driver.get(blinking_canvas(width, height - BAR_PX))
            anchor = idle_cpu(driver, "anchor: a bare canvas, a strip filled 5 times a second", args.seconds)
            to_prompt(driver, site.url)
            page = idle_cpu(driver, "the page at the blinking prompt", args.seconds)
            print(f"  ratio page / anchor: main thread {page[0] / anchor[0]:.2f}, "
                  f"renderer process {page[1] / anchor[1]:.2f}, all browser processes {page[2] / anchor[2]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
