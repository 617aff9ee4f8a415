#!/usr/bin/python3
"""Figures of the static page: its weight, the time from navigation to the first
frame in headless chromium, and the CPU an idle page costs at a question and
at the blinking prompt, beside its anchor measured at the same window size in
a browser of its own started just before: a bare canvas as big as the page's
that fills a prompt-sized strip five times a second; and two more: the floor
under all, the same canvas standing still with no script (what an idle browser
costs by itself), and the least that changing the prompt's pixels costs the
way the page does it, the still canvas with a prompt-sized desynchronised
canvas over it that gets an image put on it five times a second. The CPU at
the prompt is the page's renderer process, all its threads, read in
nanoseconds from /proc (schedstat), twice in each run: just after the prompt
appears (the anchor: its load), and again past the first minute, in which the
browser compiles the program's hottest code a second time; the runs alternate
floor, strip, anchor and page, and the median of each and the ratio of the
page and of the strip to the anchor are printed for both, as measured and
above the floor. Also what the program's own code takes per blink. Asserts
nothing.

With --blink-lines WxH, only the blinking prompt at that window size, with GPU compositing
(SwiftShader), every browser process counted, beside a bare page putting a ready image on a
prompt-sized canvas and a bare canvas filling a strip, and with no GPU (the renderer process)
beside the bare canvas, each from --blink-from seconds after the prompt appeared, printed as
lines "NAME kalvendo=PERCENT anchor=PERCENT ratio=RATIO" of the medians (page-gpu-image,
page-gpu-canvas, page-gpu beside the cheaper of the two, page-software).

usage: measure_web.py [--source DIR] [--build DIR] [--seconds N] [--loads N] [--rounds N]
                      [--settle N] [--sizes WxH,...] [--blink-lines WxH [--blink-from S]]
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
# The page in a real browser, shared with the page's test.
SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "web"))
import webpage  # noqa: E402

BAR_PX = 38  # the page's line below the picture


def bare_page(width, height, what):
    """A page of one canvas of width x height, the anchor's and its two references':
    "floor": it stands still, no script runs;
    "anchor": a strip of it (the prompt's size at this scale) is filled with another colour five
    times a second, the prompt's blink rate;
    "strip": a canvas of the prompt's size over it, desynchronised as the page's strip is, gets an
    image of another colour put on it five times a second: the page's way of changing the prompt's
    pixels, with no program behind it."""
    scale = max(1, min(width // 640, height // 480))
    strip_width, strip_height, strip_top = 400 * scale, 16 * scale, height - 20 * scale
    page = ("data:text/html,<body style='margin:0;background:%23000;overflow:hidden'>"
            f"<canvas id=c width={width} height={height} style='display:block'></canvas>")
    if what == "anchor":
        page += ("<script>const x = c.getContext('2d', {alpha: false}); let i = 0; setInterval(() => {"
                 f"x.fillStyle = i++ % 2 ? '%23f00' : '%230f0'; x.fillRect(0, {strip_top}, {strip_width}, "
                 f"{strip_height}); }}, 200);</script>")
    elif what == "strip":
        page += (f"<canvas id=s width={strip_width} height={strip_height} "
                 f"style='position:absolute;left:0;top:{strip_top}px'></canvas><script>"
                 "const x = s.getContext('2d', {alpha: false, desynchronized: true});"
                 "const images = [0xff0000ff, 0xff00ff00].map((colour) => {"
                 f"const image = new ImageData({strip_width}, {strip_height});"
                 "new Uint32Array(image.data.buffer).fill(colour); return image; });"
                 "let i = 0; setInterval(() => x.putImageData(images[i++ % 2], 0, 0), 200);</script>")
    return page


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


def _browser_processes(driver):
    """{pid: (ppid, kind)} of the processes under this driver's chromium."""
    procs = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{entry}/cmdline") as f:
                    kind = ([arg[7:] for arg in f.read().replace("\0", " ").split() if arg.startswith("--type=")] or ["browser"])[0]
            except OSError:
                continue
            procs[int(entry)] = (ppid, kind)
    driver_pid = driver.service.process.pid
    mine = {}
    for pid, (ppid, kind) in procs.items():
        up = ppid
        while up in procs and up != driver_pid:
            up = procs[up][0]
        if up == driver_pid:
            mine[pid] = (ppid, kind)
    return mine


def _renderer_ns(driver):
    """{pid: CPU nanoseconds so far, all threads} of each renderer process."""
    return {pid: _cpu_ns(pid) for pid, (_, kind) in _browser_processes(driver).items() if kind == "renderer"}


def _cpu_ns(pid):
    """CPU nanoseconds so far of all the threads of a process (0 once it is gone)."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def blink_share(driver, seconds, every_process, begin_s):
    """The fraction of a core used over seconds, from begin_s after the prompt (or the bare page)
    appeared: by every process of the browser (with a GPU process, which does the compositing), or
    by the busiest renderer process (the page's; the others idle)."""
    time.sleep(begin_s)
    processes = _browser_processes(driver)
    pids = [pid for pid, (_, kind) in processes.items() if every_process or kind == "renderer"]
    before, start = {pid: _cpu_ns(pid) for pid in pids}, time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    used = [max(0, _cpu_ns(pid) - before[pid]) / 1e9 / elapsed for pid in pids]
    return sum(used) if every_process else max(used, default=0.0)


def blink_lines(page_dir, width, height, seconds, rounds, begin_s):
    """The blinking prompt beside its bare pages, in turns in each round, each in a browser of
    its own: with GPU compositing (SwiftShader), every browser process counted, beside the bare
    page that puts a ready image on a prompt-sized canvas ("strip") and the bare canvas that fills
    a strip ("anchor"); and with no GPU, the renderer process, beside the bare canvas; each from
    begin_s after the prompt (or the bare page) appeared. Prints each run, then one line per
    figure with the medians:
      NAME kalvendo=PERCENT anchor=PERCENT ratio=RATIO
    page-gpu-image, page-gpu-canvas, page-gpu (beside the cheaper of the two) and page-software."""
    runs = {key: [] for key in (("page", True), ("strip", True), ("anchor", True), ("page", False), ("anchor", False))}
    with webpage.serve(page_dir) as site:
        for _ in range(rounds):
            for what, gpu in runs:
                with webpage.browser(width, height, gpu=gpu) as driver:
                    if what == "page":
                        to_prompt(driver, site.url)
                    else:
                        driver.get(bare_page(width, height - BAR_PX, what))
                    runs[(what, gpu)].append(100 * blink_share(driver, seconds, gpu, begin_s))
                    print(f"  {what}, {'GPU, every process' if gpu else 'no GPU, renderer'}: "
                          f"{runs[(what, gpu)][-1]:.3f} % of a core", flush=True)
    median = {key: statistics.median(values) for key, values in runs.items()}
    cheaper = min(("strip", "anchor"), key=lambda what: median[(what, True)])
    for name, ours, theirs in (("page-gpu-image", ("page", True), ("strip", True)),
                               ("page-gpu-canvas", ("page", True), ("anchor", True)),
                               ("page-gpu", ("page", True), (cheaper, True)),
                               ("page-software", ("page", False), ("anchor", False))):
        print(f"{name} kalvendo={median[ours]:.3f} anchor={median[theirs]:.3f} ratio={median[ours] / median[theirs]:.2f}")


def browser_cpu_s(driver):
    """CPU seconds used so far by the browser's processes (user + system): all of them, and those
    of each kind (browser, renderer, gpu-process, utility, zygote)."""
    by_kind = {}
    for pid, (_, kind) in _browser_processes(driver).items():
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks = int(fields[11]) + int(fields[12])
        by_kind[kind] = by_kind.get(kind, 0) + ticks / os.sysconf("SC_CLK_TCK")
    return sum(by_kind.values()), by_kind


def renderer_cpu(driver, seconds, settle):
    """The busiest renderer process's CPU (the page's: the others idle) over seconds, as a
    fraction of a core, in nanoseconds of all its threads; and the page's main thread busy. Twice:
    from 5 s after the load, and from settle s after it, past the first minute in which the
    browser compiles the program's hottest code again."""
    def busy():
        values = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}["TaskDuration"]
    loaded = time.monotonic()
    windows = []
    for begin in (5, settle):  # the first past the browser's own settling after a load
        time.sleep(max(0, loaded + begin - time.monotonic()))
        before, task_before, start = _renderer_ns(driver), busy(), time.monotonic()
        time.sleep(seconds)
        after, task_after, elapsed = _renderer_ns(driver), busy(), time.monotonic() - start
        used = max((after[pid] - before.get(pid, 0) for pid in after), default=0)
        windows.append((used / 1e9 / elapsed, (task_after - task_before) / elapsed))
    return windows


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


# Wraps the page's waits and row puts to time the program's own work per wake-up at the prompt.
TIME_WAKE_UPS = """
  const page = KalvendoPage;
  window.wakeUps = {run: 0, runs: 0, put: 0, puts: 0};
  const put = page.putRows;
  page.putRows = (...args) => {
    const start = performance.now();
    put(...args);
    wakeUps.put += performance.now() - start;
    wakeUps.puts++;
  };
  const wait = page.wait;
  let woke = 0;
  page.wait = (timeoutMs, resume) => {
    if (woke) {
      wakeUps.run += performance.now() - woke;
      wakeUps.runs++;
    }
    wait(timeoutMs, (value) => {
      woke = performance.now();
      resume(value);
    });
  };
"""


def program_per_blink(driver, seconds):
    """Prints what the program's code takes per wake-up at the blinking prompt, from its wake to
    its next wait, and of it putting the changed rows on the canvas."""
    driver.execute_script(TIME_WAKE_UPS)
    time.sleep(seconds)
    t = driver.execute_script("return window.wakeUps;")
    print(f"  the program's own work, {seconds:.0f} s: {t['runs']} wake-ups, "
          f"{t['run'] / max(1, t['runs']):.2f} ms each; {t['puts']} row puts, {t['put'] / max(1, t['puts']):.2f} ms each")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=SOURCE_DIR)
    parser.add_argument("--build", default=None)
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--loads", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=65,
                        help="seconds after the load to the second measurement at the prompt")
    parser.add_argument("--sizes", default=f"480x400,800x{600 + BAR_PX},1280x1024,1920x1080",
                        help="window sizes for the blink, WIDTHxHEIGHT,...")
    parser.add_argument("--blink-lines", metavar="WxH",
                        help="only the blink with and without a GPU at this window size, as NAME kalvendo= lines")
    parser.add_argument("--blink-from", type=float, default=30,
                        help="with --blink-lines, seconds from the prompt to the measurement: past the page's "
                             "load (the service worker's and the network's writes, the browser compiling the "
                             "program's hottest code again), over in about 30 s")
    args = parser.parse_args()
    build = args.build or os.path.join(args.source, "build-web")
    webpage.need_tools()
    page_dir = webpage.build_page(args.source, build)
    if args.blink_lines:
        blink_lines(page_dir, *(int(n) for n in args.blink_lines.split("x")), args.seconds, args.rounds,
                    args.blink_from)
        return 0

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

    # The blink at window sizes from below the picture's 1x to beyond 2x. The
    # anchor and the page run in browsers of their own, one after the other.
    for width, height in (tuple(int(n) for n in size.split("x")) for size in args.sizes.split(",")):
        print(f"The blinking prompt beside a bare canvas of the same size, window {width}x{height}, "
              f"{args.rounds} runs of {args.seconds:.0f} s each, from 5 s and from {args.settle:.0f} s "
              "after the load:")
        runs = {"floor": [], "strip": [], "anchor": [], "page": []}
        with webpage.serve(page_dir) as site:
            for _ in range(args.rounds):
                for what in runs:
                    with webpage.browser(width, height) as driver:
                        driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "threadTicks"})
                        if what == "page":
                            to_prompt(driver, site.url)
                        else:
                            driver.get(bare_page(width, height - BAR_PX, what))
                        runs[what].append(renderer_cpu(driver, args.seconds, args.settle))
                        if what == "page" and len(runs["page"]) == args.rounds:
                            program_per_blink(driver, args.seconds)
        for window, when in enumerate(("first minute", "after it")):
            print(f"  {when}:")
            floor, strip, anchor, page = ([run[window] for run in runs[what]] for what in runs)
            for what, figures in (("floor", floor), ("strip", strip), ("anchor", anchor), ("page", page)):
                print(f"    {what:6}: renderer process " + ", ".join(f"{100 * r:.2f}" for r, _ in figures) +
                      " % of a core; main thread busy " + ", ".join(f"{100 * t:.2f}" for _, t in figures) + " %")
            renderer = [p[0] / a[0] for p, a in zip(page, anchor)]
            main_thread = [p[1] / a[1] for p, a in zip(page, anchor)]
            anchor_median = statistics.median(r for r, _ in anchor)
            page_median = statistics.median(r for r, _ in page)
            print(f"    renderer process, medians: page {100 * page_median:.2f} % / anchor {100 * anchor_median:.2f} % "
                  f"= ratio {page_median / anchor_median:.2f} (each run: " + ", ".join(f"{r:.2f}" for r in renderer) +
                  "); main thread, each run: " + ", ".join(f"{r:.2f}" for r in main_thread))
            strip_median = statistics.median(r for r, _ in strip)
            print(f"    the strip alone: {100 * strip_median:.2f} % = ratio {strip_median / anchor_median:.2f} of the anchor")
            # What each adds to an idle browser: the floor's median taken from all.
            floor_median = statistics.median(r for r, _ in floor)
            print(f"    above the floor ({100 * floor_median:.2f} %): page {100 * (page_median - floor_median):.2f} % / "
                  f"anchor {100 * (anchor_median - floor_median):.2f} % = ratio "
                  f"{(page_median - floor_median) / (anchor_median - floor_median):.2f}; the strip alone "
                  f"{(strip_median - floor_median) / (anchor_median - floor_median):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
