#!/usr/bin/env python3
"""What the program costs when nothing moves: CPU time of `dorvo` with its window shown and a phone
paired (offline, then online: it greets every 4 s as the phone app does), then started hidden in
the tray (as at sign-in), each over 30 s after it settled.

The phone is paired once through the headless program's code, then the program is started with its
window on an X server (Xvfb when there is no display) and Qt Quick's software renderer, as it runs
under Xvfb. Frames drawn are counted from the scene graph's render log.

Usage: idle_cost.py <path to the dorvo program> [seconds]
Prints figures only; nothing is asserted.
"""

import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from foreign_client_test import Phone, Program, parse_pairing_code  # noqa: E402

SETTLE_SECONDS = 8


def pair_once(binary, root):
    program = Program(binary, root)
    try:
        fields = parse_pairing_code(program.pairing_code())
        phone = Phone(int(fields["p"]), fields["f"])
        phone.pair(fields["t"], fields["i"])
        return phone
    finally:
        program.terminate()


def frames_in(log_lines):
    return sum(1 for line in log_lines if re.search(r"Frame rendered", line))


def greet_every(phone, seconds, stop):
    while not stop.wait(seconds):
        try:
            phone.call("POST", "/v1/hello", {"name": "Python Phone"})
        except OSError:
            pass


def measure(binary, root, display, seconds, label, extra_args=(), phone=None):
    env = {"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": "software",
           "QSG_RENDER_LOOP": "basic", "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true"}
    program = Program(binary, root, headless=False, extra_env=env, extra_args=extra_args)
    stop = threading.Event()
    if phone:
        threading.Thread(target=greet_every, args=(phone, 4, stop), daemon=True).start()
    try:
        time.sleep(SETTLE_SECONDS)
        start_cpu, start_frames = program.cpu_seconds(), frames_in(program.log)
        time.sleep(seconds)
        used = program.cpu_seconds() - start_cpu
        frames = frames_in(program.log) - start_frames
        print("%-32s %6.3f s CPU in %d s = %5.2f %% of one core, %d frames drawn"
              % (label, used, seconds, 100 * used / seconds, frames))
    finally:
        stop.set()
        program.kill()


def main():
    binary = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    xvfb = None
    display = os.environ.get("DISPLAY")
    if not display:
        display = ":93"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
    try:
        with tempfile.TemporaryDirectory() as root:
            phone = pair_once(binary, root)
            measure(binary, root, display, seconds, "window shown, phone offline")
            measure(binary, root, display, seconds, "window shown, phone online", phone=phone)
            measure(binary, root, display, seconds, "started hidden in the tray", ["--autostart"])
            phone.deaf.close()
    finally:
        if xvfb:
            xvfb.terminate()


if __name__ == "__main__":
    main()
