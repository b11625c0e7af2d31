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
# A held key repeats about 30 times a second; the presses of the lost-keystroke test come at that
# pace (this paces the input, it waits for nothing).
KEY_REPEAT_SECONDS = 0.033
BROWSER = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"
SCHEME0_FILE = "/mnt/mtd/code/config_file/sensor1_0.cfg"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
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


def wait_idle(driver):
    """Until the page has no request in flight (it counts them on the body)."""
    wait_for(driver, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-inflight") in (None, "0"),
             "the page has no request in flight")


def load_page(driver, server):
    driver.get(server.url + "/")
    wait_for(driver, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "1",
             "the page finished drawing")
    status, merge = server.request("GET", "/api/merge")
    check(status == 200, "GET /api/merge answers 200")
    expected = tab_keys_of_style(merge["after"])
    shown = [b.get_attribute("data-tab-key") for b in driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")]
    check(shown == expected, "the page shows every tab of the adapted style, in order: %s" % shown)
    return merge


def selected_tab(driver):
    return driver.find_element(By.CSS_SELECTOR, '#tabs [role=tab][aria-selected="true"]')


def open_tab_of(driver, server, key):
    _, style = server.request("GET", "/api/style")
    for tab in style["tabs"]:
        if any(control["id"] == key for control in tab["controls"]):
            driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="%s"]' % tab["key"]).click()
            return wait_for(driver, lambda d: d.find_element(By.ID, "ctl-%d" % key), "control %d drawn" % key)
    raise Failure("no tab holds control %d" % key)


def stored(server, key):
    _, values = server.request("GET", "/api/values")
    return values["values"][str(key)]


def test_plain_words(driver, server):
    check(selected_tab(driver).get_attribute("data-tab-key") == "image", "the page opens on the image tab")
    check(not driver.find_elements(By.CSS_SELECTOR, '.control[data-key="10"], .control[data-key="11"]'),
          "the layout placeholders are not drawn")
    mirror = Select(driver.find_element(By.ID, "ctl-2384"))
    check(mirror.first_selected_option.text == "Off" and driver.find_element(By.ID, "val-2384").text == "Off",
          "the mirror's choice list and value show the label of its choice")
    row_text = driver.find_element(By.CSS_SELECTOR, '.control[data-key="34"]').text
    check("KEY_BRIGHTNESS" not in row_text and "34" not in row_text.split(),
          "without Details a row shows no key number or key name: %r" % row_text)
    driver.find_element(By.ID, "details").click()
    row_text = driver.find_element(By.CSS_SELECTOR, '.control[data-key="34"]').text
    check("KEY_BRIGHTNESS" in row_text, "with Details the row names its key")
    driver.find_element(By.ID, "details").click()


def test_no_lost_keystroke(driver, server):
    """Twenty arrow presses at key-repeat speed under each round-trip time end where the user left
    them, on the slider and in the table, in every run."""
    slider = open_tab_of(driver, server, 34)
    driver.execute_cdp_cmd("Network.enable", {})
    direction = Keys.ARROW_RIGHT
    try:
        for latency in (0, 50, 100, 0):
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": latency, "downloadThroughput": -1, "uploadThroughput": -1})
            start = int(slider.get_attribute("value"))
            presses = 20
            wanted = start + presses if direction == Keys.ARROW_RIGHT else start - presses
            # Pressed at a held key's repeat rate, so answers arrive between the presses.
            driver.execute_script("arguments[0].focus()", slider)
            keys = ActionChains(driver)
            for _ in range(presses):
                keys.send_keys(direction).pause(KEY_REPEAT_SECONDS)
            keys.perform()
            wait_idle(driver)
            on_page = int(slider.get_attribute("value"))
            in_table = stored(server, 34)
            check(on_page == wanted and in_table == wanted,
                  "%d ms round trips: slider %d and stored value %d are both %d" % (latency, on_page, in_table, wanted))
            check(driver.find_element(By.ID, "val-34").text == "%d %%" % wanted and
                  slider.get_attribute("aria-valuetext") == "%d %%" % wanted,
                  "the value beside the slider and its aria-valuetext say %d %%" % wanted)
            direction = Keys.ARROW_LEFT if direction == Keys.ARROW_RIGHT else Keys.ARROW_RIGHT
    finally:
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})


def test_save(driver, server):
    """Arrow keys store the value; Save writes it, and the unsaved mark comes and goes."""
    start = stored(server, 34)
    steps = 5
    slider = open_tab_of(driver, server, 34)
    for _ in range(steps):
        slider.send_keys(Keys.ARROW_RIGHT)
    wanted = start + steps
    wait_idle(driver)
    driver.find_element(By.ID, "details").click()
    wait_for(driver, lambda d: "stored: %d" % wanted in d.find_element(By.ID, "out-34").text,
             "with Details the brightness slider's answer shows the stored value %d" % wanted)
    out = driver.find_element(By.ID, "out-34").text
    check("ia ch=0 cmd=34 opt=set value=%d -> 0" % wanted in out,
          "the call that reached the simulated pipeline is shown beside the slider")
    driver.find_element(By.ID, "details").click()
    check(driver.find_element(By.ID, "unsaved").is_displayed(), "the unsaved-changes mark shows")
    _, status = server.request("GET", "/api/status")
    check(status["unsaved"] is True, "GET /api/status says the table differs from the file")
    check(driver.find_element(By.ID, "flush").text == "Save" and driver.find_element(By.ID, "last").text == "Discard",
          "the buttons say Save and Discard")
    driver.find_element(By.ID, "flush").click()
    wait_for(driver, lambda d: not d.find_element(By.ID, "unsaved").is_displayed(),
             "Save took the unsaved-changes mark away")
    check("saved" in driver.find_element(By.ID, "message").text, "the live region says it saved")
    decoded = subprocess.run([server.sensorctl, "--root", server.root, "decode", server.root + SCHEME0_FILE],
                             capture_output=True, text=True, timeout=WAIT_SECONDS)
    lines = [line.split()[0] for line in decoded.stdout.splitlines() if line.startswith("(")]
    check(decoded.returncode == 0 and "(34,%d)" % wanted in lines,
          "sensorctl decode of the saved parameter file holds (34,%d)" % wanted)
    return wanted


def test_picture(driver, server):
    """The simulated picture follows the values a user can see the effect of, as they move."""
    slider = open_tab_of(driver, server, 34)
    scene = driver.find_element(By.ID, "picture-scene")
    check(driver.find_element(By.ID, "picture").is_displayed() and
          "simulated" in driver.find_element(By.ID, "picture-caption").text,
          "the image tab shows a picture that says it is a simulation")
    value = int(slider.get_attribute("value"))
    slider.send_keys(Keys.ARROW_RIGHT)
    wanted = "brightness(%g)" % ((value + 1) / 50)
    wait_for(driver, lambda d: wanted in scene.get_attribute("data-filter"),
             "the picture's brightness follows the slider (%s)" % wanted)
    Select(driver.find_element(By.ID, "ctl-2384")).select_by_visible_text("Both")
    wait_for(driver, lambda d: scene.get_attribute("data-transform") == "scale(-1, -1)",
             "mirror Both flips the picture both ways")
    wait_idle(driver)
    Select(driver.find_element(By.ID, "ctl-2384")).select_by_visible_text("Off")
    wait_idle(driver)
    check(stored(server, 2384) == 0, "the mirror is back to Off")


def test_leaving_asks(driver, server, saved):
    """A value moved back to the file's leaves nothing unsaved; with unsaved changes, leaving
    the page asks first; Discard returns to the file."""
    slider = open_tab_of(driver, server, 34)
    # Headless Chromium answers the leave dialog itself: the page's handler is asked directly.
    leave = ("const e = new Event('beforeunload', {cancelable: true});"
             "window.dispatchEvent(e); return e.defaultPrevented;")
    toward = Keys.ARROW_LEFT if stored(server, 34) > saved else Keys.ARROW_RIGHT
    for _ in range(abs(stored(server, 34) - saved)):
        slider.send_keys(toward)
    wait_idle(driver)
    _, status = server.request("GET", "/api/status")
    check(stored(server, 34) == saved and status["unsaved"] is False, "brightness is back to the saved %d" % saved)
    check(not driver.find_element(By.ID, "unsaved").is_displayed() and driver.execute_script(leave) is False,
          "a value moved back to the file's takes the unsaved-changes mark away at once")
    slider.send_keys(Keys.ARROW_LEFT)
    wait_idle(driver)
    check(driver.execute_script(leave) is True and driver.find_element(By.ID, "unsaved").is_displayed(),
          "leaving with unsaved changes asks first")
    driver.find_element(By.ID, "last").click()
    wait_for(driver, lambda d: not d.find_element(By.ID, "unsaved").is_displayed(),
             "Discard returned to the file's values")
    check(driver.execute_script(leave) is False, "leaving without unsaved changes asks nothing")


def test_defaults(driver, server):
    _, style = server.request("GET", "/api/style")
    factory = {c["id"]: c["default"] for tab in style["tabs"] for c in tab["controls"]}
    server.request("POST", "/api/set", {"text": "(2353,%d)" % (factory[2353] + 7)})
    driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="exposure"]').click()
    open_tab_of(driver, server, 2353)
    driver.find_element(By.ID, "tab-default").click()
    wait_idle(driver)
    message = driver.find_element(By.ID, "message").text
    check("Contrast" in message and "changed" in message, "Default says which controls changed: %r" % message)
    check(stored(server, 2353) == factory[2353], "Default set contrast back to its factory value")


def test_rules(driver, server):
    """Controls the mode makes irrelevant are disabled with the reason; a cross-field rule is
    checked when the value is set."""
    mode = open_tab_of(driver, server, 16)
    Select(mode).select_by_visible_text("Manual")
    wait_idle(driver)
    longest = driver.find_element(By.ID, "ctl-49")
    check(not longest.is_enabled() and "Manual" in driver.find_element(By.ID, "why-49").text,
          "manual exposure disables the longest shutter and says why")
    Select(driver.find_element(By.ID, "ctl-16")).select_by_visible_text("Auto")
    wait_idle(driver)
    check(driver.find_element(By.ID, "ctl-49").is_enabled(), "auto exposure enables it again")
    before = stored(server, 145)
    threshold = open_tab_of(driver, server, 145)
    threshold.send_keys(Keys.END)
    message = driver.find_element(By.ID, "message")
    wait_for(driver, lambda d: "below the night to day threshold" in message.text,
             "an inverted threshold pair is refused naming the rule")
    wait_idle(driver)
    check(stored(server, 145) == before, "the refused threshold was not sent")


def day_plot_drawn(driver, draws_before, thresholds):
    """Until the plot has been drawn again since draws_before, for these thresholds."""
    plot = driver.find_element(By.ID, "dayplot")
    wait_for(driver, lambda d: int(plot.get_attribute("data-draws") or 0) > draws_before and
             plot.get_attribute("data-thresholds") == thresholds,
             "the day plot is drawn for the thresholds %s" % thresholds)
    wait_idle(driver)
    return plot


def test_day_plot(driver, server, axe):
    """The day/night tab draws the simulated day; a threshold change redraws it, and a pair the
    lamp's own light makes oscillate is warned of."""
    slider = open_tab_of(driver, server, 146)
    plot = day_plot_drawn(driver, 0, "30/60")
    drawing = driver.find_element(By.CSS_SELECTOR, "#dayplot-svg svg")
    check(plot.is_displayed() and drawing.get_attribute("role") == "img" and
          len(drawing.find_elements(By.CSS_SELECTOR, ".threshold")) == 2 and
          drawing.find_elements(By.CSS_SELECTOR, ".hysteresis") and
          drawing.find_elements(By.CSS_SELECTOR, "polyline.level"),
          "the plot shows the light curve, both thresholds and the band between them")
    check(len(drawing.find_elements(By.CSS_SELECTOR, ".flip")) == 2 and
          driver.find_element(By.ID, "dayplot-warning").text == "" and
          plot.get_attribute("data-quick-flips") == "0",
          "the calm day has its morning and evening flip and no warning")
    check("simulat" in driver.find_element(By.ID, "dayplot-caption").text, "the plot says it is a simulation")
    draws = int(plot.get_attribute("data-draws"))
    # Two pages down: 60 to 40, where the infrared lamp lifts the night over the threshold.
    slider.send_keys(Keys.PAGE_DOWN)
    slider.send_keys(Keys.PAGE_DOWN)
    plot = day_plot_drawn(driver, draws, "30/40")
    check(stored(server, 146) == 40, "the night to day threshold is stored as 40")
    warning = driver.find_element(By.ID, "dayplot-warning").text
    drawing = driver.find_element(By.CSS_SELECTOR, "#dayplot-svg svg")
    check("the settings oscillate" in warning and int(plot.get_attribute("data-quick-flips")) > 0 and
          drawing.find_elements(By.CSS_SELECTOR, ".warning") and
          len(drawing.find_elements(By.CSS_SELECTOR, ".flip")) > 2,
          "thresholds 30 and 40 redraw the day with its quick flips and the warning: %r" % warning)
    axe_check(driver, axe, "the day/night tab with the oscillation warning")
    draws = int(plot.get_attribute("data-draws"))
    slider.send_keys(Keys.PAGE_UP)
    slider.send_keys(Keys.PAGE_UP)
    day_plot_drawn(driver, draws, "30/60")
    check(driver.find_element(By.ID, "dayplot-warning").text == "", "back at 60 the warning is gone")


def test_lens(driver, server):
    """Zoom and focus step on while their + and - are held; the one-push autofocus works from
    the keyboard."""
    for key in (1568, 1552):
        slider = open_tab_of(driver, server, key)
        up = driver.find_element(By.ID, "up-%d" % key)
        before = int(slider.get_attribute("value"))
        up.send_keys(Keys.ENTER)
        wait_idle(driver)
        start = int(slider.get_attribute("value"))
        check(start == before + 1 and stored(server, key) == start,
              "Enter on + of control %d steps it once (%d to %d)" % (key, before, start))
        ActionChains(driver).click_and_hold(up).perform()
        try:
            wait_for(driver, lambda d: int(slider.get_attribute("value")) >= start + 3,
                     "holding + on control %d steps it on and on" % key)
        finally:
            ActionChains(driver).release().perform()
        wait_idle(driver)
        shown = int(slider.get_attribute("value"))
        check(stored(server, key) == shown and shown >= start + 3,
              "after the hold control %d stores what it shows (%d, from %d)" % (key, shown, start))
    driver.execute_script("document.getElementById('tab-default').focus()")
    focused = press(driver, Keys.TAB)
    check(focused.get_attribute("id") == "autofocus" and focused.text == "Autofocus once",
          "Tab from the lens tab's Default button reaches the autofocus button")
    press(driver, Keys.ENTER)
    wait_idle(driver)
    calls = driver.find_element(By.ID, "out-autofocus").get_attribute("textContent")
    check("Autofocus: the lens is focusing" in driver.find_element(By.ID, "message").text and
          "cmd=1539 opt=set value=1" in calls,
          "Enter on it sends the one-push autofocus to the lens: %r" % calls)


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


def test_clock_field(driver, server):
    """The clock is typed in 24-hour time; a time past 23:59 is refused on the page."""
    field = driver.find_element(By.ID, "clock-time")
    for text, wanted in (("20:30", "20:30"), ("25:00", "20:30")):
        field.clear()
        field.send_keys(text)
        driver.find_element(By.ID, "clock-set").click()
        wait_idle(driver)
        _, status = server.request("GET", "/api/status")
        check(status["clock"] == wanted, "clock %s typed: the simulated clock reads %s" % (text, status["clock"]))
    check("HH:MM" in driver.find_element(By.ID, "message").text, "the refused time names the form")
    driver.find_element(By.ID, "clock-real").click()
    wait_idle(driver)


def test_time_fields(driver, server):
    """A schedule's hour and minute are one 24-hour field; a time past 24:00 is refused."""
    field = open_tab_of_time(driver, server, 8001)
    for text, hour, minute in (("07:30", 7, 30), ("24:30", 7, 30), ("24:00", 24, 0), ("08:00", 8, 0)):
        # Selected and typed over, as a user does: the field puts the stored time back on blur.
        driver.execute_script("arguments[0].focus(); arguments[0].select()", field)
        field.send_keys(text, Keys.TAB)
        wait_idle(driver)
        check((stored(server, 8001), stored(server, 8002)) == (hour, minute),
              "start time %s typed: the scheme starts at %02d:%02d" % (text, hour, minute))
        if text == "24:30":
            check("past 24:00" in driver.find_element(By.ID, "message").text, "the refusal names the rule")
        field = driver.find_element(By.ID, "time-8001")


def open_tab_of_time(driver, server, key):
    _, style = server.request("GET", "/api/style")
    for tab in style["tabs"]:
        if any(control["id"] == key for control in tab["controls"]):
            driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="%s"]' % tab["key"]).click()
            return wait_for(driver, lambda d: d.find_element(By.ID, "time-%d" % key), "time field %d drawn" % key)
    raise Failure("no tab holds control %d" % key)


def axe_source():
    path = os.path.join(os.environ.get("SENSOR_NPM_DIR", "/var/cache/sensorparam-npm"),
                        "node_modules", "axe-core", "axe.min.js")
    try:
        with open(path) as source:
            return source.read()
    except OSError:
        raise Failure("no axe-core at %s: run sh scripts/setup-browser.sh" % path)


def axe_check(driver, axe, where):
    if not driver.execute_script("return typeof axe !== 'undefined'"):
        driver.execute_script(axe)
    violations = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']}).then("
        "  (r) => done(r.violations.map((v) => v.id + ': ' + v.help + ' at ' +"
        "    v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', '))),"
        "  (e) => done(['axe failed: ' + e]));")
    check(not violations, "axe-core finds no violation on %s%s" % (where, "".join("\n    " + v for v in violations)))


def test_accessibility(driver, server, axe, name):
    tabs = [b.get_attribute("data-tab-key") for b in driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")]
    for key in tabs:
        driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="%s"]' % key).click()
        # What the tab fetches (the day plot) is drawn before it is checked.
        wait_idle(driver)
        axe_check(driver, axe, "%s, tab %s" % (name, key))
    driver.find_element(By.ID, "details").click()
    driver.find_element(By.ID, "reset").click()
    axe_check(driver, axe, "%s with Details and the reset confirmation open" % name)
    driver.find_element(By.ID, "reset-no").click()
    driver.find_element(By.ID, "details").click()
    driver.find_element(By.CSS_SELECTOR, '#views button[data-view="merge"]').click()
    wait_for(driver, lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-merge") == "1", "merge view drawn")
    axe_check(driver, axe, "%s, merge view" % name)
    driver.find_element(By.CSS_SELECTOR, '#views button[data-view="settings"]').click()


def press(driver, key):
    ActionChains(driver).send_keys(key).perform()
    return driver.switch_to.active_element


def test_keyboard(driver, server):
    """The page by keyboard alone: skip link, tabs by arrow keys, every control reached, the reset
    confirmation cancelled with Esc."""
    load_page(driver, server)
    focused = press(driver, Keys.TAB)
    check("skip" in (focused.get_attribute("class") or ""), "the first Tab reaches the skip link")
    press(driver, Keys.ENTER)
    focused = press(driver, Keys.TAB)
    check(focused.get_attribute("role") == "tab" and focused.get_attribute("aria-selected") == "true",
          "after the skip link, Tab reaches the selected tab")
    first = focused.get_attribute("data-tab-key")
    focused = press(driver, Keys.ARROW_RIGHT)
    check(focused.get_attribute("aria-selected") == "true" and focused.get_attribute("data-tab-key") != first,
          "ArrowRight selects the next tab and keeps the focus on it")
    panel = driver.find_element(By.ID, "panel")
    check(panel.get_attribute("aria-labelledby") == focused.get_attribute("id"), "the tabpanel is labelled by the chosen tab")
    focused = press(driver, Keys.ARROW_LEFT)
    check(focused.get_attribute("data-tab-key") == first, "ArrowLeft goes back")
    wanted = {e.get_attribute("id") for e in panel.find_elements(By.CSS_SELECTOR, "input, select, button")
              if e.is_enabled() and e.is_displayed()}
    reached = set()
    for _ in range(len(wanted) + 5):
        focused = press(driver, Keys.TAB)
        if not driver.execute_script("return document.getElementById('panel').contains(document.activeElement)"):
            break
        reached.add(focused.get_attribute("id"))
    check(reached == wanted, "Tab reaches every control of the tab, %d of them (missed %s, also %s)"
          % (len(wanted), sorted(wanted - reached), sorted(reached - wanted)))
    reset = driver.find_element(By.ID, "reset")
    reset.send_keys(Keys.ENTER)
    check(driver.find_element(By.ID, "reset-confirm").is_displayed(), "Enter on Factory reset asks for confirmation")
    focused = press(driver, Keys.ESCAPE)
    check(not driver.find_element(By.ID, "reset-confirm").is_displayed() and focused.get_attribute("id") == "reset",
          "Esc cancels the confirmation and returns to the button")


def test_phone(driver, server):
    """At 390x844 every control, its value and its action are on screen without sideways scrolling."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    try:
        load_page(driver, server)
        check(driver.execute_script("return window.innerWidth") == 390, "the page is laid out at the phone's width")
        tabs = [b.get_attribute("data-tab-key") for b in driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")]
        for key in tabs:
            driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="%s"]' % key).click()
            outside = driver.execute_script(
                "const width = document.documentElement.clientWidth; const out = [];"
                "for (const e of document.querySelectorAll('#view-settings input, #view-settings select,"
                "  #view-settings button, #view-settings .value, #tabs [role=tab]')) {"
                "  const r = e.getBoundingClientRect();"
                "  if (r.width === 0 && r.height === 0) continue;"
                "  if (r.left < 0 || r.right > width + 0.5) out.push((e.id || e.textContent) + ' ' + r.left + '..' + r.right);"
                "}"
                "if (document.documentElement.scrollWidth > width) out.push('page ' + document.documentElement.scrollWidth);"
                "return out;")
            check(not outside, "at 390x844 no control of tab %s lies outside the viewport%s" % (key, "".join("\n    " + o for o in outside)))
    finally:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def screenshot(driver, args, name):
    if args.screenshots:
        driver.save_screenshot(os.path.join(args.screenshots, name))
        print("  screenshot " + name)


def run_camera(args, scratch, camera, channel, full, axe):
    print("%s channel %d:" % (camera, channel))
    server = Server(args.sensorctl, scratch, camera, channel)
    profile = tempfile.mkdtemp(prefix="chromium-", dir=scratch)
    try:
        driver = start_browser(profile)
        driver.set_script_timeout(WAIT_SECONDS)
    except BaseException:
        server.stop()
        raise
    try:
        merge = load_page(driver, server)
        if full:
            test_plain_words(driver, server)
            test_no_lost_keystroke(driver, server)
            brightness = test_save(driver, server)
            screenshot(driver, args, "serve-%s.png" % camera)
            test_disallowed_choice(driver, server, merge)
            test_bad_value(server, brightness)
            test_emptied_number_field(driver, server)
            test_clock_field(driver, server)
            test_time_fields(driver, server)
            test_picture(driver, server)
            test_leaving_asks(driver, server, brightness)
            test_defaults(driver, server)
            test_day_plot(driver, server, axe)
            test_lens(driver, server)
            test_rules(driver, server)
            test_accessibility(driver, server, axe, camera)
            if args.screenshots:
                driver.find_element(By.CSS_SELECTOR, '#views button[data-view="merge"]').click()
                wait_for(driver, lambda d: d.find_elements(By.CSS_SELECTOR, "#blocks tbody tr"), "merge view drawn")
                screenshot(driver, args, "serve-%s-merge.png" % camera)
            test_keyboard(driver, server)
            test_phone(driver, server)
        else:
            test_accessibility(driver, server, axe, camera)
            if args.screenshots:
                # The tab with the most controls shows the most of the camera.
                _, style = server.request("GET", "/api/style")
                busiest = max(style["tabs"][1:], key=lambda tab: len(tab["controls"]))
                driver.find_element(By.CSS_SELECTOR, '#tabs [data-tab-key="%s"]' % busiest["key"]).click()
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
        axe = axe_source()
        run_camera(args, scratch, "ipc-zoom", 1, True, axe)
        run_camera(args, scratch, "thermal-dual", 2, False, axe)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
