"""What the browser tests of the torvane command's pages share: torvane web
started on a free loopback port, asked through its JSON API and stopped; and
chromium under chromedriver, found on PATH (chromium, chromedriver) or named
by TORVANE_CHROMIUM and TORVANE_CHROMEDRIVER, with its HOME, TMPDIR and
profile in a folder the test gives. That folder must be a private one of the
system's temporary folder: chromium keeps a Unix socket there, whose path may
not exceed 107 bytes, so it cannot follow a deep work folder."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

try:
    from selenium import webdriver
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    sys.exit("browser test: python3-selenium is missing; scripts/deps check installs it")

# The longest path of a Unix socket (sun_path less its closing NUL), and the
# name below its TMPDIR of the single-instance socket chromium opens.
SOCKET_PATH_MAX = 107
SOCKET_NAME = "org.chromium.Chromium.XXXXXX/SingletonSocket"


def find_program(env, name, who):
    path = os.environ.get(env) or shutil.which(name)
    if not path or not os.access(path, os.X_OK):
        sys.exit(f"{who}: {name} not found; install it (scripts/deps check) or name it in {env}")
    return path


def wait_for(page, what, condition, seconds=20):
    """Waits up to seconds for condition(); an element read while the page
    redraws may be gone, and is looked at again. A time-out names what was
    awaited."""
    try:
        return WebDriverWait(page, seconds, poll_frequency=0.05,
                             ignored_exceptions=[StaleElementReferenceException]).until(lambda _: condition())
    except Exception:
        raise AssertionError(f"the page did not show {what} within {seconds} s")


class WebCommand:
    """torvane web started with argv, its output in log_path, until it
    prints the address to open; state, when given, is its state folder."""

    def __init__(self, who, argv, log_path, cwd=None, state=None):
        self.who = who
        self.state = state
        self.log = open(log_path, "w+")
        self.process = subprocess.Popen(argv, stdout=self.log, stderr=subprocess.STDOUT, cwd=cwd)
        deadline = time.time() + 60
        while time.time() < deadline:
            self.log.seek(0)
            found = re.search(r"open (http://127\.0\.0\.1:\d+/)", self.log.read())
            if found:
                self.url = found.group(1)
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.log.seek(0)
        sys.exit(f"{who}: torvane web did not start:\n" + self.log.read())

    def api(self, path, body=None):
        """The route's JSON answer (a refusal's too); a body makes it a POST."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path.lstrip("/"), data=data)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return json.load(reply)
        except urllib.error.HTTPError as error:
            return json.load(error)

    def read(self, name):
        """A file of the state folder."""
        with open(os.path.join(self.state, name), encoding="utf-8") as f:
            return f.read()

    def save(self, name, text):
        """Writes a file of the state folder as an editor saves it: the new
        text (or bytes) written aside, then renamed over the file."""
        path = os.path.join(self.state, name)
        aside = path + ".saving"
        with (open(aside, "wb") if isinstance(text, bytes) else open(aside, "w", encoding="utf-8")) as f:
            f.write(text)
        os.replace(aside, path)

    def stop(self):
        """Stops it as Ctrl-C does; its whole output, once it stopped cleanly."""
        self.process.send_signal(signal.SIGINT)
        status = self.process.wait(timeout=60)
        self.log.seek(0)
        text = self.log.read()
        if status != 0 or "every controller stopped" not in text:
            sys.exit(f"{self.who}: torvane web did not stop cleanly (status {status}):\n{text}")
        return text


def browser(folder, driver_log, who):
    """Chromium under chromedriver, its HOME, TMPDIR and profile in folder."""
    chromium = find_program("TORVANE_CHROMIUM", "chromium", who)
    driver = find_program("TORVANE_CHROMEDRIVER", "chromedriver", who)
    if len(os.path.join(folder, "tmp", SOCKET_NAME)) > SOCKET_PATH_MAX:
        sys.exit(f"{who}: the temporary folder {folder} has too long a path for chromium's socket "
                 f"(at most {SOCKET_PATH_MAX} bytes); name a shorter one in TMPDIR")
    home, tmp = os.path.join(folder, "home"), os.path.join(folder, "tmp")
    os.makedirs(home)
    os.makedirs(tmp)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1400,1100",
                 "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's own sandbox refuses to run as root
    env = dict(os.environ, HOME=home, TMPDIR=tmp, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    service = Service(driver, env=env, log_path=driver_log)
    return webdriver.Chrome(service=service, options=options)
