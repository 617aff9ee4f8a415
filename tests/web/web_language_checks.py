"""The page's language, in Debian's headless chromium (run by web_test.py).

The address's ?lang= and the switch below the picture, whose choice the
browser remembers: a whole English pass against the English golden, which
language each kind of address starts in, the switch mid-pass and after the
end, its choice across a reload, a browser that refuses the page storage,
and the Russian pass once the switch is back on Russian.
"""

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import webpage
from webpage import Failure, page_value, wait_for

TEST_DAY = "date=2026-12-22&seed=1"
FIRST_QUESTION = {"ru": "Введите год своего рождения: ", "en": "Enter your year of birth: "}
KEY = "kalvendo.language"

# The address's query, what the browser remembers, the screen's language.
STARTS = (
    ("", None, "ru"),                 # the program's own screen
    ("?lang=en", None, "en"),
    ("?lang=ru", None, "ru"),
    ("", "en", "en"),                 # the switch's choice
    ("", "ru", "ru"),
    ("?lang=ru", "en", "ru"),         # the address wins
    ("?lang=en", "ru", "en"),
    ("?lang=de", "en", "ru"),         # a language Kalvendo lacks: Russian
    ("?lang=EN", None, "ru"),
)


QUESTION_ROW = ("(typeof KalvendoPage !== 'undefined' && KalvendoPage.state === 'running' && "
                "[...document.getElementById('console-text').children].map((row) => row.textContent.trimEnd())"
                ".find((row) => /year|год/.test(row))) || ''")


def starts_in(driver, language, what):
    """The program runs and asks its first question in language, nothing typed yet; the switch
    shows that language pressed. Waits for it, as a switch may reload the page."""
    expected = FIRST_QUESTION[language].rstrip()
    try:
        wait_for(driver, "the question", f"({QUESTION_ROW}) === {expected!r}", timeout_s=10)
    except Failure:
        raise Failure(f"{what} the first question reads {page_value(driver, QUESTION_ROW)!r}, not {expected!r}")
    pressed = page_value(driver, "[...document.querySelectorAll('#languages [aria-pressed=true]')]"
                                 ".map((button) => button.dataset.lang).join()")
    if pressed != language or page_value(driver, "document.documentElement.lang") != language:
        raise Failure(f"{what} the switch shows {pressed!r} and the document is "
                      f"{page_value(driver, 'document.documentElement.lang')!r}, not {language!r}")


def switch_to(driver, language):
    driver.find_element(By.CSS_SELECTOR, f"#languages [data-lang={language}]").click()


def languages(test, page_dir):
    driver = test.driver
    # A site of its own: an origin whose storage nothing else has written.
    with webpage.serve(page_dir) as site:
        page = site.url + "index.html"
        driver.get(page + "?lang=en&" + TEST_DAY)
        starts_in(driver, "en", "at ?lang=en")
        test.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "n" + "1/1" + Keys.ENTER + "2000" + Keys.ENTER)
        test.shows("pass_typed_en")

        for query, stored, language in STARTS:
            driver.get(page)
            driver.execute_script(f"localStorage.{'setItem' if stored else 'removeItem'}('{KEY}', arguments[0]);",
                                  stored)
            driver.get(page + query)
            starts_in(driver, language, f"at {query or 'no query'} with {stored or 'nothing'} remembered")

        # Mid-pass the switch starts again at once in the other language.
        driver.get(page + "?" + TEST_DAY)
        starts_in(driver, "ru", "after the table")
        test.type("19")
        switch_to(driver, "en")
        starts_in(driver, "en", "after English was chosen mid-pass")
        driver.refresh()
        starts_in(driver, "en", "after a reload")
        test.focused("picture")
        # After the end the switch starts it again, without a reload; then
        # the Russian pass is the program's own.
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        test.ended_with(255)
        switch_to(driver, "ru")
        starts_in(driver, "ru", "after Russian was chosen at the end")
        test.focused("picture")
        test.type("1975" + Keys.ENTER + "17/11" + Keys.ENTER + "n" + "1/1" + Keys.ENTER + "2000" + Keys.ENTER)
        test.shows("pass_typed")
        driver.refresh()
        starts_in(driver, "ru", "after a reload with Russian chosen")

        # Storage refused: the address keeps the choice instead.
        refuse = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "Object.defineProperty(window, 'localStorage', "
                      "{get() { throw new DOMException('refused', 'SecurityError'); }});"})
        try:
            driver.get(page + "?" + TEST_DAY)
            starts_in(driver, "ru", "with storage refused")
            switch_to(driver, "en")
            starts_in(driver, "en", "after English was chosen with storage refused")
            if "lang=en" not in driver.current_url or "date=2026-12-22" not in driver.current_url:
                raise Failure(f"with storage refused the address {driver.current_url} does not keep the choice")
        finally:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", refuse)
