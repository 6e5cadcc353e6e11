#!/usr/bin/python3
"""The web build played in headless Chromium (Debian's chromium, chromium-driver
and python3-selenium): browser_test.py FOLDER [SHOTS_DIR].

1. At 390x844 (a phone, device pixel ratio 3, touch), level 1 is won through
   touch events, the page is reloaded and level 2 is the current level.
2. A request through the game's HTTP client (to the page's own origin, held
   up by the browser's network emulation) leaves the frames running.
3. Chromium finds the page installable (manifest, PNG icons, service worker).
4. With the server stopped (no network), the page starts from its service
   worker and draws the board.
Prints the figures: time from page load to the first board, frame time
during a pour; saves screenshots at 390x844 and 1280x720 into SHOTS_DIR.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


DRIVER = None


def fail(msg):
    print(f"browser test: FAILED: {msg}", flush=True)
    if DRIVER is not None:  # what the page said
        for entry in DRIVER.get_log("browser")[-30:]:
            print(f"  console: {entry.get('message', '')[:300]}", flush=True)
    sys.exit(1)


def start_server(folder):
    proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "serve-web.py"), folder, "0"],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    m = re.search(r"(http://127\.0\.0\.1:\d+)/", line)
    if not m:
        proc.kill()
        fail(f"the server did not start: {line!r}")
    return proc, m.group(1)


def probe(driver):
    text = driver.execute_script(
        "return (window.Module && Module._watersort_probe) ? Module.UTF8ToString(Module._watersort_probe()) : '{}';")
    return json.loads(text or "{}")


def wait_for(driver, what, check, seconds=20):
    end = time.time() + seconds
    last = {}
    while time.time() < end:
        try:
            last = probe(driver)
            if check(last):
                return last
        except Exception as e:  # the page may be between loads
            last = {"error": str(e)}
        time.sleep(0.1)
    fail(f"{what} (last probe: {json.dumps(last)[:400]})")


def tap(driver, x, y):
    """One finger down and up at window point x, y (CSS pixels)."""
    point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
    time.sleep(0.05)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def css(driver, state, px):
    """Window pixels of the game to CSS pixels of the page."""
    ratio = driver.execute_script("return window.innerWidth;") / state["window"][0]
    return px[0] * ratio, px[1] * ratio


def phone(driver, width=390, height=844, scale=3, mobile=True):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5})


def board_ready(s):
    return s.get("level", 0) >= 1 and len(s.get("tubes", [])) >= 2


def check_fetch_keeps_frames(driver, base):
    """A GET of a file the server serves (sw.js: not one the service worker
    answers), with 700 ms of added latency: the
    frames go on while it is on its way and its answer comes after Start."""
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                           {"offline": False, "latency": 700, "downloadThroughput": -1, "uploadThroughput": -1})
    try:
        driver.execute_script("Module.ccall('watersort_fetch_check', null, ['string'], [arguments[0]]);",
                              base + "/sw.js")
        result = {}
        end = time.time() + 15
        while time.time() < end:
            result = json.loads(driver.execute_script(
                "return Module.UTF8ToString(Module._watersort_fetch_check_result());"))
            if not result["running"]:
                break
            time.sleep(0.05)
    finally:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions",
                               {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    if result.get("running", True):
        fail(f"the request never answered: {result}")
    if result["status"] != 200 or result["bytes"] == 0:
        fail(f"the request's answer is not the file: {result}")
    if result["answeredInCall"] or result["framesDuring"] < 3:
        fail(f"the frames stood still during the request: {result}")
    print(f"browser test: a request of 700 ms latency answered after {result['framesDuring']} frames "
          f"drawn meanwhile", flush=True)


def check_installable(driver):
    """Chromium's own installability check (the manifest's fields, a PNG icon
    of at least 144 pixels, a service worker controlling the page)."""
    manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
    errors = [e.get("message", "") for e in manifest.get("errors", []) if e.get("critical")]
    if errors:
        fail(f"the manifest has errors: {errors}")
    got = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors", [])
    if got:
        fail(f"Chromium finds the page not installable: {got}")
    print("browser test: installable (Chromium finds no installability error)", flush=True)


def main():
    folder = os.path.abspath(sys.argv[1])
    shots = sys.argv[2] if len(sys.argv) > 2 else folder
    os.makedirs(shots, exist_ok=True)
    server, base = start_server(folder)
    profile = tempfile.mkdtemp(prefix="watersort-chromium-")
    opts = webdriver.ChromeOptions()
    opts.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--enable-unsafe-swiftshader", "--window-size=390,844",
              f"--user-data-dir={profile}", "--autoplay-policy=no-user-gesture-required"):
        opts.add_argument(a)
    opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
    global DRIVER
    DRIVER = driver
    try:
        phone(driver)
        url = base + "/watersort.html"
        driver.get(url)
        s = wait_for(driver, "the first board of a fresh start", board_ready, 30)
        first = driver.execute_script("return Module.firstBoardAt;")
        frame = driver.execute_script("return Module.firstFrameAt || 0;")
        print(f"figure: page load to first drawn frame (the splash) {frame:.0f} ms, "
              f"to first drawn board {first:.0f} ms", flush=True)
        if s["level"] != 1:
            fail(f"a fresh start shows level {s['level']}, not 1")
        time.sleep(1.5)  # the level's start animation
        s = probe(driver)
        driver.save_screenshot(os.path.join(shots, "web_390x844_level1.png"))
        # Level 1 is one pour: the second tube into the first (else the other way).
        driver.execute_script("Module._watersort_frame_stats_reset();")
        for order in ((1, 0), (0, 1)):
            for i in order:
                tap(driver, *css(driver, s, s["tubes"][i]))
                time.sleep(0.3)
            try:
                s = wait_for(driver, "the win of level 1", lambda p: p.get("win"), 6)
                break
            except SystemExit:
                if order == (0, 1):
                    raise
        stats = json.loads(driver.execute_script("return Module.UTF8ToString(Module._watersort_frame_stats());"))
        print(f"figure: frame time during the pour: mean {stats['mean']:.2f} ms, "
              f"max {stats['max']:.2f} ms over {stats['frames']} frames", flush=True)
        time.sleep(1.0)
        driver.save_screenshot(os.path.join(shots, "web_390x844_win.png"))
        # The win is stored; it reaches IndexedDB within a second.
        time.sleep(1.5)
        driver.refresh()
        s = wait_for(driver, "level 2 after the reload", lambda p: board_ready(p), 30)
        if s["level"] != 2:
            fail(f"after a reload level {s['level']} is current, not 2")
        print("browser test: level 1 won by touch, level 2 current after the reload", flush=True)

        check_fetch_keeps_frames(driver, base)
        check_installable(driver)

        phone(driver, 1280, 720, 1, False)
        time.sleep(1.5)
        driver.save_screenshot(os.path.join(shots, "web_1280x720.png"))
        phone(driver)

        # Offline: the service worker has the game; the server goes away.
        driver.execute_async_script(
            "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(true));")
        server.terminate()
        server.wait()
        server = None
        driver.refresh()
        s = wait_for(driver, "the board with no network (service worker)", board_ready, 30)
        time.sleep(1.0)
        driver.save_screenshot(os.path.join(shots, "web_390x844_offline.png"))
        print(f"browser test: started offline at level {s['level']}", flush=True)
    finally:
        driver.quit()
        if server:
            server.terminate()
    print("browser test: passed", flush=True)


if __name__ == "__main__":
    main()
