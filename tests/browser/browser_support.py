"""Shared parts of the browser tests: a `zorvalen serve` on a free port of
127.0.0.1 in a folder of its own, and headless Chromium driven through
chromedriver with a profile of its own."""
import atexit
import base64
import ctypes
import json
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77  # CTest's skip code: no browser on this machine

# A script told to stop ends as a failing one does: its finally blocks and
# atexit close the browser and the server, which would otherwise be left
# running.
signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))


def need_browser():
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        print("chromium or chromedriver missing: skipped")
        sys.exit(SKIP)
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("python3-selenium missing: skipped")
        sys.exit(SKIP)


# The bound of every wait: generous, since the sanitized build on a machine
# of two cores is many times slower; a wait that succeeds ends at once.
DEADLINE = 60.0


def eventually(check, seconds=DEADLINE):
    """Polls `check` until it gives something true, for a bounded time."""
    end = time.monotonic() + seconds
    while True:
        value = check()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def first_line(fd, seconds):
    """The first line written to the pipe `fd`, or what came of it before the
    writer ended it or `seconds` passed."""
    end = time.monotonic() + seconds
    line = b""
    while not line.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        byte = os.read(fd, 1)  # nothing past the line is taken from the pipe
        if not byte:
            break
        line += byte
    return line.decode(errors="replace")


PR_SET_PDEATHSIG = 1


def dies_with_parent(parent):
    """In the child before exec: killed when the test script ends, however
    it ends (an exception, killed at CTest's timeout), so no server is left
    running; a script that ended before the request is seen by getppid."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0 or os.getppid() != parent:
        os._exit(127)


class Server:
    def __init__(self, program, source, extra=()):
        self.folder = tempfile.mkdtemp(prefix="zorvalen-browser-")
        for name in ("analisis.len", "analisis.hlp", "analisis.tut"):
            shutil.copy(os.path.join(source, "data", name), self.folder)
        self.log = open(os.path.join(self.folder, "serve.log"), "wb")
        parent = os.getpid()
        self.process = subprocess.Popen(
            [program, "serve", "--port", "0", "--lexicon", "analisis.len",
             "--folder", os.path.join(self.folder, "sessions"), *extra],
            cwd=self.folder, stdout=subprocess.PIPE, stderr=self.log,
            preexec_fn=lambda: dies_with_parent(parent))
        # Ended at the script's end too, when a failure skips close().
        atexit.register(self.close)
        line = first_line(self.process.stdout.fileno(), DEADLINE)
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not found:
            self.close()
            raise RuntimeError("the server did not start: " + line)
        self.url = found.group(0)

    def close(self):
        if self.process.returncode is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def browser(width=1280, height=900, scripts=True):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    profile = tempfile.mkdtemp(prefix="zorvalen-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--disable-gpu", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height), "--no-first-run",
                 "--no-default-browser-check", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 "--disable-extensions", "--metrics-recording-only", "--lang=ca"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if not scripts:
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
    parent = os.getpid()
    service = Service(shutil.which("chromedriver"),
                      popen_kw={"preexec_fn": lambda: dies_with_parent(parent)})
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(30)
    driver.zv_profile = profile
    return driver


def close_browser(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.zv_profile, ignore_errors=True)


def screenshot(driver, name):
    """Writes a picture of the page into ZV_SCREENSHOTS, when it is set."""
    folder = os.environ.get("ZV_SCREENSHOTS")
    if folder:
        driver.save_screenshot(os.path.join(folder, name))


class DevTools:
    """A second client of the page's DevTools socket (beside chromedriver's),
    for the events that the driver hides: a dialog that opens (chromedriver
    accepts a beforeunload one by itself), a page that has loaded. A
    WebSocket client of the smallest kind: text frames, masked as a client's
    must be."""

    def __init__(self, driver):
        address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
        with urllib.request.urlopen("http://%s/json" % address, timeout=10) as answer:
            targets = json.loads(answer.read())
        url = next(t["webSocketDebuggerUrl"] for t in targets
                   if t["type"] == "page" and t["url"] == driver.current_url)
        place, path = url.split("://", 1)[1].split("/", 1)
        host, port = place.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=DEADLINE)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, place, key)).encode())
        head = b""
        while not head.endswith(b"\r\n\r\n"):
            head += self._exactly(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the socket: %r" % head)
        self.last_id = 0

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise EOFError("DevTools closed the socket")
            data += part
        return data

    def send(self, method, params=None):
        self.last_id += 1
        payload = json.dumps({"id": self.last_id, "method": method,
                              "params": params or {}}).encode()
        n = len(payload)
        length = bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n)
        mask = os.urandom(4)
        self.sock.sendall(b"\x81" + length + mask +
                          bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        return self.last_id

    def message(self):
        text = b""
        while True:
            first, second = self._exactly(2)
            n = second & 127
            if n == 126:
                n = struct.unpack(">H", self._exactly(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._exactly(8))[0]
            text += self._exactly(n)
            if first & 0x80:
                return json.loads(text)

    def events_until(self, method, seconds=DEADLINE):
        """The events that come until one named `method` (included), or
        until `seconds` pass."""
        seen = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.sock.settimeout(max(0.1, end - time.monotonic()))
            try:
                m = self.message()
            except socket.timeout:
                break
            if "method" in m:
                seen.append(m)
                if m["method"] == method:
                    break
        return seen

    def close(self):
        self.sock.close()
