#!/usr/bin/env python3
"""How long after an editor's save `torvane web --watch` serves the new style:
five saves of the camera sample device's style (written aside, renamed over
it), each timed from the rename to the moment GET /api/style answers the
edited text (the page redraws about a tenth of a second later, when its event
stream has told it of the restart and it has read the style). Prints each
save's figure and the median, for each --speed given.

  bench/web_watch_redraw.py --tool build/tools/torvane [--speed 1 --speed 20] [--work DIR]

The state folders and the command's logs go to --work (default
build/web-watch-redraw), emptied first.

A measurement, not a test: it checks nothing but that each save arrives."""

import argparse
import os
import shutil
import statistics
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import webtest  # noqa: E402

STYLE = "hd1/moduleConfig/sensorConfig/style/Style.xml"
SAVES = 5


def measure(tool, speed, work):
    state = os.path.join(work, f"state-{speed}")
    camera = webtest.WebCommand("web_watch_redraw", [tool, "web", "--device", "camera", "--state", state,
                                                     "--fresh", "--port", "0", "--speed", str(speed),
                                                     "--watch"],
                                os.path.join(work, f"torvane-web-{speed}.log"), state=state)
    try:
        style = camera.read(STYLE)
        figures = []
        for n in range(SAVES):
            label = f'name="Image {n}"'
            camera.save(STYLE, style.replace('name="Image"', label, 1))
            saved = time.monotonic()
            while label not in camera.api("/api/style")["style"]:
                if time.monotonic() - saved > 30:
                    sys.exit(f"save {n + 1}: the new style was not served within 30 s")
                time.sleep(0.005)
            figures.append(time.monotonic() - saved)
            time.sleep(0.5)   # the next save is a change of its own
    finally:
        camera.stop()
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True, help="the torvane command")
    parser.add_argument("--speed", type=float, action="append", help="torvane web's --speed (default 1 and 20)")
    parser.add_argument("--work", default="build/web-watch-redraw", help="folder for the state folders and logs")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for speed in args.speed or [1, 20]:
        figures = measure(os.path.abspath(args.tool), speed, work)
        shown = " ".join(f"{f:.2f}" for f in figures)
        print(f"--speed {speed:g}: {shown} s (median {statistics.median(figures):.2f} s)")


if __name__ == "__main__":
    main()
