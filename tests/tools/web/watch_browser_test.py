#!/usr/bin/env python3
"""torvane web --watch in a real browser (headless chromium through
chromedriver) on the camera sample device, as a style author uses it:
  - an edit of the state folder's style document (replaced the way an editor
    saves: written aside, then renamed over it) redraws the open page without
    a reload, on the tab it showed, and its new finding appears in the
    findings panel, whose link shows the control it is about;
  - a broken edit keeps the camera running and the page shows the finding
    with its file and line; putting the file right clears it;
  - choosing a value in the variant panel restarts the camera as that
    variant: the state folder's module configuration holds it, the sample
    device is not written, and the page shows that variant's tabs and
    controls, and the panel names the flash in use (the variant's own, new at
    its first start) and the one kept aside;
  - a save with bytes that are not UTF-8 never leaves the page blank after a
    reload: used, the page says such bytes are shown as U+FFFD (until the file
    is put right); refused, the finding names the file;
  - every usable change gave exactly one restart.

  watch_browser_test.py --tool PATH/torvane --work DIR --source DIR [--screenshot FILE]

The browser is found on PATH (chromium, chromedriver) or named by
TORVANE_CHROMIUM and TORVANE_CHROMEDRIVER. The state folder and the logs
stay below --work; the browser's home, temporary folder and profile live in a
short private temporary folder of their own (removed afterwards), since a
long path breaks the browser's socket path."""

import argparse
import os
import re
import shutil
import sys
import tempfile
import time

# The browser tests' shared part, tests/support/webtest.py; no compiled copy
# of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import webtest  # noqa: E402

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
except ImportError:
    sys.exit("watch browser test: python3-selenium is missing; scripts/deps check installs it")

STYLE = "hd1/moduleConfig/sensorConfig/style/Style.xml"
MODULE = "hd1/moduleConfig/moduleConfig.xml"


class Camera(webtest.WebCommand):
    """torvane web --watch on a sample device, on a free loopback port."""

    def __init__(self, tool, device, work):
        # Named as a relative folder, the page shows the files' paths so.
        super().__init__("watch browser test",
                         [os.path.abspath(tool), "web", "--device", device, "--state", "state", "--fresh",
                          "--port", "0", "--speed", "20", "--watch"],
                         os.path.join(work, "torvane-web.log"), cwd=work, state=os.path.join(work, "state"))


def browser(private):
    return webtest.browser(private, os.path.join(private, "chromedriver.log"), "watch browser test")


wait_for = webtest.wait_for


def tab_named(page, name):
    """The tab button labelled name, or None."""
    found = page.execute_script(
        "const b = Array.from(document.querySelectorAll('#tabs button'))"
        ".find((b) => b.textContent === arguments[0]); return b ? b.id : null;", name)
    return page.find_element(By.ID, found) if found else None


def active_tab(page):
    return page.execute_script("const b = document.querySelector('#tabs button.active');"
                               "return b ? b.dataset.key : null;")


def texts(page, selector):
    return page.execute_script(
        "return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.textContent);", selector)


def replaced(text, old, new):
    assert old in text, f"the style has no {old!r}"
    return text.replace(old, new, 1)


def check_edit_redraws(page, camera):
    """A usable edit: the page redraws on its tab, not reloaded, with the edit's finding linked."""
    tab_named(page, "White balance").click()
    page.execute_script("window.notReloaded = true;")
    style = camera.read(STYLE)
    edited = replaced(replaced(replaced(style, 'name="White balance"', 'name="White balance (edited)"'),
                               'name="red_gain"', 'name="red_gain_edited"'),
                      '<item index="5" name="locked"/>', '<item name="locked"/>')
    saved = time.time()
    camera.save(STYLE, edited)
    wait_for(page, "the edited tab", lambda: tab_named(page, "White balance (edited)") is not None)
    # Shown, not checked: a figure for the reader, not a timed test.
    print(f"the page showed the edit {time.time() - saved:.2f} s after the save")
    assert page.execute_script("return window.notReloaded === true;"), "the page was reloaded"
    assert active_tab(page) == "white_balance", f"the page shows tab {active_tab(page)}, not white_balance"
    wait_for(page, "the edited label", lambda: texts(page, "#row-770 label") == ["red_gain_edited"])
    wait_for(page, "the edit's finding", lambda: any("combo item of id 768" in t
                                                      for t in texts(page, "#findings-list li")))
    item = [e for e in page.find_elements(By.CSS_SELECTOR, "#findings-list li") if "id 768" in e.text][0]
    assert item.text.startswith("state/hd1/moduleConfig/sensorConfig/style/Style.xml:") and \
        ": warning: " in item.text, item.text
    tab_named(page, "Image").click()
    item.find_element(By.CSS_SELECTOR, "button.goto").click()
    assert active_tab(page) == "white_balance", "the finding's link did not show its tab"
    assert "flash" in page.find_element(By.ID, "row-768").get_attribute("class"), "the control is not marked"
    return edited


def check_broken_edit(page, camera, good):
    """A broken edit: the camera runs on, the page names file and line; put right, it clears."""
    camera.save(STYLE, good.replace("</style>", "</styl>"))
    wait_for(page, "the refused finding", lambda: page.find_element(By.ID, "findings-refused").is_displayed())
    refused = " ".join(texts(page, "#refused-list li"))
    assert re.match(r"state/hd1/moduleConfig/sensorConfig/style/Style\.xml:\d+: error: malformed XML",
                    refused), refused
    assert tab_named(page, "White balance (edited)") is not None, "the page lost the style in force"
    assert camera.api("/api/values?keys=34")["values"]["34"] == 50, "the camera stopped answering"
    camera.save(STYLE, good)
    wait_for(page, "the refused finding gone", lambda: not page.find_element(By.ID, "findings-refused").is_displayed())


def check_variant(page, camera, sample_module, sample_text):
    """A variant chosen on the page: its module configuration, its tabs and controls."""
    assert tab_named(page, "Focus/zoom") is not None and page.find_elements(By.ID, "row-160")
    page.execute_script("window.notReloaded = true;")
    Select(page.find_element(By.ID, "variant-lens")).select_by_value("fixed")
    wait_for(page, "the fixed-lens variant's tabs", lambda: tab_named(page, "Focus/zoom") is None)
    assert tab_named(page, "Capture offset") is None, "the fixed-lens variant still shows the capture offset"
    assert "(lens=fixed)" in camera.read(MODULE), "the state folder's module configuration lacks the variant"
    # The panel is drawn again after the tabs: chosen from once it shows the variant.
    wait_for(page, "the variant panel of the fixed lens",
             lambda: "(lens=fixed)" in page.find_element(By.ID, "variant-detail").text)
    # Its own flash, new, and the first variant's kept aside.
    flash = page.find_element(By.ID, "variant-flash").text
    assert "/mnt/mtd/code/config_file, that of (max_scheme=4)(isInfrared=1)(lens=fixed)(sensor_num=1) " \
           "(new at its first start" in flash, flash
    assert "kept aside in state/mnt/mtd/torvane-variants: (max_scheme=4)(isInfrared=1)(lens=motor)" in flash, flash
    Select(page.find_element(By.ID, "variant-isInfrared")).select_by_value("0")
    wait_for(page, "the variant without infrared lamps", lambda: not page.find_elements(By.ID, "row-160"))
    assert page.find_elements(By.ID, "row-170"), "the white light's controls are missing"
    assert page.execute_script("return window.notReloaded === true;"), "the page was reloaded"
    wait_for(page, "the variant panel without infrared lamps",
             lambda: "(isInfrared=0)" in page.find_element(By.ID, "variant-detail").text)
    with open(sample_module, encoding="utf-8") as f:
        assert f.read() == sample_text, "the sample device was written"


def check_not_utf8(page, camera):
    """A save whose label is followed by Latin-1 bytes: after a reload the
    page is drawn, never blank; used, the page says that such bytes are shown
    as U+FFFD; refused, the finding names the file. Returns the restarts it
    made (the edit's and putting the file back)."""
    before = camera.api("/api/findings")
    good = camera.read(STYLE)
    bad = good.encode("utf-8").replace(b'name="brightness"', b'name="Helligkeit\xe4 der Szene"')
    assert bad != good.encode("utf-8"), "the style has no brightness label"
    camera.save(STYLE, bad)
    wait_for(page, "the check of the edit", lambda: camera.api("/api/findings")["checks"] > before["checks"])
    page.refresh()
    wait_for(page, "the tabs after a reload", lambda: tab_named(page, "Image") is not None)
    after = camera.api("/api/findings")
    if after["restarts"] > before["restarts"]:
        wait_for(page, "the notice of bytes that are not UTF-8",
                 lambda: "U+FFFD" in page.find_element(By.ID, "notice").text)
        assert any(t.startswith("Helligkeit\ufffd") for t in texts(page, "#row-34 label")), texts(page, "#row-34 label")
    else:
        wait_for(page, "the refused finding", lambda: page.find_element(By.ID, "findings-refused").is_displayed())
        assert any(STYLE in t for t in texts(page, "#refused-list li")), texts(page, "#refused-list li")
    camera.save(STYLE, good)
    wait_for(page, "the check of the style put back",
             lambda: camera.api("/api/findings")["checks"] > after["checks"])
    if after["restarts"] > before["restarts"]:
        wait_for(page, "the notice gone with the bytes", lambda: not page.find_element(By.ID, "notice").is_displayed())
    return camera.api("/api/findings")["restarts"] - before["restarts"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True, help="the torvane command")
    parser.add_argument("--device", default="camera", help="sample device (camera: the checks name its tabs)")
    parser.add_argument("--work", required=True, help="folder for the state folder and the logs")
    parser.add_argument("--source", required=True, help="the source tree (its sample device stays unwritten)")
    parser.add_argument("--screenshot", help="save a picture of the page with its findings here")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sample_module = os.path.join(args.source, "device", args.device, MODULE)
    with open(sample_module, encoding="utf-8") as f:
        sample_text = f.read()

    private = tempfile.mkdtemp(prefix="tvw")
    camera = Camera(args.tool, args.device, work)
    page = None
    usable = 3
    try:
        page = browser(private)
        page.get(camera.url)
        wait_for(page, "the controls", lambda: page.find_elements(By.CSS_SELECTOR, "#controls .control"))
        wait_for(page, "the live stream", lambda: "live" in page.find_element(By.ID, "live").text)
        wait_for(page, "the findings panel", lambda: "watching" in page.find_element(By.ID, "findings-summary").text)
        good = check_edit_redraws(page, camera)
        if args.screenshot:
            page.save_screenshot(args.screenshot)
        check_broken_edit(page, camera, good)
        check_variant(page, camera, sample_module, sample_text)
        findings = camera.api("/api/findings")
        assert findings["restarts"] == 3, f"{findings['restarts']} restarts for 3 usable changes"
        usable = 3 + check_not_utf8(page, camera)
        print(f"watch browser test on {args.device}: redraw on the tab shown, findings link, broken edit, "
              f"variants and their flash, {findings['restarts']} restarts, bytes that are not UTF-8: ok")
    finally:
        if page is not None:
            page.quit()
        shutil.rmtree(private, ignore_errors=True)
        log = camera.stop()
    restarts = len(re.findall(r"\[web\] restart \d+ ", log))
    assert restarts == usable, f"the log shows {restarts} restarts for {usable} usable changes:\n{log}"


if __name__ == "__main__":
    main()
