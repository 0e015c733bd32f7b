#!/usr/bin/env python3
"""The test programs tell CTest about skips through their exit status, and
scripts/skipped-cases lists the skipped cases of a run with their reasons.

A run whose every case skipped exits with 77 (CTest's skip code for the
suites); a run where a skipped case stands beside a passing one exits with 0,
and the skipped case is listed."""
import os
import subprocess
import sys

program = sys.argv[1]
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
# Under the offscreen platform the X11 clipboard case skips.
skipping = "Clipboard.X11*"
passing = "Clipboard.CopyInAnEmptyDocumentKeepsTheClipboard"

def run(gtest_filter):
    return subprocess.run([program, f"--gtest_filter={gtest_filter}"], env=env,
                          capture_output=True, text=True)

failures = []
only_skips = run(skipping)
if only_skips.returncode != 77:
    failures.append(f"every case skipped: exit {only_skips.returncode}, expected 77")
mixed = run(f"{skipping}:{passing}")
if mixed.returncode != 0:
    failures.append(f"a skip beside a pass: exit {mixed.returncode}, expected 0")
listing = subprocess.run([sys.executable, os.path.join(root, "scripts", "skipped-cases"), "/dev/stdin"],
                         input=mixed.stdout, capture_output=True, text=True)
if "Clipboard.X11" not in listing.stdout or "xcb" not in listing.stdout:
    failures.append(f"the skipped case and its reason are not listed:\n{listing.stdout}{listing.stderr}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
