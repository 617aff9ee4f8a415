#!/usr/bin/python3
"""The static page as a person uses it, in Debian's headless chromium.

Whole passes typed as key events (the yes/no question answered with the
Russian letter н, a no pass with a typed date, one pass typed on the phone
keyboard), the canvas's own pixels compared with the desktop's golden screens
(the blinking prompt by its shape, its colour being random), a resize and the
fullscreen keys, and the line below the picture after Esc, Ctrl+C and a
run-time error; the English screen and the language switch
(web_language_checks.py); then the page as a web app (web_app_checks.py), and
in firefox-esr (firefox.py) the reason of a policy that forbids WebAssembly.

usage: web_test.py --source DIR --build DIR --golden-compare BIN --golden-dir DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # nothing written beside the sources
import web_app_checks  # noqa: E402
import web_language_checks  # noqa: E402
import webpage  # noqa: E402
from webpage import Failure, key_event, page_value, wait_for

BAR_PX = 38  # the line below the picture, 2.5em of 15px, rounded up


def parse_args():
    parser = argparse.ArgumentParser()
    for name in ("--source", "--build", "--golden-compare", "--golden-dir"):
        parser.add_argument(name, required=True)
    return parser.parse_args()


class PageTest:
    def __init__(self, driver, args, work):
        self.driver = driver
        self.args = args
        self.work = work

    def type(self, keys):
        ActionChains(self.driver).send_keys(keys).perform()

    def shows(self, golden, timeout_s=20):
        """Waits until the browser shows the golden screen on the canvas, at a whole factor."""
        shot = os.path.join(self.work, "canvas.png")
        actual = os.path.join(self.work, golden + "-ACTUAL.png")
        deadline = time.monotonic() + timeout_s
        while True:
            webpage.screen_png(self.driver, shot)
            result = subprocess.run(
                [self.args.golden_compare, shot, os.path.join(self.args.golden_dir, golden + ".png"), actual,
                 "--prompt-shape-only"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if result.returncode == 0:
                return result.stdout.strip()
            if time.monotonic() > deadline:
                kept = os.path.join(os.getcwd(), f"kalvendo_web-{golden}-ACTUAL.png")
                shutil.copy(actual if os.path.exists(actual) else shot, kept)
                raise Failure(f"the canvas does not show {golden}: {result.stderr.strip()} (see {kept})")
            time.sleep(0.2)

    def ended_with(self, status, report=""):
        """Checks the line below the picture: the exit status, then the report (a regular expression)."""
        wait_for(self.driver, "the ended message", "KalvendoPage.state === 'ended'")
        text = self.driver.find_element(By.ID, "status").text
        expected = (re.escape(f"Kalvendo has ended with exit status {status}.") + (" " + report if report else "") +
                    re.escape(" Press any key to start again."))
        if not re.fullmatch(expected, text):
            raise Failure(f"the page says {text!r}, not {expected!r}")
        if not self.driver.find_element(By.ID, "again").is_displayed():
            raise Failure("no 'Start again' after the end")

    def focused(self, element_id):
        focused = page_value(self.driver, "document.activeElement.id")
        if focused != element_id:
            raise Failure(f"{element_id} should have the focus, {focused or 'nothing'} has it")

    def start_again(self, by_key=None):
        """By the button, or by a key: any key starts again after the end."""
        frames = page_value(self.driver, "KalvendoPage.frames")
        if by_key:
            self.type(by_key)
        else:
            self.driver.find_element(By.ID, "again").click()
        wait_for(self.driver, "the program to start again",
                 f"KalvendoPage.state === 'running' && KalvendoPage.frames > {frames}")
        self.focused("picture")
        # Only the banner and the first question: below them the canvas is
        # black, nothing left of the last run's picture.
        lit = page_value(self.driver, """(() => {
            const canvas = document.getElementById('picture');
            const data = canvas.getContext('2d').getImageData(0, 100, canvas.width, canvas.height - 100).data;
            let lit = 0;
            for (let i = 0; i < data.length; i += 4) lit += (data[i] | data[i + 1] | data[i + 2]) !== 0;
            return lit;
        })()""")
        if lit:
            raise Failure(f"after starting again {lit} pixels below the first question are not black")

    def reads(self, expected):
        """The screen reader region holds the console's rows, one element a row."""
        text = page_value(self.driver, "[...document.getElementById('console-text').children]"
                                       ".map((row) => row.textContent).join('\\n')")
        if text != expected:
            raise Failure(f"the screen reader region holds {text!r}, not {expected!r}")
        if page_value(self.driver, "document.getElementById('console-text').getAttribute('aria-live')") != "polite":
            raise Failure("the screen reader region is not a live region")

    def set_viewport(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 0, "mobile": False})

    def shows_at_scale(self, golden, scale):
        shown = self.shows(golden)
        if not shown.endswith(f"scale {scale}"):
            raise Failure(f"the canvas {shown}, not at scale {scale}")

    def yes_pass_resize_and_fullscreen(self, url):
        self.driver.get(url + "index.html?date=2026-12-22&seed=1")
        wait_for(self.driver, "the first frame", "KalvendoPage.state === 'running' && KalvendoPage.frames > 0")
        self.focused("picture")
        self.driver.execute_script("document.activeElement.blur();")
        ActionChains(self.driver).click(self.driver.find_element(By.ID, "picture")).perform()
        self.focused("picture")
        self.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER)
        key_event(self.driver, "н", code="KeyY", text="н", key_code=89)  # Y on the Russian layout
        self.shows("pass_today")
        with open(os.path.join(self.args.golden_dir, "pass_today.txt"), encoding="utf-8") as f:
            self.reads(f.read().rstrip("\n"))  # the console's rows, as the window copies them
        # A bigger window: the picture is drawn again at the next whole factor.
        self.set_viewport(1920, 1440 + BAR_PX)
        self.shows_at_scale("pass_today", 3)
        self.set_viewport(1280, 960 + BAR_PX)
        self.shows("pass_today")
        # Alt+Enter and F11 switch fullscreen and never reach the program.
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        wait_for(self.driver, "fullscreen after Alt+Enter", "document.fullscreenElement !== null")
        key_event(self.driver, "F11", code="F11", key_code=122)
        wait_for(self.driver, "the window after F11", "document.fullscreenElement === null")
        self.focused("picture")
        self.shows("pass_today")
        self.type(Keys.ESCAPE)
        self.ended_with(0)

    def pass_on_a_scaled_screen(self, url):
        # The canvas counted in device pixels, its CSS height no whole number:
        # the picture still shown without resampling.
        self.driver.get(url + "index.html?date=2026-12-22&seed=1")
        wait_for(self.driver, "the first frame", "KalvendoPage.state === 'running' && KalvendoPage.frames > 0")
        self.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "y")
        self.shows_at_scale("pass_today", 2)

    def no_pass_and_ctrl_break(self):
        self.start_again()
        self.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "n" + "1/1" + Keys.ENTER + "2000" + Keys.ENTER)
        self.shows("pass_typed")
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        self.ended_with(255)

    def run_time_error_report(self, url):
        # Without a 2D canvas the program asks for the graphics directory in
        # text mode, which a page cannot answer: the run-time error report.
        script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "HTMLCanvasElement.prototype.getContext = () => null;"})
        try:
            self.driver.get(url + "index.html")
            self.ended_with(100, re.escape("Graphics error:Graphics hardware not detected "
                                           "this browser gives the page no 2D canvas "
                                           "Enter the correct path to the BGI-driver: ") +
                            r"Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script)

    def phone_keyboard_pass(self):
        self.start_again()
        # A tap on the picture focuses the input that brings up the phone's
        # keyboard; that keyboard sends text and keys without a key position.
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
        for kind in ("touchStart", "touchEnd"):
            points = [{"x": 640, "y": 480}] if kind == "touchStart" else []
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        wait_for(self.driver, "the keyboard input to take the focus", "document.activeElement.id === 'keyboard'")
        insert = lambda text: self.driver.execute_cdp_cmd("Input.insertText", {"text": text})
        enter = lambda: key_event(self.driver, "Enter", key_code=13)
        insert("20266")
        self.driver.execute_script("document.execCommand('delete');")  # the keyboard's Backspace
        enter()
        insert("2/12")
        enter()
        # The key row below the picture gives what the phone's keyboard lacks,
        # and leaves that keyboard open.
        row = self.driver.find_element(By.ID, "keys")
        if not row.is_displayed():
            raise Failure("no Esc and Enter row on the phone")
        row.find_element(By.CSS_SELECTOR, "[data-key=Enter]").click()  # yes: today, 22/12/2026
        self.shows("pass_window_at_birth")
        self.focused("keyboard")
        row.find_element(By.CSS_SELECTOR, "[data-key=Escape]").click()
        self.ended_with(0)


def main():
    args = parse_args()
    webpage.need_tools()
    page_dir = webpage.build_page(args.source, args.build)
    work = tempfile.mkdtemp(prefix="kalvendo-web-test-")
    try:
        with webpage.serve(page_dir) as site, webpage.browser(1280, 960 + BAR_PX) as driver:
            url = site.url
            test = PageTest(driver, args, work)
            test.yes_pass_resize_and_fullscreen(url)
            test.no_pass_and_ctrl_break()
            test.phone_keyboard_pass()
            web_app_checks.composed_and_pasted_passes(test)
            web_app_checks.keyboard_leaves_and_returns(test, url)
            web_app_checks.hidden_page_draws_nothing(test, url)
            web_language_checks.languages(test, page_dir)
            test.run_time_error_report(url)
            errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            if errors:
                raise Failure(f"the page logged errors: {errors}")
            web_app_checks.installs_updates_and_works_offline(test, page_dir, work)
            # Screens of 2 and of 1.25 device pixels per CSS pixel.
            for pixel_ratio, width, height in ((2, 640, 480 + BAR_PX), (1.25, 1024, 768 + BAR_PX)):
                with webpage.browser(width, height, pixel_ratio) as scaled:
                    PageTest(scaled, args, work).pass_on_a_scaled_screen(url)
        web_app_checks.emulated_phone_backing_store(page_dir)
        with webpage.browser() as driver:
            web_app_checks.failed_loads(driver, page_dir)
            web_app_checks.without_javascript(driver, page_dir)
        web_app_checks.firefox_names_the_policy(page_dir)
        web_app_checks.browser_dies_with_its_test(work)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("the page passed: yes, no, phone keyboard, composed and pasted passes, resize, scaled screens, fullscreen, "
          "Esc, Ctrl+C, run-time error, Tab, the browser's keys, a hidden page, English and the language switch, "
          "any key to start again, offline, other pages of the site, one release per load, failed loads, "
          "no JavaScript, an emulated phone, the policy in firefox, and a killed test's browser")
    return 0


if __name__ == "__main__":
    sys.exit(main())
