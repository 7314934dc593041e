#!/usr/bin/env python3
"""The settings page for keyboard and screen-reader users and on a phone, in a
real browser (headless chromium through chromedriver) against `torvane web
--watch` on one sample device:
  - axe-core's rules of WCAG 2.1 levels A and AA find nothing on any tab of
    the style, with every panel drawn and filled (the scheme explanation, the
    findings with a change that was not used, the variants and their flash,
    the world, the ISP log, the video module's log and the error log), on a
    desktop's width and on a phone's (390 px);
  - at 390 px the page does not scroll sideways on any tab;
  - the tabs are reached by keyboard, as a tab list is (the arrow keys, Home
    and End).

  access_browser_test.py --tool PATH/torvane --device camera --work DIR --axe PATH/axe.min.js

axe-core is the npm registry's package, which scripts/deps installs into the
build (build/npm); the test reads it from there and loads it into the page
itself, so nothing is fetched while it runs. The browser is found as the
other browser tests find it (tests/support/webtest.py); its own folders live
in a short private temporary folder, removed at the end."""

import argparse
import os
import shutil
import sys
import tempfile

# The browser tests' shared part, tests/support/webtest.py; no compiled copy
# of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import webtest  # noqa: E402

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    sys.exit("access browser test: python3-selenium is missing; scripts/deps check installs it")

WHO = "access browser test"
# The rules of WCAG 2.1, levels A and AA, as axe-core tags them.
TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]
# A desktop's width and a phone's, in CSS pixels.
WIDTHS = ((1400, 1000), (390, 844))

RUN_AXE = """
const done = arguments[arguments.length - 1];
axe.run(document, {runOnly: {type: "tag", values: arguments[0]}, resultTypes: ["violations"]})
  .then((r) => done(r.violations.map((v) => ({id: v.id, help: v.help,
    nodes: v.nodes.slice(0, 5).map((n) => n.target.join(" ")), count: v.nodes.length}))))
  .catch((e) => done([{id: "axe-failed", help: String(e), nodes: [], count: 1}]));
"""

# The elements that reach past the right edge of the window, for the message.
WIDE_ELEMENTS = """
const width = document.documentElement.clientWidth;
return Array.from(document.querySelectorAll("body *"))
  .filter((e) => e.getClientRects().length && e.getBoundingClientRect().right > width + 0.5)
  .slice(-6).map((e) => e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") +
    " (" + Math.round(e.getBoundingClientRect().right) + " px)");
"""


class Camera(webtest.WebCommand):
    def __init__(self, tool, device, work):
        state = os.path.join(work, "state")
        super().__init__(WHO, [tool, "web", "--device", device, "--state", state, "--fresh",
                               "--port", "0", "--speed", "20", "--watch"],
                         os.path.join(work, "torvane-web.log"), state=state)


wait_for = webtest.wait_for


def press(page, element_id):
    page.execute_script("document.getElementById(arguments[0]).click();", element_id)


def set_width(page, width, height):
    page.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                         {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})


def filled(page, element_id):
    return page.execute_script("return document.getElementById(arguments[0]).textContent.length > 0;",
                               element_id)


def check_views(page, width, problems, also=""):
    """axe on every tab at the width given; at a phone's width, no sideways scrolling."""
    tabs = len(page.find_elements(By.CSS_SELECTOR, "#tabs button"))
    assert tabs > 0, "the page drew no tab"
    for n in range(tabs):
        press(page, f"tab-{n}")
        name = page.find_element(By.ID, f"tab-{n}").text
        view = f"{width} px, tab {name!r}{also}"
        for v in page.execute_async_script(RUN_AXE, TAGS):
            problems.append(f"{view}: {v['id']} ({v['help']}) on {v['count']} node(s): {', '.join(v['nodes'])}")
        if width < 600:
            wide = page.execute_script("return document.documentElement.scrollWidth;")
            shown = page.execute_script("return document.documentElement.clientWidth;")
            if shown != width:
                problems.append(f"{view}: the page is laid out {shown} px wide, not the phone's {width} px")
            if wide > shown:
                problems.append(f"{view}: scrolls sideways ({wide} px wide): "
                                + ", ".join(page.execute_script(WIDE_ELEMENTS)))


def check_tab_keys(page):
    """The tabs by keyboard: the arrow keys move to the next and previous tab
    (round the ends), Home and End to the first and last; the tab reached
    has the focus and is shown."""
    tabs = len(page.find_elements(By.CSS_SELECTOR, "#tabs button"))
    page.find_element(By.ID, "tab-0").click()
    steps = ((Keys.ARROW_RIGHT, 1 % tabs), (Keys.END, tabs - 1), (Keys.ARROW_RIGHT, 0),
             (Keys.ARROW_LEFT, tabs - 1), (Keys.HOME, 0))
    for key, wanted in steps:
        page.switch_to.active_element.send_keys(key)
        focused = page.switch_to.active_element.get_attribute("id")
        shown = page.execute_script(
            "const b = document.querySelector('#tabs button[aria-selected=true]'); return b ? b.id : null;")
        assert focused == shown == f"tab-{wanted}", \
            f"after {key!r}: the focus on {focused}, the tab shown {shown}, not tab-{wanted}"
        assert page.find_element(By.ID, f"tabbox-{wanted}").is_displayed(), f"tab {wanted} is not shown"


def check_page(page, camera, axe_source):
    page.get(camera.url)
    wait_for(page, "the controls", lambda: page.find_elements(By.CSS_SELECTOR, "#controls .control"))
    wait_for(page, "the live stream", lambda: "live" in page.find_element(By.ID, "live").text)
    wait_for(page, "the variant panel", lambda: filled(page, "variant-detail"))
    page.execute_script(axe_source)
    # Every panel drawn and filled.
    press(page, "logs-refresh")
    for panel in ("why-rule", "findings-summary", "variant-detail", "dn-state", "isp-log", "video-log", "err-log"):
        wait_for(page, f"the panel {panel} filled", lambda: filled(page, panel))
    check_tab_keys(page)
    problems = []
    for width, height in WIDTHS:
        set_width(page, width, height)
        check_views(page, width, problems)
    # A change that is not used: the findings panel's list of refused findings.
    path = camera.api("/api/findings")["documents"][0]   # the first channel's style, in the state folder
    style = camera.read(path)
    camera.save(path, style.replace("</style>", "</styl>"))
    wait_for(page, "the refused finding", lambda: page.find_element(By.ID, "findings-refused").is_displayed())
    for width, height in WIDTHS:
        set_width(page, width, height)
        check_views(page, width, problems, ", with a change not used")
    camera.save(path, style)
    assert not problems, f"{len(problems)} finding(s) of axe-core and the phone's width:\n" + "\n".join(problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True, help="the torvane command")
    parser.add_argument("--device", default="camera", help="sample device")
    parser.add_argument("--work", required=True, help="folder for the state folder and the logs")
    parser.add_argument("--axe", required=True, help="axe-core's axe.min.js")
    args = parser.parse_args()
    if not os.path.isfile(args.axe):
        sys.exit(f"{WHO}: axe-core is missing ({args.axe}); scripts/deps installs it")
    with open(args.axe, encoding="utf-8") as f:
        axe_source = f.read()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    private = tempfile.mkdtemp(prefix="tva")
    camera = Camera(os.path.abspath(args.tool), args.device, work)
    page = None
    try:
        page = webtest.browser(private, os.path.join(work, "chromedriver.log"), WHO)
        check_page(page, camera, axe_source)
        print(f"{WHO} on {args.device}: axe-core (WCAG 2.1 A, AA) on every tab and panel at "
              f"{' and '.join(str(w) for w, _ in WIDTHS)} px, no sideways scrolling at 390 px: ok")
    finally:
        if page is not None:
            page.quit()
        shutil.rmtree(private, ignore_errors=True)
        camera.stop()


if __name__ == "__main__":
    main()
