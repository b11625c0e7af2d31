#!/bin/sh
# Installs what the browser test of `sensorctl serve` drives, when any is missing (Debian, root):
# Chromium, its WebDriver and Selenium for Debian's own Python. Fails when they cannot be had.
exec sh "$(dirname "$0")/setup.sh" chromium chromium-driver python3-selenium
