"""The page as a web app, in Debian's headless chromium (run by web_test.py).

Loads that fail (a file the server does not give, a site policy that forbids
WebAssembly, a browser without it, a malformed test date) and the page with
JavaScript off; the page installable, updated by a new release and offline
after one visit; the keyboard leaving and
coming back to the picture; an input method's composition; paste; a key
that starts again after the end; an emulated phone's backing store; and the
browser and its driver dying with a test that is killed.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import webpage
from webpage import Failure, key_event, page_value, wait_for

STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
RELOAD = re.escape(" Reload the page; if it stays so, the site lacks some of Kalvendo's files.")

# What is wrong, the files the server lacks, its headers, a script run first, the query, and what
# the line below the picture says after "Kalvendo could not start: " (a regular expression).
FAILED_LOADS = (
    ("no kalvendo.wasm", {"kalvendo.wasm"}, {}, None, "",
     r"the server did not give its file kalvendo\.wasm \(HTTP 404 [^)]*\)\." + RELOAD),
    ("no kalvendo.js", {"kalvendo.js"}, {}, None, "",
     r"the server did not give its file kalvendo\.js\." + RELOAD),
    ("a policy that forbids WebAssembly", (), {"Content-Security-Policy": "default-src 'self'"}, None, "",
     re.escape("this site's Content-Security-Policy does not allow WebAssembly. "
               "The site must allow it with 'wasm-unsafe-eval' in script-src.")),
    ("a browser without WebAssembly", (), {}, "delete window.WebAssembly;", "",
     re.escape("this browser does not run WebAssembly. "
               "Open the page in a current Firefox, Chrome, Edge or Safari with WebAssembly on.")),
    ("a day that does not exist", (), {}, None, "?date=2026-02-30",
     re.escape("the test date ?date=2026-02-30 is not a day written YYYY-MM-DD.") + " Give a real day.*"),
    ("a date in another form", (), {}, None, "?date=22.12.2026",
     re.escape("the test date ?date=22.12.2026 is not a day written YYYY-MM-DD.") + " Give a real day.*"),
)

PAGE_LOADED = "typeof KalvendoPage !== 'undefined'"

# The browser's reload and zoom (code, key, Ctrl, Shift): left to it, never default-prevented, never
# the program's, whether it runs or has ended.
BROWSER_KEYS = (("F5", "F5", False, False), ("KeyR", "r", True, False), ("Equal", "+", True, True),
                ("Equal", "=", True, False), ("Minus", "-", True, False), ("Digit0", "0", True, False),
                ("NumpadAdd", "+", True, False), ("NumpadSubtract", "-", True, False))


def browser_keys_left_alone(driver, state):
    """Each browser key as the picture gets it: not default-prevented, and the page's state stays."""
    taken = driver.execute_script("""
        return arguments[0].map(([code, key, ctrlKey, shiftKey]) => {
          const event = new KeyboardEvent('keydown', {code, key, ctrlKey, shiftKey, bubbles: true, cancelable: true});
          document.getElementById('picture').dispatchEvent(event);
          return event.defaultPrevented ? code + (ctrlKey ? ' with Ctrl' : '') : null;
        }).filter((taken) => taken);""", [list(key) for key in BROWSER_KEYS])
    if taken:
        raise Failure(f"the page took the browser's keys {taken} while {state}")
    if page_value(driver, "KalvendoPage.state") != state:
        raise Failure(f"a browser key changed the page from {state} to {page_value(driver, 'KalvendoPage.state')}")


def failed_loads(driver, page_dir):
    for what, missing, headers, script, query, expected in FAILED_LOADS:
        added = script and driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        try:
            with webpage.serve(page_dir, missing, headers) as site:
                driver.get(site.url + "index.html" + query)
                wait_for(driver, f"the failure line with {what}",
                         f"{PAGE_LOADED} && KalvendoPage.state === 'failed'", timeout_s=10)
                text = driver.find_element(By.ID, "status").text
                if not re.fullmatch("Kalvendo could not start: " + expected, text):
                    raise Failure(f"with {what} the page says {text!r}")
                if page_value(driver, "KalvendoPage.frames") or not driver.find_element(By.ID, "again").is_displayed():
                    raise Failure(f"with {what} the page drew a frame or offers no reload")
        finally:
            if added:
                driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", added)
    # The header a strict host needs, as the README gives it: the page runs.
    with webpage.serve(page_dir, headers={"Content-Security-Policy": STRICT_POLICY}) as site:
        driver.get(site.url)
        wait_for(driver, "the first frame under a strict policy",
                 f"{PAGE_LOADED} && KalvendoPage.state === 'running' && KalvendoPage.frames > 0")


def without_javascript(driver, page_dir):
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        with webpage.serve(page_dir) as site:
            driver.get(site.url)
            shown = [element.get_attribute("id") or element.tag_name
                     for element in driver.find_elements(By.CSS_SELECTOR, "body *") if element.is_displayed()]
            if shown != ["p"] or "needs JavaScript" not in driver.find_element(By.TAG_NAME, "p").text:
                raise Failure(f"with JavaScript off the page shows {shown}, not only the noscript text")
    finally:
        driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


def installs_updates_and_works_offline(test, page_dir, work):
    """The page is installable; a new release replaces the old one's cache and shows on the visit
    after; after one visit a reload with the server gone and the network off shows the page."""
    driver = test.driver
    site_dir = os.path.join(work, "site")
    shutil.copytree(page_dir, site_dir)
    with webpage.serve(site_dir) as site:
        driver.get(site.url + "?date=2026-12-22&seed=1")
        wait_for(driver, "the service worker to take the page", "navigator.serviceWorker.controller !== null")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        manifest_errors = driver.execute_cdp_cmd("Page.getAppManifest", {})["errors"]
        if errors or manifest_errors:
            raise Failure(f"the page is not installable: {errors} {manifest_errors}")
        # A new release: another file, so another cache name.
        with open(os.path.join(site_dir, "kalvendo-load.js"), "a") as f:
            f.write("\nwindow.kalvendoRelease = 'next';\n")
        worker = os.path.join(site_dir, "kalvendo-sw.js")
        with open(worker) as f:
            text = f.read()
        with open(worker, "w") as f:
            f.write(re.sub(r"const CACHE = '[^']*'", "const CACHE = 'kalvendo-next'", text))
        driver.refresh()
        wait_for(driver, "the new release's cache alone",
                 "(caches.keys().then((names) => { window.names = names.join(); }), window.names === 'kalvendo-next')")
        driver.refresh()
        wait_for(driver, "the new release shown", f"{PAGE_LOADED} && window.kalvendoRelease === 'next'")
        site.stop()
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                           {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    try:
        driver.refresh()
        wait_for(driver, "the first question offline",
                 f"{PAGE_LOADED} && KalvendoPage.state === 'running' && KalvendoPage.frames > 0")
        test.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "y")
        test.shows("pass_today")
    finally:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                               {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        driver.execute_cdp_cmd("Network.disable", {})


def keyboard_leaves_and_returns(test, url):
    """Tab and Shift+Tab move the focus as on any page; a focused button takes its own keys."""
    driver = test.driver
    driver.get(url + "index.html?date=2026-12-22&seed=1")
    wait_for(driver, "the first frame", "KalvendoPage.state === 'running' && KalvendoPage.frames > 0")
    test.focused("picture")
    browser_keys_left_alone(driver, "running")  # and none typed: the pass below shows what was
    test.type("19" + Keys.TAB)
    if not page_value(driver, "document.activeElement.matches('#bar button')"):
        raise Failure(f"Tab from the picture went to {page_value(driver, 'document.activeElement.outerHTML')}")
    if page_value(driver, "getComputedStyle(document.activeElement).outlineStyle") == "none":
        raise Failure("the focused button shows no focus ring")
    test.type("00")  # to the button, not to the program
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    test.focused("picture")
    # The picture's focus shows on the bar's edge, never on the picture's pixels.
    if page_value(driver, "getComputedStyle(document.getElementById('bar')).boxShadow") == "none":
        raise Failure("the picture has the focus and nothing shows it")
    test.type("75" + Keys.ENTER + "17/11" + Keys.ENTER)
    for _ in range(6):
        test.type(Keys.TAB)
        if page_value(driver, "document.activeElement.id") == "fullscreen":
            break
    test.focused("fullscreen")
    test.type(Keys.ENTER)  # the button's, not the yes it would be to the question
    wait_for(driver, "fullscreen from the button", "document.fullscreenElement !== null")
    key_event(driver, "F11", code="F11", key_code=122)
    wait_for(driver, "the window after F11", "document.fullscreenElement === null")
    test.focused("picture")
    test.type("n" + "1/1" + Keys.ENTER + "2000" + Keys.ENTER)
    test.shows("pass_typed")
    test.type(Keys.ESCAPE)
    test.ended_with(0)
    browser_keys_left_alone(driver, "ended")  # any other key starts again


def composed_and_pasted_passes(test):
    """After the end any key starts again; an input method's text counts once, when committed; a
    paste types its first line's characters that code page 866 has."""
    driver = test.driver
    test.start_again(by_key="x")
    test.driver.execute_script("document.getElementById('keyboard').focus();")

    def compose(*steps):
        for text in steps:
            driver.execute_cdp_cmd("Input.imeSetComposition",
                                   {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        driver.execute_cdp_cmd("Input.insertText", {"text": steps[-1]})

    compose("1", "19", "197", "1975")
    key_event(driver, "Enter", key_code=13)
    compose("1", "17", "17/", "17/1", "17/11")
    key_event(driver, "Enter", key_code=13)
    compose("н")
    test.shows("pass_today")
    test.type(Keys.ESCAPE)
    test.ended_with(0)

    test.start_again(by_key=Keys.SPACE)
    origin = re.match(r"https?://[^/]+", driver.current_url).group(0)
    driver.execute_cdp_cmd("Browser.grantPermissions",
                           {"origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    def clipboard(text):
        result = driver.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(() => arguments[1](''), (e) => arguments[1](String(e)));",
            text)
        if result:
            raise Failure(f"cannot fill the clipboard: {result}")

    clipboard("1975\n17/11\n")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
    test.type(Keys.ENTER)
    clipboard("1\x1b7\x07/\t€1\x7f1\r\ny")  # control bytes, a sign code page 866 lacks, a second line
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.INSERT).key_up(Keys.SHIFT).perform()
    test.type(Keys.ENTER + "y")
    test.shows("pass_today")
    # "Copy text" puts the screen reader region's text on the clipboard.
    clipboard("")
    driver.find_element(By.ID, "copy").click()
    copied = wait_for(driver, "the copied text", "window.copied || (navigator.clipboard.readText()"
                      ".then((text) => { window.copied = text; }), null)")
    expected = page_value(driver, "[...document.getElementById('console-text').children]"
                                  ".map((row) => row.textContent).join('\\n')")
    if copied != expected or "18663" not in copied:
        raise Failure(f"Copy text put {copied!r} on the clipboard, not {expected!r}")
    test.type(Keys.ESCAPE)
    test.ended_with(0)


def emulated_phone_backing_store(page_dir):
    with webpage.serve(page_dir) as site, webpage.browser(390, 844) as driver:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        driver.get(site.url)
        wait_for(driver, "the first frame", "KalvendoPage.frames > 0")
        size = page_value(driver, """(() => {
            const canvas = document.getElementById('picture');
            const box = canvas.getBoundingClientRect();
            return [canvas.width, canvas.height, Math.round(box.width * 3), Math.round(box.height * 3)];
        })()""")
        if size[:2] != size[2:]:
            raise Failure(f"on an emulated phone at 3x the canvas holds {size[0]}x{size[1]} pixels, "
                          f"its box {size[2]}x{size[3]} device pixels")


HOLDER = """
import os, sys, time
sys.path.insert(0, sys.argv[1])
import webpage
with webpage.browser() as driver:
    print(driver.service.process.pid, flush=True)
    time.sleep(600)
"""


def descendants(pid):
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if fields[0] != "Z":
                parents[int(entry)] = int(fields[1])
        except (OSError, ValueError):
            continue
    found, frontier = set(), {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found | ({pid} if pid in parents else set())


def browser_dies_with_its_test(work):
    """A test killed outright (as ctest does at its timeout) leaves no chromedriver or chromium."""
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, os.path.dirname(os.path.abspath(__file__))],
                              stdout=subprocess.PIPE, text=True, env=dict(os.environ, TMPDIR=work))
    try:
        driver_pid = int(holder.stdout.readline())
        time.sleep(1)
        started = descendants(driver_pid)
        if len(started) < 2:
            raise Failure(f"the browser did not start under chromedriver ({started})")
        holder.send_signal(signal.SIGKILL)
        holder.wait()
        deadline = time.monotonic() + 10
        while alive := {pid for pid in started if not gone(pid)}:
            if time.monotonic() > deadline:
                raise Failure(f"{len(alive)} browser processes outlived their killed test: {sorted(alive)}")
            time.sleep(0.2)
    finally:
        holder.kill()
        holder.wait()


def gone(pid):
    """True when pid has ended (a zombie has ended, unreaped)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True
