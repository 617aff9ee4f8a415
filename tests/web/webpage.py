"""The static page in a real browser, for the page's test and its measurements.

Builds the page with Debian's emscripten, serves it on a free localhost port
from this process, and drives Debian's chromium headless through
chromium-driver (selenium), each time with a fresh profile in a temporary
directory. Nothing is left behind on the machine.
"""

import base64
import contextlib
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


class Failure(Exception):
    pass


def need_tools():
    for tool in ("emcmake", "cmake", CHROMIUM, CHROMEDRIVER):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed (bash tools/setup.sh test installs it)")


def build_page(source_dir, build_dir):
    """Configures (once) and builds the page; returns the directory to serve."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        run(["emcmake", "cmake", "-S", source_dir, "-B", build_dir, "-DCMAKE_BUILD_TYPE=MinSizeRel"])
    run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2)])
    return os.path.join(build_dir, "page")


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise Failure(f"{' '.join(command)} failed:\n{result.stdout}")


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def serve(directory):
    """Serves directory on 127.0.0.1 at a free port; yields the base URL."""
    handler = functools.partial(_QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def browser(width=1280, height=1000, pixel_ratio=1):
    """Headless chromium with a fresh profile and a viewport of width x height CSS pixels, on a
    screen of pixel_ratio device pixels per CSS pixel."""
    profile = tempfile.mkdtemp(prefix="kalvendo-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-extensions",
                 "--disable-dev-shm-usage", f"--user-data-dir={profile}", f"--window-size={width},{height}"):
        options.add_argument(flag)
    if pixel_ratio != 1:
        # A real screen scale: emulating one through DevTools leaves what the
        # page is told of its device pixels at 1x.
        options.add_argument(f"--force-device-scale-factor={pixel_ratio}")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = None
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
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


def wait_for(driver, what, expression, timeout_s=20):
    """Polls a JavaScript expression until it is true; returns its value."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = page_value(driver, expression)
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what} ({expression})")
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
