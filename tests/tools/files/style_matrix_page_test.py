#!/usr/bin/env python3
"""The page of torvane style-matrix --html in a real browser (headless chromium
through chromedriver), on one device:
  - the page shows the matrix: one header row per field with each variant's
    value, a column per variant, the device's own marked;
  - every rule's and every row's cells are those of the command's JSON, and the
    changed cells are marked (a class and a colour of their own), their
    attributes named;
  - it opens folded: one column per style (its header naming the variants it
    stands for) and no row that is present and unchanged in every variant;
    "Show the full table" shows every column and row, the two check boxes
    each half of the folding;
  - the page needs nothing else: it is opened from a file.

  style_matrix_page_test.py --tool PATH/torvane --device FOLDER --work DIR [--screenshot FILE]

(the picture is of the page as it opens, folded)

The browser is found on PATH (chromium, chromedriver) or named by
TORVANE_CHROMIUM and TORVANE_CHROMEDRIVER. The command's files stay below
--work; the browser's runtime folders (HOME, TMPDIR, profile) are kept in a
private temporary folder with a short path (its socket path must stay short),
removed at the end."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The browser tests' shared part, tests/support/webtest.py; no compiled copy
# of it is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import webtest  # noqa: E402

try:
    from selenium.webdriver.common.by import By
except ImportError:
    sys.exit("style matrix page test: python3-selenium is missing; scripts/deps check installs it")


def fail(text):
    sys.exit("style matrix page test: " + text)


def run_matrix(tool, device, work):
    page = os.path.join(work, "matrix.html")
    result = subprocess.run([tool, "style-matrix", "--device", device, "--html", page, "--json"],
                            capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        fail(f"torvane style-matrix ended with {result.returncode}:\n{result.stderr}")
    return page, json.loads(result.stdout)


# What the browser shows of the table, read in one call: each row's label and
# its cells' state, class, text and computed background colour.
READ_TABLE = """
const rows = Array.from(document.querySelectorAll('#matrix tr'));
return rows.map(tr => ({
  kind: tr.parentElement.tagName === 'THEAD' ? 'head' : tr.classList[0],
  cells: Array.from(tr.children).map(c => ({
    state: c.getAttribute('data-state'), cls: c.className, text: c.innerText,
    colour: getComputedStyle(c).backgroundColor, shown: c.getClientRects().length > 0}))
}));
"""


def check_page(page, data):
    table = page.find_element(By.ID, "matrix")
    if not table.is_displayed():
        fail("the table is not shown")
    shown = page.execute_script(READ_TABLE)
    variants = data["variants"]
    header = [r for r in shown if r["kind"] == "head"]
    if len(header) != len(data["fields"]) + 1:
        fail(f"{len(header)} header rows, expected one per field and the variants'")
    for row, field in zip(header, data["fields"]):
        texts = [c["text"] for c in row["cells"]]
        expected = [field["name"]] + [v["values"][field["name"]] or "absent" for v in variants]
        if texts != expected:
            fail(f"field row {texts}, expected {expected}")
    names = [c["text"] for c in header[-1]["cells"][1:]]
    expected = [v["name"] + (" (own)" if v["own"] else "") for v in variants]
    if names != expected:
        fail(f"variant row {names}, expected {expected}")

    rules = [r for r in shown if r["kind"] == "rule"]
    if len(rules) != len(data["rules"]):
        fail(f"{len(rules)} rule rows, expected {len(data['rules'])}")
    for row, rule in zip(rules, data["rules"]):
        states = [c["state"] for c in row["cells"][1:]]
        expected = ["fired" if f else "not-fired" if f is False else "unknown" for f in rule["fired"]]
        if states != expected:
            fail(f"rule {rule['name']}: {states}, expected {expected}")

    rows = [r for r in shown if r["kind"] in ("tab", "control")]
    if len(rows) != len(data["rows"]):
        fail(f"{len(rows)} tab and control rows, expected {len(data['rows'])}")
    colours = {}
    changed = 0
    for row, entry in zip(rows, data["rows"]):
        label = row["cells"][0]["text"]
        wanted = ("tab " + entry["tab"]) if entry["kind"] == "tab" else (entry["id"] + " " + entry["name"])
        if not label.endswith(wanted):
            fail(f"row {label!r}, expected {wanted!r}")
        cells = row["cells"][1:]
        if len(cells) != len(entry["cells"]):
            fail(f"row {label}: {len(cells)} cells, expected {len(entry['cells'])}")
        for cell, expected in zip(cells, entry["cells"]):
            if cell["state"] != expected["state"] or not cell["shown"]:
                fail(f"row {label}: a cell {cell['state']}, expected {expected['state']}")
            colours.setdefault(cell["state"], cell["colour"])
            if cell["state"] == "changed":
                changed += 1
                if "changed" not in cell["cls"].split() or cell["text"] != expected["text"]:
                    fail(f"row {label}: changed cell {cell['text']!r} not marked with {expected['text']!r}")
    if changed == 0:
        fail("no changed cell to check")
    if len(set(colours.values())) != len(colours):
        fail(f"cell states share a colour: {colours}")
    return changed


# The columns and rows the browser shows now, as the names in the variant row
# and the labels of the tab and control rows.
READ_VIEW = """
const shown = e => e.getClientRects().length > 0;
const head = Array.from(document.querySelectorAll('#matrix thead tr')).pop();
return {
  columns: Array.from(head.children).slice(1).filter(shown).map(c => c.innerText),
  rows: Array.from(document.querySelectorAll('#matrix tr.tab, #matrix tr.control')).filter(shown)
        .map(r => r.children[0].innerText),
  cells: Array.from(document.querySelectorAll('#matrix tr.tab, #matrix tr.control')).filter(shown)
        .map(r => Array.from(r.children).slice(1).filter(shown).map(c => c.getAttribute('data-state')))
};
"""


def label_of(entry):
    return ("tab " + entry["tab"]) if entry["kind"] == "tab" else (entry["id"] + " " + entry["name"])


def check_folded(page, data):
    """The page as it opens: folded columns, rows alike everywhere hidden."""
    view = page.execute_script(READ_VIEW)
    variants = data["variants"]
    firsts = [i for i, v in enumerate(variants) if v["sameStyleAs"] == v["name"]]
    expected = []
    for i in firsts:
        others = [v["name"] for v in variants if v["sameStyleAs"] == variants[i]["name"] and v is not variants[i]]
        expected.append(variants[i]["name"] + (" (own)" if variants[i]["own"] else "")
                        + (" = " + " ".join(others) if others else ""))
    if view["columns"] != expected:
        fail(f"folded columns {view['columns']}, expected {expected}")
    differing = [r for r in data["rows"] if any(c["state"] != "present" for c in r["cells"])]
    labels = [label_of(r) for r in differing]
    if len(view["rows"]) != len(labels) or not all(v.endswith(w) for v, w in zip(view["rows"], labels)):
        fail(f"folded rows {view['rows']}, expected {labels}")
    for cells, entry in zip(view["cells"], differing):
        wanted = [entry["cells"][i]["state"] for i in firsts]
        if cells != wanted:
            fail(f"folded row {label_of(entry)}: {cells}, expected {wanted}")
    return len(firsts), len(differing)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--device", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshot", help="save a picture of the page here")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    path, data = run_matrix(args.tool, args.device, args.work)

    runtime = tempfile.mkdtemp(prefix="tsm-")
    page = None
    try:
        page = webtest.browser(runtime, os.path.join(args.work, "chromedriver.log"),
                               "style matrix page test")
        page.get("file://" + os.path.abspath(path))
        columns, rows = check_folded(page, data)
        if args.screenshot:
            page.save_screenshot(args.screenshot)
        # Each check box undoes its half of the folding.
        page.find_element(By.ID, "hide-same").click()
        if len(page.execute_script(READ_VIEW)["rows"]) != len(data["rows"]):
            fail("unchecking 'hide rows' does not show every row")
        page.find_element(By.ID, "hide-same").click()
        page.find_element(By.ID, "fold").click()
        if len(page.execute_script(READ_VIEW)["columns"]) != len(data["variants"]):
            fail("unchecking 'fold' does not show every column")
        page.find_element(By.ID, "fold").click()
        page.find_element(By.ID, "full").click()
        changed = check_page(page, data)
        print(f"style matrix page test: {len(data['variants'])} variants, {len(data['rows'])} rows, "
              f"{changed} changed cells shown as the command reports them; folded: {columns} columns, {rows} rows")
    finally:
        if page:
            page.quit()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    main()
