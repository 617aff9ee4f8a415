"""The page as a web app, in Debian's headless chromium (run by web_test.py).

Loads that fail (a file the server does not give, gives as something else,
cuts short or stalls, a site policy that forbids WebAssembly, a browser
without it, a malformed test date) and the page with JavaScript off; the page
installable, its first visit downloading each file once, the site's other
pages left alone, updated by a new release one whole release per load and
offline after one visit; the keyboard leaving and coming back to the picture
and the browser's own keys left to it; an input method's composition; paste;
a key that starts again after the end; a hidden page drawing nothing; an
emulated phone's backing store; and the browser and its driver dying with a
test that is killed.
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

import firefox
import webpage
from webpage import Failure, key_event, page_value, wait_for

STRICT_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"
RELOAD = re.escape(" Reload the page; if it stays so, the site lacks some of Kalvendo's files.")

HOST_PAGE = ("text/html", b"<!doctype html><title>Not found</title><p>This site has no such page.")
NETWORK = re.escape(" Check the network connection and reload the page.")


def cut_short(page_dir, name):
    with open(os.path.join(page_dir, name), "rb") as f:
        body = f.read()
    return ("text/javascript", body[:len(body) // 2])


# What is wrong, how the server answers (serve()'s arguments, or a function of the page's directory
# that gives them), a script run first, the query, and what the line below the picture says after
# "Kalvendo could not start: " (a regular expression).
FAILED_LOADS = (
    ("no kalvendo.wasm", {"missing": {"kalvendo.wasm"}}, None, "",
     r"the server did not give its file kalvendo\.wasm \(HTTP 404 [^)]*\)\." + RELOAD),
    ("a kalvendo.wasm that stalls after 4 KB", {"stalled": {"kalvendo.wasm"}}, None, "",
     re.escape("its file kalvendo.wasm stopped coming (nothing came for 15 seconds).") + NETWORK),
    ("no kalvendo.js", {"missing": {"kalvendo.js"}}, None, "",
     r"the server did not give its file kalvendo\.js\." + RELOAD),
    ("kalvendo.js served as a host's page", {"replaced": {"kalvendo.js": HOST_PAGE}}, None, "",
     re.escape("its file kalvendo.js is not Kalvendo's program or is cut short.") + RELOAD),
    ("kalvendo.js cut short", lambda page_dir: {"replaced": {"kalvendo.js": cut_short(page_dir, "kalvendo.js")}},
     None, "", re.escape("its file kalvendo.js is not Kalvendo's program or is cut short.") + RELOAD),
    ("no kalvendo-load.js", {"missing": {"kalvendo-load.js"}}, None, "",
     re.escape("its file kalvendo-load.js did not load.") + RELOAD),
    ("kalvendo-load.js served as a host's page", {"replaced": {"kalvendo-load.js": HOST_PAGE}}, None, "",
     re.escape("its file kalvendo-load.js did not load.") + RELOAD),
    ("no kalvendo-page.js", {"missing": {"kalvendo-page.js"}}, None, "",
     re.escape("its file kalvendo-page.js did not load.") + RELOAD),
    ("kalvendo-page.js served as a host's page", {"replaced": {"kalvendo-page.js": HOST_PAGE}}, None, "",
     re.escape("its file kalvendo-page.js did not load.") + RELOAD),
    ("a policy that forbids WebAssembly", {"headers": {"Content-Security-Policy": "default-src 'self'"}}, None, "",
     re.escape("this site's Content-Security-Policy does not allow WebAssembly. "
               "The site must allow it with 'wasm-unsafe-eval' in script-src.")),
    ("a browser without WebAssembly", {}, "delete window.WebAssembly;", "",
     re.escape("this browser does not run WebAssembly. "
               "Open the page in a current Firefox, Chrome, Edge or Safari with WebAssembly on.")),
    ("a day that does not exist", {}, None, "?date=2026-02-30",
     re.escape("the test date ?date=2026-02-30 is not a day written YYYY-MM-DD.") + " Give a real day.*"),
    ("a year 0", {}, None, "?date=0000-01-01",
     re.escape("the test date ?date=0000-01-01 is not a day written YYYY-MM-DD.") + " Give a real day.*"),
    ("a date in another form", {}, None, "?date=22.12.2026",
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
    """Each failed load ends in its reason on the line below the picture, with a button to reload."""
    for what, server, script, query, expected in FAILED_LOADS:
        added = script and driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        try:
            with webpage.serve(page_dir, **(server(page_dir) if callable(server) else server)) as site:
                driver.get(site.url + "index.html" + query)
                wait_for(driver, f"the failure line with {what}", "document.body.dataset.state === 'failed'",
                         timeout_s=30)
                text = driver.find_element(By.ID, "status").text
                if not re.fullmatch("Kalvendo could not start: " + expected, text):
                    raise Failure(f"with {what} the page says {text!r}")
                again = driver.find_element(By.ID, "again")
                if (page_value(driver, f"{PAGE_LOADED} && KalvendoPage.frames") or not again.is_displayed() or
                        again.text != "Reload"):
                    raise Failure(f"with {what} the page drew a frame or offers no reload")
                if what.startswith("no kalvendo-page"):
                    # The button reloads: the page asks the server for itself again.
                    asked = sum(path in ("/index.html", "/") for path, _ in site.answers)
                    again.click()
                    deadline = time.monotonic() + 10
                    while sum(path in ("/index.html", "/") for path, _ in site.answers) <= asked:
                        if time.monotonic() > deadline:
                            raise Failure(f"with {what} the Reload button does not reload the page")
                        time.sleep(0.05)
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


RELEASE_MARKS = """[document.querySelector('meta[name=release]'), window.releaseLoad, window.releasePage,
                    window.releaseProgram].map((mark) => (mark && (mark.content || mark)) || 'first')"""
CACHED_FILES = """(caches.keys().then((names) => Promise.all(names.map((name) => caches.open(name)
    .then((cache) => cache.keys()).then((keys) => name + ' ' + keys.length))))
    .then((names) => { window.cachedFiles = names.join(); }), window.cachedFiles)"""

NEW_WORKER_SETTLED = """(navigator.serviceWorker.getRegistration().then((registration) => {
    window.settled = !registration.installing && (registration.waiting !== null ||
        (registration.active.state === 'activated' && navigator.serviceWorker.controller === registration.active));
    }), window.settled)"""


def workers(driver):
    """For a wait that gives up: the page's controller and its registration's workers, the caches, how
    the page got its loader (workerStart/transferSize/deliveryType/status) and the cached loader's end."""
    return driver.execute_async_script("""const done = arguments[0];
        const worker = (w) => w ? w.scriptURL.split('/').pop() + ' ' + w.state : 'none';
        const loads = performance.getEntriesByType('resource').filter((e) => /kalvendo-load/.test(e.name))
            .map((e) => [e.workerStart, e.transferSize, e.deliveryType, e.responseStatus].join('/')).join();
        Promise.all([navigator.serviceWorker.getRegistration(), caches.keys(),
                     caches.match('kalvendo-load.js').then((r) => r ? r.text() : 'none')])
            .then(([registration, names, loader]) => done(
                'controller ' + worker(navigator.serviceWorker.controller) +
                ', installing ' + worker(registration && registration.installing) +
                ', waiting ' + worker(registration && registration.waiting) +
                ', active ' + worker(registration && registration.active) +
                (registration && registration.active === navigator.serviceWorker.controller ? ' (the controller)' : '') +
                ', caches ' + names.join() + ', the loader got ' + loads +
                ', the cached loader ends ' + JSON.stringify(loader.slice(-40))),
                (error) => done(String(error)));""")


def new_release_cached(driver, origin, count):
    """True once the cache of the release deploy_next_release makes holds all count files."""
    names = driver.execute_cdp_cmd("CacheStorage.requestCacheNames", {"securityOrigin": origin})["caches"]
    for cache in names:
        if cache["cacheName"] == "kalvendo-next":
            entries = driver.execute_cdp_cmd("CacheStorage.requestEntries",
                                             {"cacheId": cache["cacheId"], "skipCount": 0, "pageSize": 100})
            return entries["returnCount"] >= count
    return False


def deploy_next_release(page_dir, site_dir):
    """A new release over the old one: each of its scripts and its page marked 'next', another cache name.

    The server's Last-Modified has whole seconds: a file rewritten within the second of its last
    version would be answered "not modified" to a browser holding that version, so each deployed
    file is stamped two seconds after whichever is later, now or its last version."""
    loader = os.path.join(site_dir, "kalvendo-load.js")
    before = {name: os.path.getmtime(os.path.join(site_dir, name))
              for name in ("index.html", "kalvendo-load.js", "kalvendo-page.js", "kalvendo.js", "kalvendo-sw.js")}
    shutil.copy(os.path.join(page_dir, "kalvendo-load.js"), loader)
    marks = {"index.html": ('<head>', '<head>\n<meta name="release" content="next">'),
             "kalvendo-load.js": (None, "\nwindow.releaseLoad = 'next';\n"),
             "kalvendo-page.js": (None, "\nwindow.releasePage = 'next';\n"),
             "kalvendo.js": (None, "\nwindow.releaseProgram = 'next';\n"),
             "kalvendo-sw.js": (r"const CACHE = '[^']*'", "const CACHE = 'kalvendo-next'")}
    for name, (pattern, text) in marks.items():
        path = os.path.join(site_dir, name)
        with open(path) as f:
            content = f.read()
        content = content + text if pattern is None else re.sub(pattern, text, content, count=1)
        with open(path, "w") as f:
            f.write(content)
        stamp = max(time.time(), before[name]) + 2
        os.utime(path, (stamp, stamp))


def other_pages_stay_the_sites(driver, site, site_dir):
    """After a visit, the folder's other pages, a subfolder's and a missing one are the site's own."""
    os.makedirs(os.path.join(site_dir, "sub"), exist_ok=True)
    for name, text in (("other.html", "<title>Other</title><p>other page"), ("notes.txt", "notes of the site"),
                       ("sub/index.html", "<title>Sub</title><p>a subfolder's page")):
        with open(os.path.join(site_dir, name), "w") as f:
            f.write(text)
    for address, expected in (("other.html", "other page"), ("notes.txt", "notes of the site"),
                              ("sub/", "a subfolder's page"), ("missing.html", "File not found")):
        driver.get(site.url + address)
        shown = page_value(driver, "document.body.innerText")
        if expected not in shown or page_value(driver, PAGE_LOADED):
            raise Failure(f"after a visit {address} shows {shown[:80]!r}, not the site's {expected!r}")


def installs_updates_and_works_offline(test, page_dir, work):
    """A first visit downloads each file once and keeps them for use offline; the folder's other pages
    stay the site's; the page is installable; a new release deployed between two loads shows whole on
    the load after (each load one release); after one visit a reload with the server gone and the
    network off shows the page."""
    driver = test.driver
    site_dir = os.path.join(work, "site")
    shutil.copytree(page_dir, site_dir)
    with open(os.path.join(page_dir, "kalvendo-sw.js")) as f:
        files = re.search(r"const FILES = '([^']*)'", f.read()).group(1).split(",")
    loader = os.path.join(site_dir, "kalvendo-load.js")
    with open(loader) as f:
        held = f.read().replace("document.head.append(script);", "window.appendProgram = () => document.head.append(script);")
    with open(loader, "w") as f:
        f.write(held)
    with webpage.serve(site_dir) as site:
        driver.get(site.url + "?date=2026-12-22&seed=1")
        driver.execute_script("window.appendProgram();")
        wait_for(driver, "the service worker to take the page", "navigator.serviceWorker.controller !== null")
        wait_for(driver, "the page's files in the worker's cache",
                 f"{CACHED_FILES} && window.cachedFiles.endsWith(' {len(files)}')")
        downloads = [path for path, status in site.answers if status == 200]
        twice = sorted({path for path in downloads if downloads.count(path) > 1})
        if twice:
            raise Failure(f"the first visit downloaded {twice} more than once: {site.answers}")
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        manifest_errors = driver.execute_cdp_cmd("Page.getAppManifest", {})["errors"]
        if errors or manifest_errors:
            raise Failure(f"the page is not installable: {errors} {manifest_errors}")
        other_pages_stay_the_sites(driver, site, site_dir)
        driver.get(site.url + "?date=2026-12-22&seed=1")
        driver.execute_script("window.appendProgram();")
        wait_for(driver, "the page again", f"{PAGE_LOADED} && KalvendoPage.state === 'running'")
        deploy_next_release(page_dir, site_dir)
        deployed = len(site.answers)
        # The next load held before it asks for the program until the new release's worker has
        # its files (this release's loader made to wait for the test): the rest of that load
        # still comes from the old release.
        driver.refresh()
        deadline = time.monotonic() + 30
        while not new_release_cached(driver, site.url.rstrip("/"), len(files)):
            if time.monotonic() > deadline:
                raise Failure("the new release's worker did not fill its cache")
            time.sleep(0.1)
        # Installed: waiting, or (were it to take over at once) active and this page's.
        wait_for(driver, "the new release's worker installed", NEW_WORKER_SETTLED)
        driver.execute_script("window.appendProgram();")
        wait_for(driver, "the page on the first load after the release",
                 f"{PAGE_LOADED} && KalvendoPage.state === 'running'")
        marks = page_value(driver, RELEASE_MARKS)
        if len(set(marks)) != 1:
            raise Failure(f"one load mixed two releases: page, loader, page script, program {marks}")
        wait_for(driver, "the new release's cache alone",
                 "(caches.keys().then((names) => { window.names = names.join(); }), window.names === 'kalvendo-next')")
        driver.refresh()
        wait_for(driver, "the new release shown", f"{PAGE_LOADED} && KalvendoPage.state === 'running'",
                 explain=lambda driver: f"{workers(driver)}, marks {page_value(driver, RELEASE_MARKS)}, "
                                       f"the server's answers since the release {site.answers[deployed:]}")
        marks = page_value(driver, RELEASE_MARKS)
        if marks != ["next"] * 4:
            raise Failure(f"the load after the new release's shows page, loader, page script, program {marks}")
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

    # A composition still pending when the key row's Enter is tapped is typed before that Enter.
    test.start_again(by_key="x")
    driver.execute_script("document.getElementById('keyboard').focus();")
    for text in ("1", "19", "197", "1975"):
        driver.execute_cdp_cmd("Input.imeSetComposition",
                               {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
    driver.execute_script("document.querySelector('#keys [data-key=Enter]').click();")
    compose("1", "17", "17/", "17/1", "17/11")
    driver.execute_script("document.querySelector('#keys [data-key=Enter]').click();")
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

    # Pasted into the phone keyboard's input: the paste is not refused there (no preventDefault),
    # and its first line is typed once.
    test.start_again(by_key=Keys.SPACE)
    driver.execute_script("""document.getElementById('keyboard').focus();
        window.refusedPastes = 0;
        window.addEventListener('paste', (event) => { window.refusedPastes += event.defaultPrevented; });""")
    clipboard("1975\n17/11")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
    key_event(driver, "Enter", key_code=13)
    clipboard("17/11")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("v").key_up(Keys.CONTROL).perform()
    key_event(driver, "Enter", key_code=13)
    driver.execute_cdp_cmd("Input.insertText", {"text": "y"})
    test.shows("pass_today")
    if page_value(driver, "window.refusedPastes"):
        raise Failure("a paste into the keyboard's input was default-prevented")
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


def hidden_page_draws_nothing(test, url):
    """At the blinking prompt a minimized page draws no frame and the program wakes about once a
    second at most; shown again, the whole picture is put at once."""
    driver = test.driver
    driver.get(url + "index.html?date=2026-12-22&seed=1")
    wait_for(driver, "the first frame", "KalvendoPage.state === 'running' && KalvendoPage.frames > 0")
    test.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "y")
    test.shows("pass_today")
    driver.execute_script("""
        const page = KalvendoPage, put = page.putRows, wait = page.wait;
        window.puts = [];
        window.wakes = [];
        page.putRows = (...rows) => { window.puts.push([document.hidden, rows[4]]); put(...rows); };
        page.wait = (timeoutMs, resume) => { if (document.hidden) window.wakes.push(performance.now());
                                             wait(timeoutMs, resume); };""")
    window = driver.execute_cdp_cmd("Browser.getWindowForTarget", {})["windowId"]
    driver.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "minimized"}})
    wait_for(driver, "the page hidden", "document.hidden")
    driver.execute_script("window.puts = [];")  # those from now on: while hidden, then shown again
    frames = page_value(driver, "KalvendoPage.frames")
    # Three blinks' turns while hidden, whatever the time they take.
    wait_for(driver, "the program to wake three times while hidden", "window.wakes.length >= 4")
    woken = page_value(driver, "[window.wakes.length, (window.wakes.at(-1) - window.wakes[0]) / 1000]")
    hidden_frames = page_value(driver, "KalvendoPage.frames") - frames
    driver.execute_cdp_cmd("Browser.setWindowBounds", {"windowId": window, "bounds": {"windowState": "normal"}})
    wait_for(driver, "the page shown", "!document.hidden")
    if hidden_frames:
        raise Failure(f"the hidden page drew {hidden_frames} frames")
    if woken[0] - 1 > woken[1] + 1:
        raise Failure(f"hidden, the program woke {woken[0]} times in {woken[1]:.1f} s")
    first_shown = wait_for(driver, "a put after the page is shown",
                           "window.puts.find(([hidden]) => !hidden) || null")
    height = page_value(driver, "document.getElementById('picture').height")
    if first_shown[1] != height:
        raise Failure(f"shown again, the page first put {first_shown[1]} rows, not the whole {height}")
    test.shows("pass_today")
    test.type(Keys.ESCAPE)
    test.ended_with(0)


def firefox_names_the_policy(page_dir):
    """In firefox-esr too a policy that forbids WebAssembly is named as such, and the page runs
    under the strict policy that allows it."""
    forbidden = next(row[4] for row in FAILED_LOADS if row[0] == "a policy that forbids WebAssembly")
    for policy, expected in (("default-src 'self'", "Kalvendo could not start: " + forbidden),
                             (STRICT_POLICY, None)):
        with webpage.serve(page_dir, headers={"Content-Security-Policy": policy}) as site, \
                firefox.firefox() as browser:
            browser.navigate(site.url + "index.html")
            state = browser.wait_for("the page to run or fail",
                                     "['running', 'failed'].includes(document.body.dataset.state) && "
                                     "document.body.dataset.state")
            text = browser.value("document.getElementById('status').textContent")
            if expected is None and (state != "running" or not browser.value("KalvendoPage.frames")):
                raise Failure(f"in firefox under {policy!r} the page is {state}: {text!r}")
            if expected is not None and not re.fullmatch(expected, text):
                raise Failure(f"in firefox under {policy!r} the page says {text!r}")
