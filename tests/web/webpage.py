"""The static page in a real browser, for the page's test and its measurements.

Builds the page with Debian's emscripten, serves it on a free localhost port
from this process (a thread, so it ends with it), and drives Debian's chromium
headless through chromium-driver (selenium), each time with a fresh profile in
a temporary directory. chromedriver and chromium get a parent-death signal, so
a test that is killed takes them with it and none is left holding ctest's
output. Nothing is left behind on the machine.
"""

import base64
import contextlib
import ctypes
import functools
import io
import http.server
import os
import signal
import sys
import shutil
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SETPRIV = "/usr/bin/setpriv"  # util-linux: the parent-death signal for chromium
PR_SET_PDEATHSIG = 1


class Failure(Exception):
    pass


def need_tools():
    for tool in ("emcmake", "cmake", CHROMIUM, CHROMEDRIVER, SETPRIV, "/usr/bin/firefox-esr"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed (bash tools/setup.sh test installs it)")


def build_page(source_dir, build_dir):
    """Configures and builds the page as released; returns the directory to serve."""
    run(["emcmake", "cmake", "-S", source_dir, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"])
    run(["cmake", "--build", build_dir, "-j", str(min(8, os.cpu_count() or 2))])
    return os.path.join(build_dir, "page")


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed:\n{result.stdout}")


class _Handler(http.server.SimpleHTTPRequestHandler):
    missing = frozenset()  # file names answered with 404
    extra_headers = {}     # sent with every answer
    replaced = {}          # file name: (Content-Type, body) sent in its place
    stalled = frozenset()  # file names of which 4 KB are sent, then nothing until the server stops

    def log_message(self, *args):
        pass

    def log_request(self, code="-", size="-"):
        # What was asked and answered, for tests that count downloads.
        self.server.answers.append((self.path.split("?", 1)[0], int(code) if str(code).isdigit() else code))

    def send_head(self):
        name = os.path.basename(self.path.split("?", 1)[0])
        if name in self.missing:
            self.send_error(404)
            return None
        if name in self.replaced:
            content_type, body = self.replaced[name]
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            return io.BytesIO(body)
        if name in self.stalled:
            path = self.translate_path(self.path)
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(os.path.getsize(path)))
            self.end_headers()
            with open(path, "rb") as f:
                self.wfile.write(f.read(4096))
            self.wfile.flush()
            self.server.stopping.wait(120)
            return None
        return super().send_head()

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()


class _Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a connection (a reload, a page gone offline) is no error.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class Site:
    """The page served on 127.0.0.1 at a free port (a site of its own: its own origin)."""

    def __init__(self, directory, missing=(), headers=None, replaced=None, stalled=()):
        handler = type("Handler", (_Handler,), {"missing": frozenset(missing), "extra_headers": dict(headers or {}),
                                                "replaced": dict(replaced or {}), "stalled": frozenset(stalled)})
        self._server = _Server(("127.0.0.1", 0), functools.partial(handler, directory=directory))
        self._server.stopping = threading.Event()
        self._server.answers = []
        self.answers = self._server.answers  # (path, HTTP status) for each request answered
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        """Stops answering: the port is closed, as a server gone away."""
        if self._thread is not None:
            self._server.stopping.set()
            self._server.shutdown()
            self._server.server_close()
            self._thread = None


@contextlib.contextmanager
def serve(directory, missing=(), headers=None, replaced=None, stalled=()):
    """Serves directory, without the files named in missing, with extra headers, some files replaced
    by (Content-Type, body) and some stalled after 4 KB; yields the Site."""
    site = Site(directory, missing, headers, replaced, stalled)
    try:
        yield site
    finally:
        site.stop()


def _die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


@contextlib.contextmanager
def browser(width=1280, height=1000, pixel_ratio=1, gpu=False):
    """Headless chromium with a fresh profile and a viewport of width x height CSS pixels, on a
    screen of pixel_ratio device pixels per CSS pixel; with gpu, composited on a GPU process as
    users' browsers are (SwiftShader's software GPU here), else with no GPU at all."""
    profile = tempfile.mkdtemp(prefix="kalvendo-chromium-")
    # chromium dies with chromedriver, and chromedriver with this process.
    launcher = os.path.join(profile, "chromium")
    with open(launcher, "w") as out:
        out.write(f'#!/bin/sh\nexec {SETPRIV} --pdeathsig KILL {CHROMIUM} "$@"\n')
    os.chmod(launcher, 0o755)
    options = webdriver.ChromeOptions()
    options.binary_location = launcher
    gpu_flags = ("--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist")
    for flag in ("--headless", *(gpu_flags if gpu else ("--disable-gpu",)), "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
                 "--disable-dev-shm-usage", f"--user-data-dir={os.path.join(profile, 'data')}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    if pixel_ratio != 1:
        # A real screen scale: emulating one through DevTools leaves what the
        # page is told of its device pixels at 1x.
        options.add_argument(f"--force-device-scale-factor={pixel_ratio}")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = None
    try:
        service = Service(CHROMEDRIVER, popen_kw={"preexec_fn": _die_with_parent})
        driver = webdriver.Chrome(service=service, options=options)
        # The viewport exactly, whatever the window's frame takes (0: the
        # screen's own scale).
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": height, "deviceScaleFactor": 0, "mobile": False})
        yield driver
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def page_value(driver, expression):
    return driver.execute_script(f"return {expression};")


# What the page shows and is when a wait gives up: its address, its state and the line below the picture.
SHOWN = """(() => {
    const status = document.getElementById('status');
    return location.href + ': ' + (document.body ? document.body.dataset.state : 'no body') + ', ' +
        JSON.stringify(status ? status.textContent : null) +
        (typeof KalvendoPage === 'undefined' ? ', no KalvendoPage' : ', ' + KalvendoPage.frames + ' frames');
})()"""


def wait_for(driver, what, expression, timeout_s=20, explain=None):
    """Polls a JavaScript expression until it is true; returns its value. Giving up, says what the page
    showed, and explain's value (an expression or a function of the driver) if given."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = page_value(driver, expression)
        if value:
            return value
        if time.monotonic() > deadline:
            shown = page_value(driver, SHOWN)
            if explain is not None:
                shown += "; " + str(explain(driver) if callable(explain) else page_value(driver, explain))
            raise Failure(f"timed out waiting for {what} ({expression}); the page showed {shown}")
        time.sleep(0.05)


def screen_png(driver, path):
    """Writes what the browser shows of the canvas, a screenshot of its box, to a PNG file."""
    box = driver.execute_script(
        "const box = document.getElementById('picture').getBoundingClientRect();"
        "return [box.x, box.y, box.width, box.height];")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "clip": {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}})
    with open(path, "wb") as out:
        out.write(base64.b64decode(shot["data"]))


def key_event(driver, key, code="", text=None, key_code=0):
    """Presses and releases one key with the given DOM key and code values."""
    down = {"type": "keyDown", "key": key, "code": code, "windowsVirtualKeyCode": key_code}
    if text is not None:
        down["text"] = text
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", down)
    driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                           {"type": "keyUp", "key": key, "code": code, "windowsVirtualKeyCode": key_code})
