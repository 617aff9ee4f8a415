#!/usr/bin/python3
"""The blink's cost on every host beside its bare anchor, all in one run, as one table.

While the end-of-pass prompt blinks (five times a second, the program's idle state after a pass),
each host is measured beside the least a bare program does to make the same change, in the same
run, by the host's own measuring script, one host after the other:
  the window: bench/window_blink.sh, at 640x480 and full screen 1920x1080, beside
    bench/bare_sdl_window repainting a prompt-sized strip;
  the terminal: bench/measure_terminal.sh, in tmux at 80x25 and 400x120, beside
    bench/bare_terminal_prompt rewriting the prompt in a new colour; the 400x120 figure is also
    given against the program's own 80x25 one;
  the page: bench/measure_web.py --blink-lines, in headless chromium composited on a GPU process
    (SwiftShader), every browser process counted, beside a bare page putting a ready image on a
    prompt-sized canvas and a bare canvas filling a strip (bench/measure_web.py's pages); and with
    no GPU, the renderer process alone, beside the bare canvas;
  Windows: bench/measure_windows.sh, under Wine, beside a bare Win32 window.
Each script prints one line per figure, among its other output:
  NAME kalvendo=PERCENT anchor=PERCENT [ratio=RATIO] [more KEY=VALUE]
(PERCENT: of one core, CPU of all threads), NAME one of the rows below; the table is made of those
lines, the ratios computed from the two figures of a line (where a script prints none, its own
wording is read: window_blink.sh's table rows, measure_windows.sh's CPU lines). A host whose script
is missing, fails or gives no figure is named in the table as not measured, with the reason.
Every process it starts ends with it or within its time limit. Prints the table; asserts nothing.

usage: measure_blink.py [--build DIR] [--web-build DIR] [--windows-build DIR] [--seconds N]
                        [--rounds N] [--only window,terminal,page,windows] [--timeout S]
"""

import argparse
import contextlib
import ctypes
import os
import re
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, ".."))

# The table's rows: (name in the scripts' lines, host, the bare anchor, the goal for the ratio).
ROWS = (
    ("window-640x480", "window, 640x480",
     "SDL2 window repainting a prompt-sized strip through its framebuffer", "<= 1.1"),
    ("window-1920x1080", "window, full screen 1920x1080", "the same at that size", "<= 1.1"),
    ("terminal-80x25", "terminal, tmux 80x25", "a program rewriting the prompt in a new colour", "<= 1.2"),
    ("terminal-400x120", "terminal, tmux 400x120", "the same at that size", ""),
    ("page-gpu-image", "page, chromium with GPU compositing (SwiftShader), all browser processes",
     "a bare page putting a ready image on a prompt-sized canvas", "<= 1.25 of the cheaper"),
    ("page-gpu-canvas", "page, the same", "a bare canvas filling a strip", "<= 1.25 of the cheaper"),
    ("page-software", "page, chromium with no GPU, the renderer process",
     "a bare canvas filling a strip", "no worse than before"),
    ("windows-640x480", "Windows under Wine, 640x480", "a bare Win32 window repainting a prompt-sized strip",
     "<= 1.1"),
)
HOST_OF_ROW = {name: name.split("-", 1)[0] for name, *_ in ROWS}
LINE = re.compile(r"^\s*([a-z]+-[a-z0-9x-]+)((?:\s+[a-z0-9_-]+=\S+)+)\s*$")
# window_blink.sh's table rows, read while it prints no NAME line of its own.
WINDOW_ROW = re.compile(r"^\| window, (?:full screen )?(\d+x\d+) \| ([\d.]+) % \| ([\d.]+) % \|")
# measure_windows.sh's own wording, read while it prints no NAME line of its own.
WINDOWS_CPU = re.compile(r"CPU (at the blinking prompt|with its strip blinking) for (\d+) s: [\d.]+ ms "
                         r"\(([\d.]+)% of one core\), the wine server ([\d.]+) ms")


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def figures_of(lines):
    """{row name: {key: value}} from the lines of the form NAME kalvendo=X anchor=Y ...; the
    figures as numbers (a trailing % dropped)."""
    found = {}
    for line in lines:
        match = LINE.match(line)
        if not match or match.group(1) not in HOST_OF_ROW:
            continue
        fields = dict(field.split("=", 1) for field in match.group(2).split())
        with contextlib.suppress(KeyError, ValueError):
            found[match.group(1)] = {key: float(fields[key].rstrip("%")) for key in ("kalvendo", "anchor")}
    return found


def window_figures(lines):
    """window_blink.sh's table rows, as window-SIZE lines would give them."""
    found = {}
    for line in lines:
        match = WINDOW_ROW.match(line)
        if match and f"window-{match.group(1)}" in HOST_OF_ROW:
            found[f"window-{match.group(1)}"] = {"kalvendo": float(match.group(2)), "anchor": float(match.group(3))}
    return found


def windows_figures(lines):
    """measure_windows.sh's two CPU figures at the prompt, as a windows-640x480 line would give them,
    with the wine server's beside them (it serves both programs)."""
    cpu, server = {}, {}
    for line in lines:
        match = WINDOWS_CPU.search(line)
        if match:
            cpu[match.group(1)] = float(match.group(3))
            server[match.group(1)] = float(match.group(4)) / 10 / int(match.group(2))  # ms to % of a core
    ours, theirs = "at the blinking prompt", "with its strip blinking"
    if ours not in cpu or theirs not in cpu:
        return {}
    return {"windows-640x480": {"kalvendo": cpu[ours], "anchor": cpu[theirs],
                                "note": f"the wine server {server[ours]:.3f} %",
                                "anchor_note": f"the wine server {server[theirs]:.3f} %"}}


# The hosts' scripts' own wording, read where they print no NAME line.
FALLBACK = {"window": window_figures, "windows": windows_figures}


def run_host(host, command, env, timeout_s):
    """Runs one host's script, its output shown on stderr as it comes; returns
    (its lines, why it gave nothing or None)."""
    if not os.path.exists(command[0]):
        return [], f"no {os.path.relpath(command[0], SOURCE_DIR)}"
    print(f"== {host}: {' '.join(command)}", file=sys.stderr, flush=True)
    # A session of its own, so what it starts can be ended with it if it overruns.
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True,
                               preexec_fn=die_with_parent)
    overran = threading.Event()

    def end():
        overran.set()
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
            time.sleep(20)  # its own clean-up: its X servers, tmux, wine
            os.killpg(process.pid, signal.SIGKILL)

    timer = threading.Timer(timeout_s, end)
    timer.daemon = True
    timer.start()
    lines = []
    try:
        for line in process.stdout:
            lines.append(line.rstrip("\n"))
            print(f"  {host}| {line}", end="", file=sys.stderr, flush=True)
        status = process.wait()
    except BaseException:  # interrupted: the script's own clean-up first
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        with contextlib.suppress(subprocess.TimeoutExpired):
            process.wait(20)
        raise
    finally:
        timer.cancel()
    if overran.is_set():
        return lines, f"over its {timeout_s:.0f} s"
    if status != 0:
        return lines, f"{os.path.basename(command[0])} ended with status {status}"
    return lines, None


# --- The table.

def cell(value):
    return f"{value:.3f} %"


def ratio(a, b):
    return f"{a / b:.2f}" if b > 0 else "n/a"


def table(found, missing):
    """The table's lines: one row per figure found, one per host not measured."""
    out = ["| host | Kalvendo | bare anchor, same run | ratio | goal |", "|---|---|---|---|---|"]
    for name, host, anchor, goal in ROWS:
        if name == "page-gpu-canvas" and "page-gpu-image" in found:
            continue  # in the image's row
        if name not in found:
            continue
        ours, theirs = found[name]["kalvendo"], found[name]["anchor"]
        note, anchor_note = (f" ({found[name][key]})" if key in found[name] else "" for key in ("note", "anchor_note"))
        anchor_cell, ratio_cell = f"{anchor}: {cell(theirs)}{anchor_note}", ratio(ours, theirs)
        if name == "page-gpu-image" and "page-gpu-canvas" in found:
            canvas = found["page-gpu-canvas"]["anchor"]
            anchor_cell += f"; {ROWS[5][2]}: {cell(canvas)}"
            ratio_cell += f" / {ratio(ours, canvas)}"
        out.append(f"| {host} | {cell(ours)}{note} | {anchor_cell} | {ratio_cell} | {goal} |")
        if name == "terminal-400x120" and "terminal-80x25" in found:
            small = found["terminal-80x25"]["kalvendo"]
            out.append(f"| terminal 400x120 vs 80x25 | {cell(ours)} vs {cell(small)} | (its own cost at 80x25) | "
                       f"{ratio(ours, small)} | <= 1.2 (flat in size) |")
    for host, why in missing.items():
        out.append(f"| {host} | not measured: {why} | | | |")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE_DIR, "build"))
    parser.add_argument("--web-build", default=os.path.join(SOURCE_DIR, "build-web"))
    parser.add_argument("--windows-build", default=os.path.join(SOURCE_DIR, "build-windows"))
    parser.add_argument("--seconds", type=int, default=10, help="seconds of each measurement")
    parser.add_argument("--rounds", type=int, default=3, help="measurements of each figure (where a script takes it)")
    parser.add_argument("--page-size", default="1280x1024", help="the page's browser window, WIDTHxHEIGHT")
    parser.add_argument("--only", default="window,terminal,page,windows")
    parser.add_argument("--timeout", type=float, default=1200, help="seconds at most for each host")
    args = parser.parse_args()

    build, here = os.path.abspath(args.build), lambda name: os.path.join(HERE, name)
    commands = {
        "window": ([here("window_blink.sh"), build, str(args.seconds), str(args.rounds)], {}),
        "terminal": ([here("measure_terminal.sh"), os.path.join(build, "kalvendo"), str(args.seconds), str(args.rounds),
                      os.path.join(build, "bench", "bare_terminal_prompt")], {}),
        # From 5 s after the prompt, as the other hosts are measured soon after theirs.
        "page": ([sys.executable, here("measure_web.py"), "--build", args.web_build, "--blink-lines", args.page_size,
                  "--blink-from", "5", "--seconds", str(args.seconds), "--rounds", str(args.rounds)], {}),
        "windows": ([here("measure_windows.sh"), args.windows_build],
                    {"MEASURE_SECONDS": str(args.seconds), "MEASURE_RUNS": "1"}),
    }
    found, missing = {}, {}
    started = time.monotonic()
    for host in (h for h in commands if h in args.only.split(",")):
        command, extra = commands[host]
        lines, why = run_host(host, command, dict(os.environ, **extra), args.timeout)
        figures = figures_of(lines) or FALLBACK.get(host, lambda _: {})(lines)
        found.update(figures)
        if why or not figures:
            missing[host] = why or "its script printed no NAME kalvendo=... anchor=... line"
    print(f"The blinking prompt on every host, one run of {(time.monotonic() - started) / 60:.0f} min "
          f"({args.seconds} s per measurement; CPU of all threads, schedstat):")
    print("\n".join(table(found, missing)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        sys.exit(130)
