#!/usr/bin/python3
"""End-to-end test of `sensorctl serve` in a real browser (Debian's Chromium, headless).

Starts the server on a free loopback port for a sample camera, drives the page with Selenium and
checks what reached the channel through the JSON API and, after a flush, through `sensorctl
decode` of the parameter file. With --screenshots DIR it also saves the page of each camera there.

Exit status: 0 passed, 1 failed, 77 skipped (no browser, driver or Selenium on this machine).
"""
import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

EXIT_SKIP = 77
# Every wait of the test is bounded; a page that needs longer than this is a failure.
WAIT_SECONDS = 20
BROWSER = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
SCHEME0_FILE = "/mnt/mtd/code/config_file/sensor1_0.cfg"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # reported as a skip in main()
    webdriver = None


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("  ok: " + what)


class Server:
    """One `sensorctl serve` process on a scratch copy of a sample camera."""

    def __init__(self, sensorctl, scratch, camera, channel):
        self.sensorctl = sensorctl
        self.scratch = scratch
        self.err_path = os.path.join(scratch, "serve-%s-%d.err" % (camera, channel))
        env = dict(os.environ, TMPDIR=scratch)
        self.err = open(self.err_path, "wb")
        self.process = subprocess.Popen(
            [sensorctl, "--quiet", "--camera", camera, "--channel", str(channel),
             "serve", "--port", "0", "--open"],
            stdout=subprocess.PIPE, stderr=self.err, env=env)
        try:
            self.url = self._read_url().rstrip("/")
            self.root = self._copied_root()
        except BaseException:
            # A server that never came up must not outlive the test (nor its scratch folder).
            self.process.kill()
            self.process.wait()
            self.err.close()
            raise

    def _read_url(self):
        deadline = time.monotonic() + WAIT_SECONDS
        line = b""
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(left, 0))
            if not ready:
                raise Failure("serve printed no URL within %d s: %s" % (WAIT_SECONDS, self.errors()))
            chunk = os.read(self.process.stdout.fileno(), 1)
            if not chunk:
                raise Failure("serve ended before printing its URL: %s" % self.errors())
            line += chunk
        return line.decode().strip()

    def _copied_root(self):
        for line in self.errors().splitlines():
            if " copied to " in line:
                return line.split(" copied to ", 1)[1].strip()
        raise Failure("serve did not say where it copied the camera")

    def errors(self):
        with open(self.err_path, "r", errors="replace") as err:
            return err.read()

    def request(self, method, path, body=None, raw=None):
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else b"")
        req = urllib.request.Request(self.url + path, data=data if method == "POST" else None, method=method)
        if method == "POST":
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=WAIT_SECONDS) as response:
                return response.status, json.loads(response.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def stop(self):
        """SIGTERM, as Ctrl-C would: the server must take the channel down and exit 0."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("serve did not stop within %d s of SIGTERM" % WAIT_SECONDS)
        self.err.close()
        return code


def start_browser(profile_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = BROWSER
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1360,1000",
                 "--user-data-dir=" + profile_dir):
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; as any other user it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=DRIVER), options=options)


def wait_for(driver, condition, what):
    try:
        return WebDriverWait(driver, WAIT_SECONDS).until(lambda d: condition(d))
    except Exception as error:
        raise Failure("%s (waited %d s): %s" % (what, WAIT_SECONDS, error))


def tab_keys_of_style(xml_text):
    root = ET.fromstring(xml_text)
    return [tab.get("key") for tab in root]


def load_page(driver, server):
    driver.get(server.url + "/")
    wait_for(driver, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "1",
             "the page finished drawing")
    status, merge = server.request("GET", "/api/merge")
    check(status == 200, "GET /api/merge answers 200")
    expected = tab_keys_of_style(merge["after"])
    shown = [b.get_attribute("data-tab-key") for b in driver.find_elements(By.CSS_SELECTOR, "#tabs button")]
    check(shown == expected, "the page shows every tab of the adapted style, in order: %s" % shown)
    return merge


def open_tab_of(driver, server, key):
    _, style = server.request("GET", "/api/style")
    for tab in style["tabs"]:
        if any(control["id"] == key for control in tab["controls"]):
            driver.find_element(By.CSS_SELECTOR, '#tabs button[data-tab-key="%s"]' % tab["key"]).click()
            return wait_for(driver, lambda d: d.find_element(By.ID, "ctl-%d" % key), "control %d drawn" % key)
    raise Failure("no tab holds control %d" % key)


def test_brightness(driver, server):
    _, before = server.request("GET", "/api/values")
    start = before["values"]["34"]
    steps = 5
    slider = open_tab_of(driver, server, 34)
    # Each arrow key moves the slider one step and commits it, as a user's keyboard does.
    for _ in range(steps):
        slider.send_keys(Keys.ARROW_RIGHT)
    wanted = start + steps
    wait_for(driver, lambda d: "stored: %d" % wanted in d.find_element(By.ID, "out-34").text,
             "the brightness slider's answer shows the stored value %d" % wanted)
    out = driver.find_element(By.ID, "out-34").text
    check("ia ch=0 cmd=34 opt=set value=%d -> 0" % wanted in out,
          "the call that reached the simulated pipeline is shown beside the slider")
    _, after = server.request("GET", "/api/values")
    check(after["values"]["34"] == wanted, "GET /api/values reads brightness %d back" % wanted)
    status, flushed = server.request("POST", "/api/flush", {})
    check(status == 200 and flushed.get("written") is True, "POST /api/flush wrote scheme 0")
    decoded = subprocess.run([server.sensorctl, "--root", server.root, "decode", server.root + SCHEME0_FILE],
                             capture_output=True, text=True, timeout=WAIT_SECONDS)
    lines = [line.split()[0] for line in decoded.stdout.splitlines() if line.startswith("(")]
    check(decoded.returncode == 0 and "(34,%d)" % wanted in lines,
          "sensorctl decode of the flushed parameter file holds (34,%d)" % wanted)
    return wanted


def test_disallowed_choice(driver, server, merge):
    """A choice of the merged style that the sensor does not allow is not offered."""
    for change in merge["changes"]:
        if "choices removed: " not in change["change"]:
            continue
        key = change["id"]
        removed = change["change"].split("choices removed: ", 1)[1].split(", ")
        select_box = open_tab_of(driver, server, key)
        offered = [o.get_attribute("value") for o in select_box.find_elements(By.TAG_NAME, "option")]
        before = ET.fromstring(merge["before"])
        in_merged = [item.get("index") for node in before.iter() if node.get("id") == str(key)
                     for item in node if item.get("index") is not None]
        check(all(index in in_merged for index in removed), "the merged style offers %s for key %d" % (removed, key))
        check(offered and not any(index in offered for index in removed),
              "the page's choice list of key %d lacks %s (offers %s)" % (key, removed, offered))
        return
    raise Failure("the sample sensor removed no choice, so nothing shows the rule")


def test_bad_value(server, brightness):
    _, before = server.request("GET", "/api/values")
    status, answer = server.request("POST", "/api/set", {"text": "(34,1000)"})
    check(status == 400 and "0..100" in answer.get("error", ""),
          "POST /api/set (34,1000) is refused with 400 naming the range: %s" % answer.get("error"))
    _, after = server.request("GET", "/api/values")
    check(after == before and after["values"]["34"] == brightness, "the refused value changed nothing")


def test_emptied_number_field(driver, server):
    """An emptied number field is refused on the page, not sent as 0."""
    _, before = server.request("GET", "/api/status")
    field = driver.find_element(By.ID, "lux")
    field.clear()
    driver.find_element(By.ID, "lux-set").click()
    message = driver.find_element(By.ID, "message")
    wait_for(driver, lambda d: "give a whole number" in message.text,
             "the page names the emptied light field")
    check("error" in message.get_attribute("class"), "the message is shown as an error")
    _, after = server.request("GET", "/api/status")
    check(after["lux"] == before["lux"], "the scene's light is left as it was: %s" % after["lux"])


def screenshot(driver, args, name):
    if args.screenshots:
        driver.save_screenshot(os.path.join(args.screenshots, name))
        print("  screenshot " + name)


def run_camera(args, scratch, camera, channel, full):
    print("%s channel %d:" % (camera, channel))
    server = Server(args.sensorctl, scratch, camera, channel)
    profile = tempfile.mkdtemp(prefix="chromium-", dir=scratch)
    try:
        driver = start_browser(profile)
    except BaseException:
        server.stop()
        raise
    try:
        merge = load_page(driver, server)
        if full:
            brightness = test_brightness(driver, server)
            screenshot(driver, args, "serve-%s.png" % camera)
            test_disallowed_choice(driver, server, merge)
            test_bad_value(server, brightness)
            test_emptied_number_field(driver, server)
            if args.screenshots:
                driver.find_element(By.CSS_SELECTOR, '#views button[data-view="merge"]').click()
                wait_for(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#blocks tbody tr"), "merge view drawn")
                screenshot(driver, args, "serve-%s-merge.png" % camera)
        elif args.screenshots:
            # The tab with the most controls shows the most of the camera; the first tab holds
            # the scheme controls every camera shares.
            _, style = server.request("GET", "/api/style")
            busiest = max(style["tabs"][1:], key=lambda tab: len(tab["controls"]))
            driver.find_element(By.CSS_SELECTOR, '#tabs button[data-tab-key="%s"]' % busiest["key"]).click()
            screenshot(driver, args, "serve-%s.png" % camera)
    finally:
        driver.quit()
        code = server.stop()
    check(code == 0 and "channel %d down" % channel in server.errors(),
          "SIGTERM took the channel down and serve exited 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sensorctl")
    parser.add_argument("--screenshots", help="save the page of each sample camera in this folder")
    args = parser.parse_args()
    missing = [path for path in (BROWSER, DRIVER) if not os.access(path, os.X_OK)]
    if webdriver is None or missing:
        print("SKIPPED: no browser to drive (missing: %s); install chromium, chromium-driver and "
              "python3-selenium" % ", ".join(missing + ([] if webdriver else ["python3-selenium"])))
        return EXIT_SKIP
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="serve-browser-")
    try:
        run_camera(args, scratch, "ipc-zoom", 1, True)
        run_camera(args, scratch, "thermal-dual", 2, False)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
