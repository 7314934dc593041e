#!/usr/bin/env python3
"""The settings page in a real browser (headless chromium through chromedriver)
against `torvane web` on one sample device:
  - the tabs and the controls are those of the style document;
  - a slider moved with the keyboard changes the value the library reports and
    the ISP receives;
  - selecting a scheme changes the values shown;
  - with the day/night scheme mode, night set from the page makes the sensor
    thread switch, and the page shows it without a reload;
  - a value the ISP refuses shows its error and the old value;
  - refreshes that overlap (the reply to the first arriving last) leave the
    page on the newest values.

  browser_test.py --tool PATH/torvane --device camera --work DIR [--screenshot FILE]

The browser is found on PATH (chromium, chromedriver) or named by
TORVANE_CHROMIUM and TORVANE_CHROMEDRIVER. The command's state folder, its log
and the driver's log stay below --work. The browser's own folders (its HOME,
TMPDIR and profile) are in a private folder of the system's temporary folder,
removed at the end: chromium keeps a Unix socket there, whose path may not
exceed 107 bytes, so they cannot follow a deep --work."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

# The browser tests' shared part, tests/support/webtest.py; no compiled copy
# of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import webtest  # noqa: E402

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    sys.exit("browser test: python3-selenium is missing; scripts/deps check installs it")

WAIT = 20  # seconds for the page to show what the camera did


class Camera(webtest.WebCommand):
    """torvane web on a sample device, on a free loopback port."""

    def __init__(self, tool, device, work):
        super().__init__("browser test",
                         [tool, "web", "--device", device, "--state", os.path.join(work, "state"), "--fresh",
                          "--port", "0", "--speed", "20"],
                         os.path.join(work, "torvane-web.log"))


def browser(work, folder):
    return webtest.browser(folder, os.path.join(work, "chromedriver.log"), "browser test")


def style_tabs(style_text):
    """[(tab label, [control ids])] as the page must draw them."""
    root = ET.fromstring(style_text)
    tabs = []
    for tab in root:
        ids = [e.get("id") for e in tab.iter()
               if e.get("id") is not None and (e.get("value") is not None or e.get("type") == "button")]
        tabs.append((tab.get("name") or tab.get("key") or tab.tag, ids))
    return tabs


def wait_for(page, what, condition, state=None):
    """Waits for condition(); on a time-out, the failure names what was
    awaited and what state() says of the page and the camera then."""
    try:
        return WebDriverWait(page, WAIT, poll_frequency=0.05).until(lambda _: condition())
    except Exception:
        now = f"; then {state()}" if state else ""
        raise AssertionError(f"the page did not show {what} within {WAIT} s{now}")


def scheme_state(page, camera):
    """The scheme and day/night state as the camera and the page have them."""
    return (f"the camera in scheme {camera.api('/api/values?keys=8000')} with day/night "
            f"{camera.api('/api/world').get('dayNight')}; the page showing scheme "
            f"{page.find_element(By.ID, 'scheme').get_attribute('value')}, day/night "
            f"'{page.find_element(By.ID, 'dn-state').text}', revision {page.execute_script('return page.revision;')}")


def press(page, element_id):
    """Presses a button of the page: its own click(), which runs the page's
    handler as a user's click does but needs no pointer position. The page's
    layout moves while its panels refresh (the scheme explanation above the
    controls and the world grows and shrinks), so a click at a position taken
    a moment before can land beside the button."""
    page.execute_script("document.getElementById(arguments[0]).click();", element_id)


def shown_value(page, key):
    return page.execute_script(
        "const e = document.getElementById('key-' + arguments[0]);"
        "return e.type === 'checkbox' ? (e.checked ? 1 : 0) : Number(e.value);", str(key))


def open_tab_of(page, key):
    box = page.find_element(By.ID, "row-%s" % key).find_element(By.XPATH, "..")
    press(page, "tab-" + box.get_attribute("id").split("-")[1])


def check_tabs_and_controls(page, camera):
    tabs = style_tabs(camera.api("/api/style")["style"])
    buttons = [b.text for b in page.find_elements(By.CSS_SELECTOR, "#tabs button")]
    assert buttons == [t[0] for t in tabs], f"tabs {buttons} differ from the style's {[t[0] for t in tabs]}"
    for n, (name, ids) in enumerate(tabs):
        rows = [r.get_attribute("id")[4:] for r in
                page.find_elements(By.CSS_SELECTOR, f"#tabbox-{n} .control")]
        assert rows == ids, f"tab {name}: controls {rows} differ from the style's {ids}"
    keys = camera.api("/api/device")["keys"]
    known = [k for t in tabs for k in t[1] if k in keys]
    reported = camera.api("/api/values?keys=" + ",".join(known))["values"]
    for key, value in reported.items():
        if page.find_element(By.ID, "key-" + key).tag_name != "button":
            assert shown_value(page, key) == value, f"key {key}: shown {shown_value(page, key)}, library {value}"


def check_slider(page, camera, key, name):
    open_tab_of(page, key)
    before = camera.api(f"/api/values?keys={key}")["values"][str(key)]
    slider = page.find_element(By.ID, f"key-{key}")
    assert slider.get_attribute("type") == "range", f"key {key} is not drawn as a slider"
    slider.send_keys(Keys.ARROW_RIGHT)
    wanted = before + 1
    wait_for(page, f"the library reporting {key} = {wanted}",
             lambda: camera.api(f"/api/values?keys={key}")["values"][str(key)] == wanted)
    line = f"{key} {name} set {wanted} -> 0"
    wait_for(page, f"the ISP call '{line}' in the panel",
             lambda: line in page.find_element(By.ID, "isp-log").text)
    return wanted


def check_scheme_selection(page, camera, key, value_in_0):
    Select(page.find_element(By.ID, "scheme")).select_by_value("1")
    # The page's request may reach the camera after a read made at once.
    wait_for(page, "the camera in scheme 1", lambda: camera.api(f"/api/values?keys={key}")["scheme"] == 1)
    scheme1 = camera.api(f"/api/values?keys={key}")
    wait_for(page, f"scheme 1's value of {key}", lambda: shown_value(page, key) == scheme1["values"][str(key)])
    assert scheme1["values"][str(key)] != value_in_0, "scheme 1 holds the same value; the check shows nothing"
    Select(page.find_element(By.ID, "scheme")).select_by_value("0")
    wait_for(page, f"scheme 0's value of {key}", lambda: shown_value(page, key) == value_in_0)


def check_night_switch(page, camera):
    page.execute_script("window.notReloaded = true;")
    open_tab_of(page, 8000)
    Select(page.find_element(By.ID, "key-8000")).select_by_value("2")  # day/night scheme mode
    wait_for(page, "the day/night scheme mode", lambda: camera.api("/api/values?keys=8000")["values"]["8000"] == 2)
    press(page, "night")
    wait_for(page, "scheme 1 in force after night",
             lambda: page.find_element(By.ID, "scheme").get_attribute("value") == "1",
             lambda: scheme_state(page, camera))
    assert page.execute_script("return window.notReloaded === true;"), "the page was reloaded"
    assert camera.api("/api/values?keys=34")["scheme"] == 1
    assert "night" in page.find_element(By.ID, "dn-state").text
    # Scheme 1 carries its own scheme mode (fixed), so the camera stays there
    # until the page selects scheme 0 again.
    press(page, "day")
    # Day first: scheme 0 switches by day/night, and would leave again for a
    # night that is still there.
    wait_for(page, "day in the camera",
             lambda: all(d["state"] == 0 for d in camera.api("/api/world")["dayNight"]))
    Select(page.find_element(By.ID, "scheme")).select_by_value("0")
    wait_for(page, "scheme 0 in force", lambda: camera.api("/api/values?keys=34")["scheme"] == 0)


def check_refused_value(page, camera, key):
    open_tab_of(page, key)
    before = camera.api(f"/api/values?keys={key}")["values"][str(key)]
    for field, text in (("fail-cmd", str(key)), ("fail-times", "-1")):
        element = page.find_element(By.ID, field)
        element.clear()
        element.send_keys(text)
    Select(page.find_element(By.ID, "fail-option")).select_by_value("set")
    press(page, "fail-set")
    wait_for(page, "the injected failure", lambda: "fails" in page.find_element(By.ID, "world-message").text)
    open_tab_of(page, key)
    page.find_element(By.ID, f"key-{key}").send_keys(Keys.ARROW_RIGHT)
    wait_for(page, f"the error of key {key}", lambda: "refused" in page.find_element(By.ID, f"err-{key}").text)
    wait_for(page, "the old value back", lambda: shown_value(page, key) == before)
    assert camera.api(f"/api/values?keys={key}")["values"][str(key)] == before
    press(page, "fail-clear")


# Holds back the reply to the page's next value read until the test lets it
# go, so that a second refresh overlaps the first and gets its reply first.
HOLD_NEXT_VALUE_READ = """
window.unheldFetch = window.unheldFetch || window.fetch;
window.valueReadHeld = false;
window.releaseValueRead = null;
let waiting = true;
window.fetch = async (path, options) => {
  const reply = await window.unheldFetch(path, options);
  if (waiting && String(path).startsWith("/api/values?")) {
    waiting = false;
    window.valueReadHeld = true;
    await new Promise((release) => { window.releaseValueRead = release; });
  }
  return reply;
};
"""


def check_overlapping_refreshes(page, camera, key):
    before = camera.api(f"/api/values?keys={key}")["values"][str(key)]
    page.execute_script(HOLD_NEXT_VALUE_READ)
    camera.api("/api/values", {"values": {str(key): before + 1}})
    wait_for(page, "the refresh after the first change", lambda: page.execute_script("return window.valueReadHeld;"))
    revision = page.execute_script("return page.revision;")
    camera.api("/api/values", {"values": {str(key): before + 2}})
    wait_for(page, "the event of the second change", lambda: page.execute_script("return page.revision;") != revision)
    time.sleep(0.5)  # a refresh that does not wait for the held one gets its reply meanwhile
    page.execute_script("window.releaseValueRead(); window.fetch = window.unheldFetch;")
    # The held reply (before + 1) now reaches the page; the page must end on
    # the library's value all the same.
    wait_for(page, f"key {key} = {before + 2} after the held reply",
             lambda: shown_value(page, key) == before + 2)
    assert camera.api(f"/api/values?keys={key}")["values"][str(key)] == before + 2


def check_page(page, camera, device, screenshot):
    page.get(camera.url)
    wait_for(page, "the controls", lambda: page.find_elements(By.CSS_SELECTOR, "#controls .control"))
    wait_for(page, "the live stream", lambda: "live" in page.find_element(By.ID, "live").text)
    check_tabs_and_controls(page, camera)
    value = check_slider(page, camera, 34, "KEY_BRIGHTNESS")
    check_scheme_selection(page, camera, 34, value)
    check_night_switch(page, camera)
    check_refused_value(page, camera, 34)
    check_overlapping_refreshes(page, camera, 34)
    if screenshot:
        open_tab_of(page, 34)
        press(page, "logs-refresh")
        time.sleep(0.5)
        page.save_screenshot(screenshot)
    print(f"browser test on {device}: tabs, controls, slider, scheme, night switch, refusal, "
          "overlapping refreshes: ok")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True, help="the torvane command")
    parser.add_argument("--device", required=True, help="sample device")
    parser.add_argument("--work", required=True, help="folder for the command's state and the logs")
    parser.add_argument("--screenshot", help="save a picture of the page here")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # A stop by SIGTERM still removes the browser's folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("browser test: stopped"))
    camera = Camera(args.tool, args.device, work)
    try:
        with tempfile.TemporaryDirectory(prefix="torvane-browser-", ignore_cleanup_errors=True) as folder:
            page = browser(work, folder)
            try:
                check_page(page, camera, args.device, args.screenshot)
            finally:
                page.quit()
    finally:
        camera.stop()


if __name__ == "__main__":
    main()
