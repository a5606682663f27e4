#!/usr/bin/env python3
"""What the program costs when nothing moves: CPU time, frames drawn and resident memory of `dorvo`
with its window shown, each over 30 s after it settled:

- the pairing view (no phone paired yet; the code card rocks);
- the home screen with the phone offline, then online (it greets every 4 s as the phone app does);
- the home screen with the phone online while another window is the active one;
- started hidden in the tray (as at sign-in).

The window is on an X server (Xvfb when there is no display). By default the program picks its
renderer itself, as it does on a user's desktop; --renderer software or --renderer opengl forces
one through QT_QUICK_BACKEND ("rhi" for OpenGL, as Qt picks it without the program's choice).
Frames drawn are counted from the scene graph's render-loop log.

Usage: idle_cost.py <path to the dorvo program> [seconds] [--renderer auto|software|opengl]
Prints figures only; nothing is asserted.
"""

import argparse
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
BACKENDS = {"auto": None, "software": "software", "opengl": "rhi"}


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
    return sum(1 for line in log_lines if re.search(r"Frame rendered|frame rendered", line))


def renderer_in(log_lines):
    return next((line for line in log_lines if line.startswith("Dorvo: renderer")), "Dorvo: renderer not logged")


def greet_every(phone, seconds, stop):
    while not stop.wait(seconds):
        try:
            phone.call("POST", "/v1/hello", {"name": "Python Phone"})
        except OSError:
            pass


def focus_another_window(display):
    """Starts a small X client and gives it the keyboard focus, so the program's window is no longer
    the active one (no window manager is needed for that)."""
    env = dict(os.environ, DISPLAY=display)
    other = subprocess.Popen(["xlogo", "-geometry", "200x200+1300+700"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(50):
        found = subprocess.run(["xdotool", "search", "--class", "xlogo"], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowfocus", found[-1]], env=env, check=False)
            return other
        time.sleep(0.1)
    return other


def measure(binary, root, display, seconds, label, backend, extra_args=(), phone=None, inactive=False):
    env = {"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": backend,
           "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true"}
    program = Program(binary, root, headless=False, extra_env=env, extra_args=extra_args)
    stop = threading.Event()
    other = None
    if phone:
        threading.Thread(target=greet_every, args=(phone, 4, stop), daemon=True).start()
    try:
        time.sleep(SETTLE_SECONDS)
        if inactive:
            other = focus_another_window(display)
            time.sleep(1)
        start_cpu, start_frames = program.cpu_seconds(), frames_in(program.log)
        time.sleep(seconds)
        used = program.cpu_seconds() - start_cpu
        frames = frames_in(program.log) - start_frames
        print("%-36s %6.3f s CPU in %d s = %6.2f %% of one core, %5.1f frames/s, RSS %d MiB"
              % (label, used, seconds, 100 * used / seconds, frames / seconds, program.rss_kib() // 1024))
        return renderer_in(program.log)
    finally:
        stop.set()
        if other:
            other.kill()
        program.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("seconds", nargs="?", type=int, default=30)
    parser.add_argument("--renderer", choices=sorted(BACKENDS), default="auto")
    args = parser.parse_args()
    backend = BACKENDS[args.renderer]

    xvfb = None
    display = os.environ.get("DISPLAY")
    if not display:
        display = ":93"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
    try:
        with tempfile.TemporaryDirectory() as root:
            renderer = measure(args.binary, root, display, args.seconds, "pairing view shown", backend)
            print(renderer)
            phone = pair_once(args.binary, root)
            measure(args.binary, root, display, args.seconds, "home, phone offline", backend)
            measure(args.binary, root, display, args.seconds, "home, phone online", backend, phone=phone)
            measure(args.binary, root, display, args.seconds, "home, phone online, window inactive", backend,
                    phone=phone, inactive=True)
            measure(args.binary, root, display, args.seconds, "started hidden in the tray", backend,
                    ["--autostart"])
            phone.deaf.close()
    finally:
        if xvfb:
            xvfb.terminate()


if __name__ == "__main__":
    main()
